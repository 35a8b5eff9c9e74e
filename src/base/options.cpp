/*
 * Keeps the engine's options: a constant table declares them, and a parallel array holds each
 * one's current value and changed flag. Text from a GUI passes through setFromText, which finds
 * the row, checks the value and stores it, while the direct setters store without checking. Both
 * raise the flag, which takeOptionChange or takeChangedEffects later reads and clears, so a change
 * is applied apart from the code that set it. One mutex guards values, flags and the hash clear
 * request. It is not recursive, so code holding it must not call a function here that locks it
 * again.
 */
#include "base/options.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <strings.h>
#include <utility>

#include "base/output.h"

namespace {

// ms kept off every clock deadline for the way of a move to the GUI and its clock
constexpr int32_t kDefaultMoveOverhead = 30;
constexpr int32_t kDefaultElo = 2000;  // "UCI_Elo" until the GUI sets it

using enum Option;
using enum OptionEffect;

// Every option, once. Ponder tells UCI GUIs that they may send "go ponder"
// (xboard asks for pondering with hard and easy); "UCI_ShowRefutations" and
// Ponder are read nowhere.
constexpr UciOption kUciOptions[] = {
    {.id = kHash, .name = "Hash", .type = OptionType::kSpin, .spinDefault = 32, .spinMin = 8, .spinMax = 1024,
     .effect = kHashSize},
    {.id = kPonder, .name = "Ponder", .type = OptionType::kCheck, .uciOnly = true},
    {.id = kOwnBook, .name = "OwnBook", .type = OptionType::kCheck, .checkDefault = true},
    {.id = kShowCurrLine, .name = "UCI_ShowCurrLine", .type = OptionType::kCheck, .uciOnly = true},
    {.id = kShowRefutations, .name = "UCI_ShowRefutations", .type = OptionType::kCheck, .uciOnly = true},
    {.id = kLimitStrength, .name = "UCI_LimitStrength", .type = OptionType::kCheck},
    {.id = kElo, .name = "UCI_Elo", .type = OptionType::kSpin, .spinDefault = kDefaultElo, .spinMin = kWeakestElo,
     .spinMax = kStrongestElo},
    {.id = kAnalyseMode, .name = "UCI_AnalyseMode", .type = OptionType::kCheck, .uciOnly = true},
    {.id = kBookName, .name = "BookName", .type = OptionType::kString, .textDefault = kDefaultBookFile,
     .kind = StringKind::kFile, .effect = kBookFile, .changedAtStart = true},
    {.id = kEgbbDir, .name = "egbb_dir", .type = OptionType::kString, .kind = StringKind::kFolder,
     .effect = kBitbases, .changedAtStart = true},
    {.id = kUseBitbases, .name = "Use Scorpio bitbases", .type = OptionType::kCheck, .effect = kBitbases},
    {.id = kMoveOverhead, .name = "Move Overhead", .type = OptionType::kSpin, .spinDefault = kDefaultMoveOverhead,
     .spinMin = 0, .spinMax = 5000},
    {.id = kThreads, .name = "Threads", .type = OptionType::kSpin, .spinDefault = 1, .spinMin = 1, .spinMax = 256,
     .effect = kSearchThreads},
    {.id = kMultiPv, .name = "MultiPV", .type = OptionType::kSpin, .spinDefault = 1, .spinMin = 1, .spinMax = 64,
     .effect = kLineCount},
    {.id = kChess960, .name = "UCI_Chess960", .type = OptionType::kCheck, .effect = kCastlingRules, .uciOnly = true},
    // Folders of Syzygy tables, separated by ':'.
    {.id = kSyzygyPath, .name = "SyzygyPath", .type = OptionType::kString, .kind = StringKind::kFolder,
     .effect = kSyzygyTables},
    {.id = kSyzygyProbeDepth, .name = "SyzygyProbeDepth", .type = OptionType::kSpin, .spinDefault = 1, .spinMin = 1,
     .spinMax = 100},
    {.id = kSyzygy50MoveRule, .name = "Syzygy50MoveRule", .type = OptionType::kCheck, .checkDefault = true},
    {.id = kSyzygyProbeLimit, .name = "SyzygyProbeLimit", .type = OptionType::kSpin, .spinDefault = kMostSyzygyMen,
     .spinMin = 0, .spinMax = kMostSyzygyMen},
};

constexpr size_t kOptionCount = std::size(kUciOptions);

// Evaluated at compile time, because row and valueOf index by the enum's number without searching.
// Swapped rows give an id that differs from its index, and a missing last row leaves the count
// below kCount; either stops the build.
constexpr bool rowsInOrder() {
    for (size_t i = 0; i < kOptionCount; ++i)
        if (static_cast<size_t>(kUciOptions[i].id) != i) return false;
    return kOptionCount == static_cast<size_t>(kCount);
}
static_assert(rowsInOrder(), "one row per Option, in the order of the enum");

// OptionValue: an option's current value (the field of its type) and
// whether a think has yet to apply it.
struct OptionValue {
    bool check;
    int32_t spin;
    char text[kOptionTextSize];
    // Raised by a store even when the new value equals the old one, as nothing compares them.
    bool changed;
};

const UciOption& row(Option option) { return kUciOptions[static_cast<size_t>(option)]; }

using OptionValues = std::array<OptionValue, kOptionCount>;

constexpr OptionValues initialValues() {
    OptionValues values{};
    for (const UciOption& option : kUciOptions) {
        OptionValue& value = values[static_cast<size_t>(option.id)];
        value.check = option.checkDefault;
        value.spin = option.spinDefault;
        // The array starts zeroed and the loop stops one short of the end, so the text stays
        // terminated without writing a null; a default that is too long would be cut.
        for (size_t i = 0; option.textDefault[i] && i + 1 < kOptionTextSize; ++i) value.text[i] = option.textDefault[i];
        value.changed = option.changedAtStart;
    }
    return values;
}

// Shared by the two threads: the front end sets the values, the engine
// thread reads and applies them; both only under optionsLock. They hold
// their initial values from the start, before start-up builds them again.
std::mutex optionsLock;
// constinit demands that the table be computed at compile time, so static constructors elsewhere
// cannot run before it is filled.
constinit OptionValues optionValues = initialValues();
bool hashClearRequested = false;

// The caller must hold optionsLock for as long as it uses the reference, which points into the
// shared array. kCount is not a valid argument: it would index past the end.
OptionValue& valueOf(Option option) { return optionValues[static_cast<size_t>(option)]; }

// The words of a protocol for a check value; without an "off" word every
// value but "on" turns the option off.
struct CheckWords {
    const char* on;
    const char* off;
};

constexpr CheckWords kUciCheck = {"true", nullptr};
constexpr CheckWords kXboardCheck = {"1", "0"};

// Stores a value that fits the option and tells whether it did.
bool storeValue(const UciOption& option, OptionValue& stored, const char* value, const CheckWords& words) {
    if (option.type == OptionType::kString) {
        if (!fitsStringOption(value)) return false;
        std::snprintf(stored.text, sizeof stored.text, "%s", value);
        return true;
    }
    if (option.type == OptionType::kCheck) {
        bool on = strcasecmp(value, words.on) == 0;
        // "yes" is refused with the xboard words, matching neither "1" nor "0"; with the UCI words
        // there is no off word, so it is stored as false.
        if (!on && words.off && strcasecmp(value, words.off) != 0) return false;
        stored.check = on;
        return true;
    }
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    // The first test catches a value without digits, the second trailing text such as "32MB". On
    // overflow strtol returns the largest or smallest long, which lies outside every spin range in
    // the table, so the range test refuses that too and the narrowing below loses nothing.
    if (end == value || *end != '\0' || number < option.spinMin || number > option.spinMax) return false;
    stored.spin = static_cast<int32_t>(number);
    return true;
}

// The value without the blanks and tabs around it.
std::string trimmed(const char* value) {
    std::string text(value);
    // For a value of blanks only, the search gives npos and the erase empties the string. The next
    // line then finds npos again, and adding 1 wraps it to 0, which is a valid position in an
    // empty string. For " 64 " the two steps leave "64 " and then "64".
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

// Sets a named option; a value that does not fit leaves it as it was, with an error line.
OptionResult setFromText(const char* name, const char* given, const CheckWords& words) {
    std::optional<Option> found = findOption(name);
    if (!found) return OptionResult::kUnknown;
    const std::string value = trimmed(given);
    std::lock_guard<std::mutex> guard(optionsLock);
    // Output is written while optionsLock is held, here and in the print functions, so the lock
    // order is optionsLock first, then the output lock. Code holding the output lock must not read
    // an option, or the two threads could deadlock.
    guiDebug("changing option '%s'", name);
    OptionValue& stored = valueOf(*found);
    if (storeValue(row(*found), stored, value.c_str(), words)) {
        // Reached only when the value was stored; a refused one leaves the flag as it was, so an
        // earlier change still waits.
        stored.changed = true;
        return OptionResult::kSet;
    }
    guiSend("Error (%s): %s %s", "bad option value", name, value.c_str());
    return OptionResult::kRefused;
}

// xboard's type word for a string option, by its StringKind.
const char* const kXboardStringTypes[] = {"string", "file", "path"};

}  // namespace

std::optional<Option> findOption(const char* name) {
    for (const UciOption& option : kUciOptions)
        if (strcasecmp(option.name, name) == 0) return option.id;
    return std::nullopt;
}

OptionEffect optionEffect(Option option) { return row(option).effect; }

bool fitsStringOption(const char* value) {
    if (std::strlen(value) >= kOptionTextSize) return false;  // cut short, it would name another file
    return !std::strchr(value, '"');                            // xboard's feature line quotes the value
}

// Flags are reset along with the values: a change still waiting is dropped, and only the rows with
// changedAtStart wait afterwards. A pending hash clear request is not touched.
void buildOptions() {
    std::lock_guard<std::mutex> guard(optionsLock);
    optionValues = initialValues();
}

void printOptions() {
    std::lock_guard<std::mutex> guard(optionsLock);
    for (const UciOption& option : kUciOptions) {
        // The "default" printed is the current value, not the row's: if Hash was set to 64
        // beforehand, the line says "default 64".
        const OptionValue& value = valueOf(option.id);
        if (option.type == OptionType::kSpin)
            guiPrint("option name %s type spin default %d min %d max %d\n", option.name, value.spin, option.spinMin,
                     option.spinMax);
        else if (option.type == OptionType::kString)
            guiPrint("option name %s type string default %s\n", option.name, value.text);
        else
            guiPrint("option name %s type check default %s\n", option.name, value.check ? "true" : "false");
    }
}

// Here too the current values are sent. The word for a string comes from its StringKind used as an
// index, so kXboardStringTypes must keep the enum's order: BookName at its initial value gives
// "BookName -file test.pbk".
void printXboardOptions() {
    std::lock_guard<std::mutex> guard(optionsLock);
    for (const UciOption& option : kUciOptions) {
        if (option.uciOnly) continue;
        const OptionValue& value = valueOf(option.id);
        if (option.type == OptionType::kSpin)
            guiSend("feature option=\"%s -spin %d %d %d\"", option.name, value.spin, option.spinMin, option.spinMax);
        else if (option.type == OptionType::kCheck)
            guiSend("feature option=\"%s -check %d\"", option.name, value.check ? 1 : 0);
        else
            guiSend("feature option=\"%s -%s %s\"", option.name,
                    kXboardStringTypes[static_cast<size_t>(option.kind)], value.text);
    }
}

OptionResult applyOption(const char* name, const char* value) { return setFromText(name, value, kUciCheck); }

OptionResult applyXboardOption(const char* name, const char* value) {
    return setFromText(name, value, kXboardCheck);
}

// Meant for spin rows: the others leave both bounds at 0, so only 0 would fit.
bool fitsSpinRange(Option option, long value) { return value >= row(option).spinMin && value <= row(option).spinMax; }

int32_t clampToSpinRange(Option option, long value) {
    // Clamping happens on the long, before narrowing, so the cast cannot alter the number. For
    // kHash, 4 becomes 8 and 5000 becomes 1024.
    return static_cast<int32_t>(std::clamp<long>(value, row(option).spinMin, row(option).spinMax));
}

// Stores the number as given; keeping it in range is up to the caller, with fitsSpinRange or
// clampToSpinRange. Value and flag change under one lock, so the other thread cannot see one
// without the other.
void setOptionSpin(Option option, int32_t value) {
    std::lock_guard<std::mutex> guard(optionsLock);
    valueOf(option).spin = value;
    valueOf(option).changed = true;
}

void setOptionCheck(Option option, bool value) {
    std::lock_guard<std::mutex> guard(optionsLock);
    valueOf(option).check = value;
    valueOf(option).changed = true;
}

// Does not ask fitsStringOption: text over 255 characters is cut and a '"' is kept, so a caller
// that needs those rules must check first.
void setOptionString(Option option, const char* value) {
    std::lock_guard<std::mutex> guard(optionsLock);
    std::snprintf(valueOf(option).text, sizeof valueOf(option).text, "%s", value);
    valueOf(option).changed = true;
}

bool optionCheck(Option option) {
    std::lock_guard<std::mutex> guard(optionsLock);
    return valueOf(option).check;
}

int32_t optionSpin(Option option) {
    std::lock_guard<std::mutex> guard(optionsLock);
    return valueOf(option).spin;
}

// Copies the text out under the lock, since a pointer to it could be read while the other thread
// rewrites it. A buffer of kOptionTextSize holds any value; a smaller one gets it cut.
void optionString(Option option, char* buffer, size_t size) {
    std::lock_guard<std::mutex> guard(optionsLock);
    std::snprintf(buffer, size, "%s", valueOf(option).text);
}

bool takeOptionChange(Option option) {
    std::lock_guard<std::mutex> guard(optionsLock);
    // Reading and clearing are one step under the lock, so a change made afterwards raises the
    // flag again and is not lost.
    return std::exchange(valueOf(option).changed, false);
}

EffectSet takeChangedEffects() {
    std::lock_guard<std::mutex> guard(optionsLock);
    EffectSet effects;
    // Options that share an effect share its bit. With only the initial flags raised, BookName
    // sets bit 3 and egbb_dir bit 4, giving 8 + 16 = 24. Options without an effect set bit 0 and
    // are cleared too, so takeOptionChange finds nothing until the next store.
    for (const UciOption& option : kUciOptions)
        if (std::exchange(valueOf(option.id).changed, false)) effects.bits |= 1u << static_cast<int>(option.effect);
    return effects;
}

void requestHashClear() {
    std::lock_guard<std::mutex> guard(optionsLock);
    // A single flag, so several requests before the next take lead to one clear.
    hashClearRequested = true;
}

bool takeHashClearRequest() {
    std::lock_guard<std::mutex> guard(optionsLock);
    return std::exchange(hashClearRequested, false);
}
