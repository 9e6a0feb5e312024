// The front end's texts in the record's language: every word the screens show, by index.
#pragma once

#include <cstdint>

constexpr int32_t TEXT_TABLE_SIZE = 206;
constexpr int32_t TEXT_MAX_LENGTH = 47;

// Texts the screen engine itself shows.
enum : int32_t {
    TEXT_LINK_MODE = 6,
    TEXT_CANCELLED = 7,
    TEXT_NO_CONTROLLER = 116,
    TEXT_GO_BACK = 204,
    TEXT_SELECT = 205,
};

extern const char* TextTable[TEXT_TABLE_SIZE];
extern uint16_t TextCount;

// Fills TextTable in the record's language; called at every front-end start.
void InitTextTables();

// The text of an index, or a single blank for an index outside the table or not filled.
const char* FrontEndText(int32_t index);
