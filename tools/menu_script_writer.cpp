// Writer, reader and checks of menu scripts.
#include "tools/menu_script_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "frontend/engine/menu_functions.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/script_names.h"
#include "platform/bytes.h"

namespace tools {
namespace {

// Turns a menu description made of names into a packed binary script, reads such a file back, and
// checks one against the front end's tables. BuildMenuScript first gives every name a number, then
// writes three counts, the labels, the icons, each screen with its buttons behind it, and the
// symbol table last. ReadMenuScript follows the same order, so a change to the layout of one must
// be made in both. ValidateMenuScript works on what ReadMenuScript returns, and thus judges the
// file's bytes, not the description they came from. Names are compared in upper case throughout.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Callers may pass no error string; a given one is overwritten, so it holds only the last reason.
void Fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// Copies a text into a fixed field; false when it does not fit with room for its end.
template <size_t N>
bool PutName(char (&field)[N], const std::string& text, size_t limit = N - 1) {
    // The bytes behind the text stay zero, and these zeros are its only end mark. A refused text
    // leaves the whole field zero.
    std::memset(field, 0, N);
    if (text.size() > limit) return false;
    // `limit` must not exceed N. With the default of N - 1 one zero is left over; a caller that
    // passes N itself allows a text with no zero behind it, which FieldText can still read.
    std::memcpy(field, text.data(), text.size());
    return true;
}

// Copies the record's memory as it stands, so the member order, sizes and padding of the record
// structs are the file format. Only plain structs without pointers may be passed.
template <typename Record>
void Append(std::vector<uint8_t>& out, const Record& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), bytes, bytes + sizeof record);
}

// The symbol table being built: one number per distinct name (compared in upper case).
class Symbols {
public:
    // A name met again, in whatever case, gets its first number: adding "Ok" and later "OK" yields
    // one symbol. The order of the calls therefore decides the numbering.
    int16_t Add(const std::string& name) {
        const std::string key = Upper(name);
        const auto it = numbers_.find(key);
        if (it != numbers_.end()) return it->second;
        // Taken before the push, so that names_[number] is the name itself. The table is later
        // written in this order without storing the numbers, so both containers must grow
        // together.
        const auto number = static_cast<int16_t>(names_.size());
        numbers_.emplace(key, number);
        names_.push_back(key);
        return number;
    }
    // -1 for an empty name; false when a name is not in the table.
    bool Find(const std::string& name, int16_t& number) const {
        if (name.empty()) {
            number = MENU_NO_SYMBOL;
            return true;
        }
        // An unknown name leaves `number` as it was, and the table never grows here; every name
        // has to be added before the records that use it are built.
        const auto it = numbers_.find(Upper(name));
        if (it == numbers_.end()) return false;
        number = it->second;
        return true;
    }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::map<std::string, int16_t> numbers_;
    std::vector<std::string> names_;
};

// Copies instead of casting a pointer because a record may start at an offset that does not suit
// its alignment. There is no range check: the caller must know that offset plus size lies within
// the file.
template <typename T>
T Read(const std::vector<uint8_t>& file, size_t offset) {
    T value;
    std::memcpy(&value, file.data() + offset, sizeof value);
    return value;
}

template <size_t N>
std::string FieldText(const char (&field)[N]) {
    // The bound N keeps the read inside a field whose text fills it without a closing zero.
    return std::string(field, strnlen(field, N));
}

}  // namespace

// Works in two passes because a record may name something that comes later, such as a button whose
// `down` neighbour follows it. All numbers must exist before the first record is written. Any
// failure drops the bytes gathered so far.
std::optional<std::vector<uint8_t>> BuildMenuScript(const MenuScriptSpec& script,
                                                    std::string* error) {
    Symbols symbols;
    // The screens need a loop of their own. With two screens of three buttons each, they get 0 and
    // 1 here; adding the buttons in the same loop would make the second screen number 4.
    for (const MenuScreenSpec& screen : script.screens) symbols.Add(screen.name);
    // Buttons on different screens may share a name and then share one symbol, as does a button
    // named like a screen or an icon.
    for (const MenuScreenSpec& screen : script.screens)
        for (const MenuButtonSpec& button : screen.buttons) symbols.Add(button.name);
    for (const MenuIconSpec& icon : script.icons) symbols.Add(icon.name);
    // Checking the finished table covers screens, buttons and icons at once, so later lookups of
    // their own names cannot fail and their results are ignored.
    for (const std::string& name : symbols.names()) {
        if (name.empty() || name.size() > size_t(MENU_NAME_LENGTH)) {
            Fail(error, "the symbol \"" + name + "\" is empty or longer than 20 characters");
            return std::nullopt;
        }
    }
    // Labels are numbered apart from the symbols, by their place in the list. When two labels
    // share a name, emplace keeps the first, so icons get the lower number.
    std::map<std::string, int16_t> labelNumbers;
    for (size_t i = 0; i < script.labels.size(); ++i)
        labelNumbers.emplace(Upper(script.labels[i].name), static_cast<int16_t>(i));

    std::vector<uint8_t> out;
    // The counts stand in the order icons, screens, labels, while the records follow as labels,
    // icons, screens. ReadMenuScript relies on both orders.
    AppendLE32(out, static_cast<uint32_t>(script.icons.size()));
    AppendLE32(out, static_cast<uint32_t>(script.screens.size()));
    AppendLE32(out, static_cast<uint32_t>(script.labels.size()));
    for (const MenuLabelSpec& label : script.labels) {
        MenuLabelRecord record{};
        if (!PutName(record.Name, label.name)) {
            Fail(error, "the label name \"" + label.name + "\" is longer than 9 characters");
            return std::nullopt;
        }
        record.Columns = label.columns;
        record.TilesAcross = label.across;
        record.TilesDown = label.down;
        Append(out, record);
    }
    for (const MenuIconSpec& icon : script.icons) {
        MenuIconRecord record{};
        symbols.Find(icon.name, record.Id);
        record.Shown = icon.shown ? 1 : 0;
        if (!PutName(record.Text, icon.text)) {
            Fail(error, "the text of " + icon.name + " is longer than 19 characters");
            return std::nullopt;
        }
        // Both labels are required: unlike the references of a button, an empty label name does
        // not mean none.
        const auto normal = labelNumbers.find(Upper(icon.normalLabel));
        const auto selected = labelNumbers.find(Upper(icon.selectedLabel));
        if (normal == labelNumbers.end() || selected == labelNumbers.end()) {
            Fail(error, "a label of " + icon.name + " is not in the script");
            return std::nullopt;
        }
        record.NormalLabel = normal->second;
        record.SelectedLabel = selected->second;
        PutName(record.Name, Upper(icon.name));
        Append(out, record);
    }
    for (const MenuScreenSpec& screen : script.screens) {
        MenuScreenRecord record{};
        symbols.Find(screen.name, record.Number);
        // Accepts any symbol of the script or an empty name. Whether the button is on this very
        // screen is left to ValidateMenuScript.
        if (!symbols.Find(screen.defaultButton, record.DefaultButton) ||
            !symbols.Find(screen.backButton, record.BackButton)) {
            Fail(error, "the default or back button of " + screen.name + " is not a button");
            return std::nullopt;
        }
        // The screen starts with its default button selected, or with MENU_NO_SYMBOL when it has
        // none.
        record.Selected = record.DefaultButton;
        if (!PutName(record.Function, screen.function, MENU_NAME_LENGTH)) {
            Fail(error, "the function of " + screen.name + " is longer than 20 characters");
            return std::nullopt;
        }
        record.Param1 = screen.param1;
        record.Param2 = screen.param2;
        // The reader has no other way to tell where this screen's buttons end and the next screen
        // begins, so exactly this many button records must follow.
        record.ButtonCount = static_cast<int16_t>(screen.buttons.size());
        Append(out, record);
        for (const MenuButtonSpec& button : screen.buttons) {
            MenuButtonRecord b{};
            symbols.Find(button.name, b.Id);
            b.Enabled = button.enabled ? 1 : 0;
            b.X = button.x;
            b.Y = button.y;
            b.Kind = button.kind;
            b.Param1 = button.param1;
            b.Param2 = button.param2;
            int16_t target = MENU_NO_SYMBOL;
            // Each successful Find also fills its field, with MENU_NO_SYMBOL for an empty name.
            // The first unknown name ends the chain, and the half-filled record is never appended.
            if (!symbols.Find(button.icon, b.Icon) || !symbols.Find(button.up, b.Up) ||
                !symbols.Find(button.down, b.Down) || !symbols.Find(button.left, b.Left) ||
                !symbols.Find(button.right, b.Right) || !symbols.Find(button.target, target)) {
                Fail(error, "a name given to " + button.name + " on " + screen.name +
                                " is not in the script");
                return std::nullopt;
            }
            // A target wins over param1: if it names the screen with number 3, Param1 becomes 3
            // whatever the description gave. Without a target the param1 copied above stays.
            if (!button.target.empty()) b.Param1 = static_cast<uint32_t>(target);
            if (!PutName(b.Function, button.function, MENU_NAME_LENGTH)) {
                Fail(error, "the function of " + button.name + " is longer than 20 characters");
                return std::nullopt;
            }
            Append(out, b);
        }
    }
    // The entries have a fixed size and carry no number; an entry's position is its number.
    AppendLE32(out, static_cast<uint32_t>(symbols.names().size()));
    for (const std::string& name : symbols.names()) {
        char field[MENU_SYMBOL_SIZE];
        PutName(field, name, MENU_SYMBOL_SIZE);
        out.insert(out.end(), field, field + MENU_SYMBOL_SIZE);
    }
    return out;
}

// CheckMenuScript has to come first, because the reads and the label and name lookups below rely
// on its verdict and test no bounds themselves, apart from the target of MENU_CHANGE.
std::optional<MenuScriptSpec> ReadMenuScript(const std::vector<uint8_t>& file, std::string* error) {
    char reason[160];
    if (!CheckMenuScript(file.data(), static_cast<uint32_t>(file.size()), reason, sizeof reason)) {
        Fail(error, reason);
        return std::nullopt;
    }
    const uint32_t icons = Read<uint32_t>(file, 0);
    const uint32_t screens = Read<uint32_t>(file, 4);
    const uint32_t labels = Read<uint32_t>(file, 8);
    // `at` is the only cursor through the file. Each loop must advance it by exactly the size of
    // the record it read, or everything behind is misread.
    size_t at = MENU_SCRIPT_HEADER_SIZE;

    MenuScriptSpec script;
    for (uint32_t i = 0; i < labels; ++i, at += sizeof(MenuLabelRecord)) {
        const auto record = Read<MenuLabelRecord>(file, at);
        script.labels.push_back(
            {FieldText(record.Name), record.Columns, record.TilesAcross, record.TilesDown});
    }
    // Icons and screens are kept as raw records for now: they refer to symbols by number, and the
    // names come at the end of the file. Labels hold their own names and could be finished at
    // once.
    std::vector<MenuIconRecord> iconRecords;
    for (uint32_t i = 0; i < icons; ++i, at += sizeof(MenuIconRecord))
        iconRecords.push_back(Read<MenuIconRecord>(file, at));
    std::vector<MenuScreenRecord> screenRecords;
    std::vector<std::vector<MenuButtonRecord>> buttonRecords;
    for (uint32_t s = 0; s < screens; ++s) {
        screenRecords.push_back(Read<MenuScreenRecord>(file, at));
        at += sizeof(MenuScreenRecord);
        buttonRecords.emplace_back();
        for (int16_t b = 0; b < screenRecords.back().ButtonCount; ++b) {
            buttonRecords.back().push_back(Read<MenuButtonRecord>(file, at));
            at += sizeof(MenuButtonRecord);
        }
    }
    const uint32_t symbolCount = Read<uint32_t>(file, at);
    at += 4;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < symbolCount; ++i, at += MENU_SYMBOL_SIZE) {
        char field[MENU_SYMBOL_SIZE];
        std::memcpy(field, file.data() + at, MENU_SYMBOL_SIZE);
        names.push_back(Upper(FieldText(field)));
    }
    // The reverse of Symbols::Find: 0 gives the first name, and a negative number gives an empty
    // text, meaning none.
    const auto name = [&names](int16_t number) {
        return number >= 0 ? names[static_cast<size_t>(number)] : std::string();
    };

    for (const MenuIconRecord& record : iconRecords) {
        script.icons.push_back({name(record.Id), FieldText(record.Text),
                                script.labels[static_cast<size_t>(record.NormalLabel)].name,
                                script.labels[static_cast<size_t>(record.SelectedLabel)].name,
                                record.Shown != 0});
    }
    for (size_t s = 0; s < screenRecords.size(); ++s) {
        const MenuScreenRecord& record = screenRecords[s];
        MenuScreenSpec screen;
        screen.name = name(record.Number);
        screen.function = Upper(FieldText(record.Function));
        screen.defaultButton = name(record.DefaultButton);
        screen.backButton = name(record.BackButton);
        screen.param1 = record.Param1;
        screen.param2 = record.Param2;
        for (const MenuButtonRecord& b : buttonRecords[s]) {
            MenuButtonSpec button;
            button.name = name(b.Id);
            button.kind = b.Kind;
            button.x = b.X;
            button.y = b.Y;
            button.function = Upper(FieldText(b.Function));
            button.param1 = b.Param1;
            button.param2 = b.Param2;
            // Param1 is a symbol number only for MENU_CHANGE; for other functions it stays a plain
            // value. A number beyond the table leaves the target empty, which ValidateMenuScript
            // then reports. param1 is kept as well, but BuildMenuScript replaces it when a target
            // is set.
            if (button.function == "MENU_CHANGE" && b.Param1 < symbolCount)
                button.target = names[b.Param1];
            button.icon = name(b.Icon);
            button.up = name(b.Up);
            button.down = name(b.Down);
            button.left = name(b.Left);
            button.right = name(b.Right);
            button.enabled = b.Enabled != 0;
            screen.buttons.push_back(button);
        }
        script.screens.push_back(screen);
    }
    return script;
}

// A file that cannot be read gives that single reason. Otherwise the checks run to the end and
// gather their faults, so one call shows them together. `error` is left alone on success.
bool ValidateMenuScript(const std::vector<uint8_t>& file, std::string* error) {
    std::string reason;
    const std::optional<MenuScriptSpec> read = ReadMenuScript(file, &reason);
    if (!read) {
        Fail(error, "the game refuses it: " + reason);
        return false;
    }
    const MenuScriptSpec& script = *read;
    std::vector<std::string> faults;
    const auto fault = [&faults](const std::string& text) { faults.push_back(text); };

    // The lookups with FindMenuFunction below need these registrations, so they must stay ahead of
    // the loops. They act on the program's shared function table, not on a local copy.
    ClearMenuFunctions();
    RegisterButtonFunctions();
    RegisterOptionFunctions();
    RegisterScreenFunctions();

    // Filled for the whole script before the buttons are checked, since a button may change to a
    // screen that comes later.
    std::map<std::string, size_t> screenIndex;
    for (size_t s = 0; s < script.screens.size(); ++s) {
        if (!screenIndex.emplace(script.screens[s].name, s).second)
            fault("two screens are named " + script.screens[s].name);
    }
    // The test for an empty list comes first and keeps screens[0] from being read when there is
    // none.
    if (script.screens.empty() || script.screens[0].name != "SCR_HOME")
        fault("the first screen is not SCR_HOME");
    std::set<std::string> iconNames;
    for (const MenuIconSpec& icon : script.icons) iconNames.insert(icon.name);

    std::map<std::string, std::set<std::string>> buttonsOf;
    std::set<std::string> reached = {script.screens.empty() ? "" : script.screens[0].name};
    for (const MenuScreenSpec& screen : script.screens) {
        // The reference stays good while other screens are added, since a std::map does not move
        // its entries. Screens that share a name also share this set.
        std::set<std::string>& own = buttonsOf[screen.name];
        // All buttons of the screen are gathered before any reference is checked, because a
        // default button or neighbour may come later in the list.
        for (const MenuButtonSpec& button : screen.buttons) {
            if (!own.insert(button.name).second)
                fault(screen.name + " has two buttons named " + button.name);
        }
        if (!screen.function.empty() && FindMenuFunction(screen.function.c_str()) == nullptr)
            fault("the screen function " + screen.function + " of " + screen.name +
                  " is not registered");
        for (const std::string* id : {&screen.defaultButton, &screen.backButton}) {
            if (!id->empty() && own.count(*id) == 0)
                fault(screen.name + " names " + *id + ", not one of its buttons");
        }
        for (const MenuButtonSpec& button : screen.buttons) {
            const std::string where = button.name + " on " + screen.name;
            if (button.kind < BUTTON_PLAIN || button.kind > BUTTON_CHOOSER)
                fault(where + " has the kind " + std::to_string(button.kind));
            if (!button.function.empty() && FindMenuFunction(button.function.c_str()) == nullptr)
                fault("the button function " + button.function + " of " + where +
                      " is not registered");
            // Runs through the whole table without stopping at a match, so a function listed with
            // several screens adds each of them.
            for (size_t i = 0; i < ScriptFunctionTargetCount; ++i) {
                if (Upper(ScriptFunctionTargets[i].function) == button.function)
                    reached.insert(Upper(ScriptFunctionTargets[i].screen));
            }
            // The message gives the number instead of the name because the target is empty when
            // Param1 lies outside the symbol table.
            if (button.function == "MENU_CHANGE") {
                if (screenIndex.count(button.target) == 0)
                    fault(where + " changes to " + std::to_string(button.param1) +
                          ", not a screen");
                else
                    reached.insert(button.target);
            }
            // Stricter than BuildMenuScript, which accepts a button without an icon.
            if (button.icon.empty() || iconNames.count(button.icon) == 0)
                fault(where + " has no icon of the script");
            for (const std::string* next :
                 {&button.up, &button.down, &button.left, &button.right}) {
                if (!next->empty() && own.count(*next) == 0)
                    fault(where + " has the neighbour " + *next + ", not a button of its screen");
            }
        }
    }
    for (const MenuScreenSpec& screen : script.screens) {
        for (const MenuButtonSpec& button : screen.buttons) {
            // Here param1 is the symbol number of the target screen: 255 passes and 256 is a
            // fault.
            if (button.function == "MENU_CHANGE" && button.param1 > 255)
                fault(button.name + " changes to a screen number above 255");
        }
    }

    // These tables hold the names the program asks for. They are put in upper case because
    // ReadMenuScript returns names that way.
    for (size_t i = 0; i < ScriptScreenNameCount; ++i) {
        if (screenIndex.count(Upper(ScriptScreenNames[i])) == 0)
            fault("the screen " + Upper(ScriptScreenNames[i]) + " is missing");
    }
    for (size_t i = 0; i < ScriptButtonNameCount; ++i) {
        const std::string screen = Upper(ScriptButtonNames[i].screen);
        const std::string button = Upper(ScriptButtonNames[i].button);
        // Indexing adds an empty set for an absent screen, so a missing screen is reported once
        // above and again for each of its listed buttons.
        if (buttonsOf[screen].count(button) == 0)
            fault("the button " + button + " is missing from " + screen);
    }
    for (size_t i = 0; i < ScriptIconNameCount; ++i) {
        if (iconNames.count(Upper(ScriptIconNames[i])) == 0)
            fault("the icon " + Upper(ScriptIconNames[i]) + " is missing");
    }
    for (const MenuScreenSpec& screen : script.screens) {
        if (reached.count(screen.name) == 0 && screen.name != "SCR_HOME")
            fault(screen.name + " cannot be reached");
    }
    if (faults.empty()) return true;
    std::string all;
    // The separator goes in front of every fault but the first, giving "a; b; c".
    for (const std::string& f : faults) all += (all.empty() ? "" : "; ") + f;
    Fail(error, all);
    return false;
}

}  // namespace tools
