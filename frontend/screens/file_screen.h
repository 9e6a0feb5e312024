// The file screen's functions, by the names the menu scripts bind them with: its three page
// buttons take (event, Param1, Param2), its screen function (Param1, Param2, selected button id).
// Their bodies live in file_screen.cpp.
#pragma once

#include <cstdint>

void file_load(uint32_t event, uint32_t param1, uint32_t param2);
void file_save(uint32_t event, uint32_t param1, uint32_t param2);
void file_del(uint32_t event, uint32_t param1, uint32_t param2);
void update_file(uint32_t param1, uint32_t param2, uint32_t selected);
