// CD music (first build: silent).
#include "sound/cd_audio.h"

void OpenCDAudio() {}
void StopCDAudio() {}
void CloseCDAudio() {}
void MusicNotifyCallback() {}
