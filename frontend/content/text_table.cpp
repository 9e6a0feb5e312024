// The front end's texts. For now the table holds the few texts the screen engine shows, in
// English; every other entry is a single blank.
#include "frontend/content/text_table.h"

const char* TextTable[TEXT_TABLE_SIZE];
uint16_t TextCount = 0;

void InitTextTables() {
    for (const char*& text : TextTable) text = " ";
    TextTable[TEXT_LINK_MODE] = "LINK MODE";
    TextTable[TEXT_CANCELLED] = "CANCELLED";
    TextTable[TEXT_NO_CONTROLLER] = "NO CONTROLLER";
    TextTable[TEXT_GO_BACK] = "Esc to GO BACK";
    TextTable[TEXT_SELECT] = "Enter to SELECT";
    TextCount = TEXT_TABLE_SIZE;
}

const char* FrontEndText(int32_t index) {
    if (index < 0 || index >= TEXT_TABLE_SIZE || TextTable[index] == nullptr) return " ";
    return TextTable[index];
}
