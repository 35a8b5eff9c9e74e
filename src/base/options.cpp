#include "base/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "base/output.h"

namespace {

// ms kept off every clock deadline for the way of a move to the GUI and its clock
constexpr int32_t kDefaultMoveOverhead = 30;
constexpr int32_t kDefaultElo = 2000;  // "UCI_Elo" until the GUI sets it

std::mutex optionsLock;
bool hashClearRequested = false;

UciOption makeSpin(const char* name, int32_t value, int32_t low, int32_t high) {
    UciOption option{};
    std::snprintf(option.name, sizeof option.name, "%s", name);
    option.type = kSpin;
    option.spinValue = option.spinDefault = value;
    option.spinMin = low;
    option.spinMax = high;
    return option;
}

UciOption makeCheck(const char* name, bool value) {
    UciOption option{};
    std::snprintf(option.name, sizeof option.name, "%s", name);
    option.type = kCheck;
    option.checkValue = option.checkDefault = value;
    return option;
}

UciOption makeString(const char* name, const char* value, StringKind kind = kText) {
    UciOption option{};
    std::snprintf(option.name, sizeof option.name, "%s", name);
    option.type = kString;
    option.stringKind = kind;
    std::snprintf(option.stringValue, sizeof option.stringValue, "%s", value);
    std::snprintf(option.stringDefault, sizeof option.stringDefault, "%s", value);
    return option;
}

// Options that mean something to a UCI GUI only: the "UCI_" ones but the
// playing level, and Ponder (an xboard GUI asks for pondering with hard and easy).
bool onlyForUci(const UciOption& option) {
    if (strcasecmp(option.name, "UCI_LimitStrength") == 0 || strcasecmp(option.name, "UCI_Elo") == 0) return false;
    return strncasecmp(option.name, "UCI_", 4) == 0 || strcasecmp(option.name, "Ponder") == 0;
}

// The options with their initial values; start-up may rebuild them.
void initialOptions(UciOption* options) {
    options[0] = makeSpin("Hash", 32, 8, 1024);
    options[1] = makeCheck("Ponder", false);  // tells UCI GUIs that they may send "go ponder"; read nowhere
    options[2] = makeCheck("OwnBook", true);
    options[3] = makeCheck("UCI_ShowCurrLine", false);
    options[4] = makeCheck("UCI_ShowRefutations", false);
    options[5] = makeCheck("UCI_LimitStrength", false);
    options[6] = makeSpin("UCI_Elo", kDefaultElo, kWeakestElo, kStrongestElo);
    options[7] = makeCheck("UCI_AnalyseMode", false);
    options[8] = makeString("BookName", kDefaultBookFile, kFile);
    options[9] = makeString("egbb_dir", "", kFolder);
    options[10] = makeCheck("Use Scorpio bitbases", false);
    options[11] = makeSpin("Move Overhead", kDefaultMoveOverhead, 0, 5000);
    options[12] = makeSpin("Threads", 1, 1, 256);
    options[13] = makeSpin("MultiPV", 1, 1, 64);
    options[14] = makeCheck("UCI_Chess960", false);
    options[8].changed = options[9].changed = true;
}

UciOption uciOptions[kOptionCount];
// The list holds its initial values from the start, before start-up builds it.
const bool optionsInitialised = (initialOptions(uciOptions), true);

// The named option; an unknown name gives a blank record so that callers never fail.
UciOption* findOption(const char* name) {
    for (UciOption& option : uciOptions)
        if (strcasecmp(option.name, name) == 0) return &option;
    return nullptr;
}

UciOption& optionNamed(const char* name) {
    static UciOption unknown;
    UciOption* option = findOption(name);
    if (option) return *option;
    unknown = UciOption{};
    return unknown;
}

// The words of a protocol for a check value; without an "off" word every
// value but "on" turns the option off.
struct CheckWords {
    const char* on;
    const char* off;
};

constexpr CheckWords kUciCheck = {"true", nullptr};
constexpr CheckWords kXboardCheck = {"1", "0"};

// Stores a value that fits the option and tells whether it did.
bool storeValue(UciOption& option, const char* value, const CheckWords& words) {
    if (option.type == kString) {
        if (!fitsStringOption(value)) return false;
        std::snprintf(option.stringValue, sizeof option.stringValue, "%s", value);
        return true;
    }
    if (option.type == kCheck) {
        bool on = strcasecmp(value, words.on) == 0;
        if (!on && words.off && strcasecmp(value, words.off) != 0) return false;
        option.checkValue = on;
        return true;
    }
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || number < option.spinMin || number > option.spinMax) return false;
    option.spinValue = static_cast<int32_t>(number);
    return true;
}

// Sets a named option; a value that does not fit leaves it as it was, with an error line.
OptionResult setFromText(const char* name, const char* value, const CheckWords& words) {
    std::lock_guard<std::mutex> guard(optionsLock);
    UciOption* option = findOption(name);
    if (!option) return OptionResult::kUnknown;
    guiDebug("changing option '%s'", name);
    if (storeValue(*option, value, words)) {
        option->changed = true;
        return OptionResult::kSet;
    }
    guiSend("Error (%s): %s %s", "bad option value", name, value);
    return OptionResult::kRefused;
}

// xboard's type word for a string option, by its StringKind.
const char* const kXboardStringTypes[] = {"string", "file", "path"};

}  // namespace

bool fitsStringOption(const char* value) {
    if (std::strlen(value) >= kOptionTextSize) return false;  // cut short, it would name another file
    return !std::strchr(value, '"');                            // xboard's feature line quotes the value
}

void buildOptions() {
    std::lock_guard<std::mutex> guard(optionsLock);
    initialOptions(uciOptions);
}

void printOptions() {
    std::lock_guard<std::mutex> guard(optionsLock);
    for (const UciOption& option : uciOptions) {
        if (option.type == kSpin)
            guiPrint("option name %s type spin default %d min %d max %d\n", option.name, option.spinValue,
                     option.spinMin, option.spinMax);
        else if (option.type == kString)
            guiPrint("option name %s type string default %s\n", option.name, option.stringValue);
        else
            guiPrint("option name %s type check default %s\n", option.name, option.checkValue ? "true" : "false");
    }
}

void printXboardOptions() {
    std::lock_guard<std::mutex> guard(optionsLock);
    for (const UciOption& option : uciOptions) {
        if (onlyForUci(option)) continue;
        if (option.type == kSpin)
            guiSend("feature option=\"%s -spin %d %d %d\"", option.name, option.spinValue, option.spinMin,
                    option.spinMax);
        else if (option.type == kCheck)
            guiSend("feature option=\"%s -check %d\"", option.name, option.checkValue ? 1 : 0);
        else
            guiSend("feature option=\"%s -%s %s\"", option.name, kXboardStringTypes[option.stringKind],
                    option.stringValue);
    }
}

OptionResult applyOption(const char* name, const char* value) { return setFromText(name, value, kUciCheck); }

OptionResult applyXboardOption(const char* name, const char* value) {
    return setFromText(name, value, kXboardCheck);
}

int32_t clampToSpinRange(const char* name, long value) {
    std::lock_guard<std::mutex> guard(optionsLock);
    const UciOption& option = optionNamed(name);
    return static_cast<int32_t>(std::clamp<long>(value, option.spinMin, option.spinMax));
}

void setOptionSpin(const char* name, int32_t value) {
    std::lock_guard<std::mutex> guard(optionsLock);
    UciOption& option = optionNamed(name);
    option.spinValue = value;
    option.changed = true;
}

void setOptionCheck(const char* name, bool value) {
    std::lock_guard<std::mutex> guard(optionsLock);
    UciOption& option = optionNamed(name);
    option.checkValue = value;
    option.changed = true;
}

void setOptionString(const char* name, const char* value) {
    std::lock_guard<std::mutex> guard(optionsLock);
    UciOption& option = optionNamed(name);
    std::snprintf(option.stringValue, sizeof option.stringValue, "%s", value);
    option.changed = true;
}

bool optionCheck(const char* name) {
    std::lock_guard<std::mutex> guard(optionsLock);
    return optionNamed(name).checkValue;
}

int32_t optionSpin(const char* name) {
    std::lock_guard<std::mutex> guard(optionsLock);
    return optionNamed(name).spinValue;
}

void optionString(const char* name, char* buffer, int size) {
    std::lock_guard<std::mutex> guard(optionsLock);
    std::snprintf(buffer, static_cast<size_t>(size), "%s", optionNamed(name).stringValue);
}

bool takeOptionChange(const char* name) {
    std::lock_guard<std::mutex> guard(optionsLock);
    UciOption& option = optionNamed(name);
    bool changed = option.changed;
    option.changed = false;
    return changed;
}

void requestHashClear() {
    std::lock_guard<std::mutex> guard(optionsLock);
    hashClearRequested = true;
}

bool takeHashClearRequest() {
    std::lock_guard<std::mutex> guard(optionsLock);
    bool requested = hashClearRequested;
    hashClearRequested = false;
    return requested;
}
