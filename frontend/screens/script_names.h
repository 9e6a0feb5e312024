// The names the front end's code looks up in every menu script: its screens, the buttons the
// screen functions find on them, and the icons the button functions swap in.
#pragma once

#include <cstddef>

// A button the code finds by name, and the screen it must be on.
struct ScriptButtonName {
    const char* screen;
    const char* button;
};

extern const char* const ScriptScreenNames[];
extern const size_t ScriptScreenNameCount;
extern const ScriptButtonName ScriptButtonNames[];
extern const size_t ScriptButtonNameCount;
extern const char* const ScriptIconNames[];
extern const size_t ScriptIconNameCount;

// The screens the button functions themselves move to (the others go by menu_change).
struct ScriptFunctionTarget {
    const char* function;
    const char* screen;
};
extern const ScriptFunctionTarget ScriptFunctionTargets[];
extern const size_t ScriptFunctionTargetCount;
