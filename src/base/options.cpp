#include "base/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "base/output.h"

namespace {

// ms kept off every clock deadline for the way of a move to the GUI and its clock
constexpr int32_t kDefaultMoveOverhead = 30;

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

UciOption makeString(const char* name, const char* value) {
    UciOption option{};
    std::snprintf(option.name, sizeof option.name, "%s", name);
    option.type = kString;
    std::snprintf(option.stringValue, sizeof option.stringValue, "%s", value);
    std::snprintf(option.stringDefault, sizeof option.stringDefault, "%s", value);
    return option;
}

// The options with their initial values; start-up may rebuild them.
void initialOptions(UciOption* options) {
    options[0] = makeSpin("Hash", 32, 8, 1024);
    options[1] = makeCheck("OwnBook", true);
    options[2] = makeCheck("UCI_ShowCurrLine", false);
    options[3] = makeCheck("UCI_ShowRefutations", false);
    options[4] = makeCheck("UCI_LimitStrength", false);
    options[5] = makeSpin("UCI_Elo", 2000, 2000, 2000);
    options[6] = makeCheck("UCI_AnalyseMode", false);
    options[7] = makeString("BookName", kDefaultBookFile);
    options[8] = makeString("egbb_dir", "");
    options[9] = makeCheck("Use Scorpio bitbases", false);
    options[10] = makeSpin("Move Overhead", kDefaultMoveOverhead, 0, 5000);
    options[7].changed = options[8].changed = true;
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

}  // namespace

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

void applyOption(const char* name, const char* value) {
    std::lock_guard<std::mutex> guard(optionsLock);
    UciOption* option = findOption(name);
    if (!option) return;
    guiPrint("# changing option '%s'\n", name);
    if (option->type == kString) {
        std::snprintf(option->stringValue, sizeof option->stringValue, "%s", value);
    } else if (option->type == kCheck) {
        option->checkValue = strcasecmp(value, "true") == 0;
    } else {
        long number = std::strtol(value, nullptr, 10);
        if (number >= option->spinMin && number <= option->spinMax) option->spinValue = static_cast<int32_t>(number);
    }
    option->changed = true;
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
