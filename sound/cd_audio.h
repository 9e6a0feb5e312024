// CD music as the platform layer sees it.
#pragma once

void OpenCDAudio();
void StopCDAudio();
void CloseCDAudio();
void MusicNotifyCallback();
