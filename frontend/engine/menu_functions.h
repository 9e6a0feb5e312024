// The menu-function registry: the named functions a menu script's screens and buttons bind to.
#pragma once

#include <cstdint>

#include "frontend/engine/menu_script.h"

// A SCREEN function takes (Param1, Param2, selected button id) of its screen, a BUTTON function
// (event, Param1, Param2) of its button; both are called through this one type.
using MenuHandler = void (*)(uint32_t first, uint32_t second, uint32_t third);

constexpr int32_t MENU_FUNCTION_ROWS = 88;

struct MenuFunction {
    char Name[MENU_NAME_LENGTH + 1];  // upper case
    MenuHandler Handler;
};

extern MenuFunction MenuFunctions[MENU_FUNCTION_ROWS];
extern uint8_t MenuFunctionCount;

// Empties the registry.
void ClearMenuFunctions();

// Upper-cases the name and stores it with its handler in the next row. Reaching the 88th row
// prints "TOO MANY MENU FUNCTIONS !!" and still stores it; past the last row nothing is stored.
void AddMenuFunction(const char* name, MenuHandler handler);

// The three groups of the registry, in their order: 39 button functions, 31 option functions
// and 17 screen functions.
void RegisterButtonFunctions();
void RegisterOptionFunctions();
void RegisterScreenFunctions();

// The handler registered under the name (compared in upper case), or null; an empty name finds
// nothing.
MenuHandler FindMenuFunction(const char* name);

// Calls the named SCREEN function with (param1, param2, selected); an empty name calls nothing;
// an unknown one prints "SCREEN function not found".
void CallScreenFunction(const char* name, uint32_t param1, uint32_t param2, int32_t selected);

// Calls the named BUTTON function with (event, param1, param2); an empty name calls nothing; an
// unknown one prints "BUTTON function not found".
void CallNamedButtonFunction(const char* name, int32_t event, uint32_t param1, uint32_t param2);
