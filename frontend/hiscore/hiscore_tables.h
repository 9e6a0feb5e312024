// The hiscore tables of the game record.
#pragma once

// Writes the default rows of all six tables into the record; the defaults call it.
void InitHiscores();
