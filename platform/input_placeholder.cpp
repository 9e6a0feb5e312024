// Stand-ins for keyboard and joystick set-up until the input layer exists.
#include "platform/input.h"

void InitDirectInput() {}
void ReleaseDirectInput() {}
int32_t WaitKeyOrButton(int32_t) { return -1; }
