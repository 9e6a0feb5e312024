// The 25 ms sound timer as the platform layer sees it.
#pragma once

void StartSoundTimer();
void StopSoundTimer();
