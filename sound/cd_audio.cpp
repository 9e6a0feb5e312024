// CD music. No music player is attached yet: opening, stopping and closing do nothing.
#include "sound/cd_audio.h"

void OpenCDAudio() {}
void StopCDAudio() {}
void CloseCDAudio() {}
void MusicNotifyCallback() {}
