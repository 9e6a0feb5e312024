// Menu scripts: the check of a script file, the linking of its records and the look-ups by name
// and number.
#include "frontend/engine/menu_script.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/engine/screen_engine.h"
#include "frontend/engine/widgets.h"
#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "platform/prim_buffers.h"
#include "platform/resource_set.h"

// Turns the bytes of a menu script into linked labels, icons, screens and buttons in the memory
// pool, and finds them again by name or number. LoadMenuScript reads the file and hands it to
// LinkMenuScript, which measures the parts, checks the cross references and the room, and only
// then allocates and sets the globals. Symbols tie it together: a name's position in SymbolNames
// is the number that records use as an id. The look-ups read these globals, so they find nothing
// before a script is linked or after ForgetMenuScript.
MenuLabel* LabelTable = nullptr;
MenuIcon* IconList = nullptr;
MenuScreen* ScreenList = nullptr;
MenuScreen* CurrentScreen = nullptr;
char** SymbolNames = nullptr;
uint32_t IconCount = 0;
uint32_t ScreenCount = 0;
uint32_t LabelCount = 0;
uint32_t SymbolCount = 0;

namespace {

// Copies the record out because an offset in the file need not be aligned for the type. The fields
// are taken in the machine's own byte order, so the record types must match the file's layout byte
// for byte.
template <typename Record>
Record ReadRecord(const uint8_t* data, uint64_t offset) {
    Record record;
    std::memcpy(&record, data + offset, sizeof record);
    return record;
}

// Copies a fixed-width name field, never reading past it, and ends it with a zero.
template <size_t N>
void CopyName(char (&to)[N + 1], const char (&from)[N]) {
    std::memcpy(to, from, N);
    to[N] = '\0';
}

int32_t Refuse(char* reason, size_t reasonSize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Returns 0 in every case, so a check can refuse and leave in one statement. The reason is
// optional, and one too long for its buffer is cut and still ends with a zero.
int32_t Refuse(char* reason, size_t reasonSize, const char* format, ...) {
    if (reason != nullptr && reasonSize > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(reason, reasonSize, format, args);
        va_end(args);
    }
    return 0;
}

// Where the parts of a script lie, once its counts have been found to fit its length.
struct ScriptLayout {
    uint32_t icons, screens, labels, symbols, buttons;
    uint64_t labelsAt, iconsAt, screensAt, symbolsAt;
};

// Finds where each part starts and proves that all of them lie inside the file. The parts follow
// the header as labels, icons, screens with their buttons, symbol count and symbol names, while
// the header counts icons first, then screens, then labels. The later reads rely on this and test
// no bounds themselves.
int32_t MeasureScript(const uint8_t* data, uint32_t size, ScriptLayout& layout, char* reason,
                      size_t reasonSize) {
    if (data == nullptr || size < MENU_SCRIPT_HEADER_SIZE)
        return Refuse(reason, reasonSize, "it is shorter than its 12-byte header");
    layout.icons = GetLE32(data);
    layout.screens = GetLE32(data + 4);
    layout.labels = GetLE32(data + 8);
    layout.buttons = 0;
    layout.labelsAt = MENU_SCRIPT_HEADER_SIZE;
    // The products are taken in 64 bits, so a huge count from the file gives a large offset that
    // fails the size test instead of wrapping to a small one.
    layout.iconsAt = layout.labelsAt + uint64_t{layout.labels} * sizeof(MenuLabelRecord);
    layout.screensAt = layout.iconsAt + uint64_t{layout.icons} * sizeof(MenuIconRecord);
    if (layout.screensAt > size)
        return Refuse(reason, reasonSize, "its %u labels and %u icons need more than its %u bytes",
                      layout.labels, layout.icons, size);
    if (layout.screens == 0) return Refuse(reason, reasonSize, "it has no screens");
    uint64_t at = layout.screensAt;
    // Screens vary in length, so the symbols can only be found by walking them. A false screen
    // count ends the loop as soon as the offset passes the file's end.
    for (uint32_t s = 0; s < layout.screens; ++s) {
        if (at + sizeof(MenuScreenRecord) > size)
            return Refuse(reason, reasonSize, "it ends inside screen %u of %u", s, layout.screens);
        // The count is read only after the whole screen record is known to fit. A negative one
        // must be refused before the cast to uint64_t would make it enormous.
        const int16_t count = GetLEI16(data + at + offsetof(MenuScreenRecord, ButtonCount));
        if (count < 0) return Refuse(reason, reasonSize, "screen %u has %d buttons", s, count);
        at += sizeof(MenuScreenRecord) + uint64_t(count) * sizeof(MenuButtonRecord);
        if (at > size)
            return Refuse(reason, reasonSize, "it ends inside the %d buttons of screen %u", count,
                          s);
        layout.buttons += static_cast<uint32_t>(count);
    }
    if (at + 4 > size) return Refuse(reason, reasonSize, "it ends before its symbol count");
    layout.symbols = GetLE32(data + at);
    if (layout.symbols > uint32_t(MENU_MAX_SYMBOLS))
        return Refuse(reason, reasonSize, "it has %u symbols, more than %d", layout.symbols,
                      MENU_MAX_SYMBOLS);
    layout.symbolsAt = at + 4;
    const uint64_t end = layout.symbolsAt + uint64_t{layout.symbols} * MENU_SYMBOL_SIZE;
    if (end > size)
        return Refuse(reason, reasonSize, "it ends inside its %u symbol names", layout.symbols);
    // The length has to match exactly: bytes left over are refused as well as bytes lacking.
    if (end < size)
        return Refuse(reason, reasonSize, "it has %u bytes after its symbol names",
                      static_cast<uint32_t>(size - end));
    return 1;
}

// A symbol number, or -1 when allowed.
bool IsSymbol(int32_t value, uint32_t symbols, bool noneAllowed) {
    if (value == MENU_NO_SYMBOL) return noneAllowed;
    return value >= 0 && static_cast<uint32_t>(value) < symbols;
}

// Needs a layout that MeasureScript accepted. Ids that name a record must be real symbols; links
// such as default, back, up or down may also be none.
int32_t CheckFields(const uint8_t* data, const ScriptLayout& layout, char* reason,
                    size_t reasonSize) {
    const uint32_t symbols = layout.symbols;
    for (uint32_t i = 0; i < layout.icons; ++i) {
        const auto icon =
            ReadRecord<MenuIconRecord>(data, layout.iconsAt + uint64_t{i} * sizeof(MenuIconRecord));
        if (!IsSymbol(icon.Id, symbols, false))
            return Refuse(reason, reasonSize, "icon %u has the id %d, not one of its %u symbols", i,
                          icon.Id, symbols);
        // Labels are referred to by their index in the label table, not by symbol, so they have a
        // range test of their own and no value for none.
        for (const int16_t label : {icon.NormalLabel, icon.SelectedLabel}) {
            if (label < 0 || static_cast<uint32_t>(label) >= layout.labels)
                return Refuse(reason, reasonSize, "icon %u names label %d of its %u labels", i,
                              label, layout.labels);
        }
    }
    uint64_t at = layout.screensAt;
    for (uint32_t s = 0; s < layout.screens; ++s) {
        const auto screen = ReadRecord<MenuScreenRecord>(data, at);
        if (!IsSymbol(screen.Number, symbols, false))
            return Refuse(reason, reasonSize,
                          "screen %u has the number %d, not one of its %u "
                          "symbols",
                          s, screen.Number, symbols);
        const struct {
            const char* name;
            int16_t value;
        } screenIds[] = {{"default", screen.DefaultButton},
                         {"back", screen.BackButton},
                         {"selected", screen.Selected}};
        for (const auto& id : screenIds) {
            if (!IsSymbol(id.value, symbols, true))
                return Refuse(reason, reasonSize, "screen %u has the %s button %d, not a symbol", s,
                              id.name, id.value);
        }
        at += sizeof(MenuScreenRecord);
        // The offset moves on with each button, so after the last one it stands on the next
        // screen's record.
        for (int16_t b = 0; b < screen.ButtonCount; ++b, at += sizeof(MenuButtonRecord)) {
            const auto button = ReadRecord<MenuButtonRecord>(data, at);
            if (!IsSymbol(button.Id, symbols, false))
                return Refuse(reason, reasonSize,
                              "button %d of screen %u has the id %d, not a "
                              "symbol",
                              b, s, button.Id);
            const struct {
                const char* name;
                int16_t value;
            } buttonIds[] = {{"icon", button.Icon},
                             {"up", button.Up},
                             {"down", button.Down},
                             {"left", button.Left},
                             {"right", button.Right}};
            for (const auto& id : buttonIds) {
                if (!IsSymbol(id.value, symbols, true))
                    return Refuse(reason, reasonSize,
                                  "button %d of screen %u has the %s %d, not "
                                  "a symbol",
                                  b, s, id.name, id.value);
            }
        }
    }
    return 1;
}

// The bytes the linked records take from the pool, each block rounded as the pool rounds it.
uint64_t LinkedBytes(const ScriptLayout& layout) {
    // Rounds up to 8 and adds 8 more: 12 bytes count as 24, and an empty block still counts as 8.
    auto block = [](uint64_t bytes) { return (bytes + 7) / 8 * 8 + 8; };
    return block(uint64_t{layout.labels} * sizeof(MenuLabel)) +
           block(uint64_t{layout.icons} * sizeof(MenuIcon)) +
           block(uint64_t{layout.screens} * sizeof(MenuScreen)) +
           block(uint64_t{layout.buttons} * sizeof(MenuButton)) +
           block(uint64_t{layout.symbols} * sizeof(char*)) +
           block(uint64_t{layout.symbols} * (MENU_NAME_LENGTH + 1)) +
           block(uint64_t{layout.symbols} * sizeof(StringNode*));
}

// The memory is zeroed but no constructor runs, so T must be a plain type for which zeros are a
// valid start. The 32-bit size and the unchecked pointer rest on the room test made before the
// first call.
template <typename T>
T* TakeArray(uint32_t count) {
    T* array = reinterpret_cast<T*>(AllocAlignedMemory(static_cast<uint32_t>(sizeof(T) * count)));
    std::memset(static_cast<void*>(array), 0, sizeof(T) * count);
    return array;
}

}  // namespace

// Runs the same two checks as LinkMenuScript, but takes no pool memory and changes no globals; the
// room in the pool is not judged.
int32_t CheckMenuScript(const uint8_t* data, uint32_t size, char* reason, size_t reasonSize) {
    ScriptLayout layout{};
    if (!MeasureScript(data, size, layout, reason, reasonSize)) return 0;
    return CheckFields(data, layout, reason, reasonSize);
}

// Every refusal comes before the first allocation and the first global written, so a refused
// script leaves the menu linked before it in place and another file can be tried. Nothing linked
// points into data, which the caller may free afterwards.
int32_t LinkMenuScript(const uint8_t* data, uint32_t size, char* reason, size_t reasonSize) {
    ScriptLayout layout{};
    if (!MeasureScript(data, size, layout, reason, reasonSize)) return 0;
    if (!CheckFields(data, layout, reason, reasonSize)) return 0;
    const uint64_t need = LinkedBytes(layout);
    // The total is compared with 32 bits first, since the cast would otherwise cut a larger need
    // down to one that seems to fit.
    if (need > 0xFFFFFFFFu || !PoolHasRoom(static_cast<uint32_t>(need)))
        return Refuse(reason, reasonSize, "its records do not fit the memory left");

    MenuLabel* labels = TakeArray<MenuLabel>(layout.labels);
    for (uint32_t i = 0; i < layout.labels; ++i) {
        const auto record = ReadRecord<MenuLabelRecord>(
            data, layout.labelsAt + uint64_t{i} * sizeof(MenuLabelRecord));
        MenuLabel& label = labels[i];
        CopyName<MENU_LABEL_NAME_LENGTH>(label.Name, record.Name);
        label.Columns = record.Columns;
        label.TilesAcross = record.TilesAcross;
        label.TilesDown = record.TilesDown;
    }

    MenuIcon* icons = TakeArray<MenuIcon>(layout.icons);
    for (uint32_t i = 0; i < layout.icons; ++i) {
        const auto record =
            ReadRecord<MenuIconRecord>(data, layout.iconsAt + uint64_t{i} * sizeof(MenuIconRecord));
        MenuIcon& icon = icons[i];
        icon.Id = record.Id;
        icon.Shown = record.Shown;
        CopyName<MENU_ICON_TEXT_LENGTH>(icon.Text, record.Text);
        icon.NormalLabel = record.NormalLabel;
        icon.SelectedLabel = record.SelectedLabel;
        CopyName<MENU_ICON_NAME_LENGTH>(icon.Name, record.Name);
        // Name is upper-cased, while Text keeps the case it has in the script.
        UpperCase(icon.Name);
        icon.Next = i + 1 < layout.icons ? &icons[i + 1] : nullptr;
    }

    MenuScreen* screens = TakeArray<MenuScreen>(layout.screens);
    // One array holds the buttons of all screens in file order. With screens of 3 and 2 buttons,
    // the first screen starts at buttons[0] and the second at buttons[3].
    MenuButton* buttons = TakeArray<MenuButton>(layout.buttons);
    uint64_t at = layout.screensAt;
    uint32_t nextButton = 0;
    for (uint32_t s = 0; s < layout.screens; ++s) {
        const auto record = ReadRecord<MenuScreenRecord>(data, at);
        at += sizeof(MenuScreenRecord);
        MenuScreen& screen = screens[s];
        screen.Number = record.Number;
        screen.DefaultButton = record.DefaultButton;
        screen.BackButton = record.BackButton;
        CopyName<MENU_NAME_LENGTH>(screen.Function, record.Function);
        UpperCase(screen.Function);
        screen.Param1 = record.Param1;
        screen.Param2 = record.Param2;
        screen.Selected = record.Selected;
        screen.ButtonCount = record.ButtonCount;
        // Taken before the inner loop moves nextButton on. A screen without buttons gets null, as
        // its slot would belong to a later screen or lie past the end.
        screen.FirstButton = record.ButtonCount > 0 ? &buttons[nextButton] : nullptr;
        screen.NextScreen = s + 1 < layout.screens ? &screens[s + 1] : nullptr;
        for (int16_t b = 0; b < record.ButtonCount; ++b, at += sizeof(MenuButtonRecord)) {
            const auto from = ReadRecord<MenuButtonRecord>(data, at);
            MenuButton& button = buttons[nextButton++];
            button.Id = from.Id;
            button.Enabled = from.Enabled;
            button.X = from.X;
            button.Y = from.Y;
            button.Icon = from.Icon;
            button.Kind = from.Kind;
            CopyName<MENU_NAME_LENGTH>(button.Function, from.Function);
            UpperCase(button.Function);
            button.Param1 = from.Param1;
            button.Param2 = from.Param2;
            button.Up = from.Up;
            button.Down = from.Down;
            button.Left = from.Left;
            button.Right = from.Right;
            // A screen's buttons are neighbours in the array, so the next is one element on; the
            // last ends the list and does not run into the following screen's buttons.
            button.Next = b + 1 < record.ButtonCount ? &button + 1 : nullptr;
        }
    }

    char** names = TakeArray<char*>(layout.symbols);
    // All names share one block, cut into slots of MENU_NAME_LENGTH + 1 characters, with names[i]
    // pointing at slot i.
    char* text = TakeArray<char>(layout.symbols * (MENU_NAME_LENGTH + 1));
    for (uint32_t i = 0; i < layout.symbols; ++i) {
        names[i] = text + uint64_t{i} * (MENU_NAME_LENGTH + 1);
        std::memcpy(names[i], data + layout.symbolsAt + uint64_t{i} * MENU_SYMBOL_SIZE,
                    MENU_SYMBOL_SIZE);
        // FindSymbolNumber upper-cases what it is asked for and then compares exactly, so the
        // stored names have to be upper case too.
        UpperCase(names[i]);
    }
    // One empty slot per symbol, so a checked symbol number is a valid index into it.
    ButtonTextSlots = TakeArray<StringNode*>(layout.symbols);
    ButtonTextSlotCount = layout.symbols;

    LabelTable = labels;
    // With no icons the list must be null, or FindIcon would read an element that was not
    // allocated.
    IconList = layout.icons > 0 ? icons : nullptr;
    ScreenList = screens;
    SymbolNames = names;
    IconCount = layout.icons;
    ScreenCount = layout.screens;
    LabelCount = layout.labels;
    SymbolCount = layout.symbols;

    // The menus start on the script's first screen with an empty history. MeasureScript refuses a
    // script without screens, so the pointer is not null here; Record must already be set up.
    CurrentScreen = ScreenList;
    Record->ScreenHistoryDepth = 0;
    Record->ScreenHistory[0] = 0;
    // Only the first screen has its selection put to the default here; the others keep the
    // Selected value from the script.
    CurrentScreen->Selected = CurrentScreen->DefaultButton;
    return 1;
}

int32_t LoadMenuScript(const char* fileName) {
    char reason[160];
    char text[200];
    uint8_t* file = LoadResource("FRONTEND", fileName, RES_TRASH);
    if (file == nullptr) {
        std::snprintf(text, sizeof text, "Menu script %s is missing or cannot be read", fileName);
        ShowErrorBox(text);
        return 0;
    }
    // ResSize holds the length of the resource loaded last, so no other load may come between
    // LoadResource and this call.
    const int32_t linked = LinkMenuScript(file, ResSize, reason, sizeof reason);
    // The file can go at once, whether it was linked or not: the records were copied, and the
    // reason stands in a local buffer.
    FreeTrash(file);
    if (!linked) {
        std::snprintf(text, sizeof text, "Menu script %s cannot be used: %s", fileName, reason);
        ShowErrorBox(text);
    }
    return linked;
}

// Drops the pointers and counts but frees nothing. Call it when the pool memory behind them is
// given up, so that no look-up follows a stale pointer.
void ForgetMenuScript() {
    LabelTable = nullptr;
    IconList = nullptr;
    ScreenList = nullptr;
    CurrentScreen = nullptr;
    SymbolNames = nullptr;
    IconCount = ScreenCount = LabelCount = SymbolCount = 0;
    ButtonTextSlots = nullptr;
    ButtonTextSlotCount = 0;
}

const char* MenuScriptName(uint32_t language) {
    static const char* const names[] = {"FE0.MNU", "FE1.MNU", "FE2.MNU",
                                        "FE3.MNU", "FE4.MNU", "FE5.MNU"};
    // A number of 6 or more gives the first script; a negative value passed in becomes a large
    // unsigned one and ends there too.
    return language < 6 ? names[language] : names[0];
}

// Upper-cases the caller's buffer in place, so it must be writable. The first equal name wins, and
// its index is the symbol number.
int16_t FindSymbolNumber(char* name) {
    UpperCase(name);
    for (uint32_t i = 0; i < SymbolCount; ++i) {
        if (std::strcmp(SymbolNames[i], name) == 0) return static_cast<int16_t>(i);
    }
    return MENU_NO_SYMBOL;
}

int16_t FindSymbolNumber(const char* name) {
    char copy[MENU_NAME_LENGTH + 1];
    // A name that is too long is refused, not cut, because a cut one could match a different
    // symbol. The test also makes the strcpy fit, with its closing zero.
    if (name == nullptr || std::strlen(name) > size_t(MENU_NAME_LENGTH)) return MENU_NO_SYMBOL;
    std::strcpy(copy, name);
    // The copy is a plain char array, so this picks the overload that writes to its argument and
    // does not call itself.
    return FindSymbolNumber(copy);
}

// Walks the whole list and gives the first match. A miss is printed, unlike in FindButton and
// FindIcon, and callers must be ready for null.
MenuScreen* FindScreen(int32_t number) {
    for (MenuScreen* screen = ScreenList; screen != nullptr; screen = screen->NextScreen) {
        if (screen->Number == number) return screen;
    }
    DebugPrint("Can't convert screen number to pointer");
    return nullptr;
}

// Searches the current screen only, so the same id on another screen is not found.
MenuButton* FindButton(int32_t id) {
    if (CurrentScreen == nullptr) return nullptr;
    for (MenuButton* button = CurrentScreen->FirstButton; button != nullptr;
         button = button->Next) {
        if (button->Id == id) return button;
    }
    return nullptr;
}

MenuIcon* FindIcon(int32_t id) {
    for (MenuIcon* icon = IconList; icon != nullptr; icon = icon->Next) {
        if (icon->Id == id) return icon;
    }
    return nullptr;
}

// Changes the icon of a button on any screen, not just the current one. If one of the names is
// unknown, or the screen has no such button, nothing changes.
void SetButtonIcon(const char* screenName, const char* buttonName, const char* iconName) {
    const int16_t screenNumber = FindSymbolNumber(screenName);
    const int16_t buttonId = FindSymbolNumber(buttonName);
    const int16_t iconId = FindSymbolNumber(iconName);
    if (screenNumber == MENU_NO_SYMBOL || buttonId == MENU_NO_SYMBOL || iconId == MENU_NO_SYMBOL)
        return;
    MenuScreen* screen = FindScreen(screenNumber);
    if (screen == nullptr) return;
    for (MenuButton* button = screen->FirstButton; button != nullptr; button = button->Next) {
        if (button->Id != buttonId) continue;
        // The text is freed by the old icon's number, so this has to come before the new one is
        // stored. While Entering is set the call is left out and only the number changes.
        if (!ScreenEngineState.Entering) FreeButtonText(button->Icon);
        button->Icon = iconId;
        return;
    }
}
