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

// Pointers to copies in the front end's memory pool, valid until the pool is reset.
extern const char* TextTable[TEXT_TABLE_SIZE];
extern uint16_t TextCount;

// Stores the text of the record's language (0 and 5 English, 1 French, 2 German, 3 Spanish,
// 4 Italian) as entry TextCount and advances the count. A text over TEXT_MAX_LENGTH characters
// is dropped and the count stays; a language above 5 stores nothing but advances the count.
// Nothing is written past the table's end.
void AddText(const char* english, const char* french, const char* german, const char* spanish,
             const char* italian);

// One of five texts by language: 0 and 5 English, 1 French, 2 German, 3 Spanish, 4 Italian;
// nullptr for any other language.
const char* TextInLanguage(int32_t language, const char* english, const char* french,
                           const char* german, const char* spanish, const char* italian);

// The four blocks of additions, texts 0..63, 64..87, 88..185 and 186..205. The first empties
// the table and sets TextCount to 0.
void AddTextBlock1();
void AddTextBlock2();
void AddTextBlock3();
void AddTextBlock4();

// Fills TextTable in the record's language (the four blocks in order); called at every
// front-end start.
void InitTextTables();

// The text of an index, or a single blank for an index outside the table or not filled.
const char* FrontEndText(int32_t index);
