// The file screen's button and screen functions: still empty, the screen shows its buttons.
#include "frontend/screens/file_screen.h"

void file_load(uint32_t, uint32_t, uint32_t) {}
void file_save(uint32_t, uint32_t, uint32_t) {}
void file_del(uint32_t, uint32_t, uint32_t) {}
void update_file(uint32_t, uint32_t, uint32_t) {}
