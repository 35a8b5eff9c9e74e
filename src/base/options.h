#pragma once

#include <cstdint>

// UciOption: one engine option as UCI lists it.
//   name                 as listed, compared case-insensitively
//   type                 0 spin, 1 string, 2 check
//   checkValue/Default   value and initial value of a check option
//   stringValue/Default  value (up to 255 characters) and initial value (up to 63)
//   spinValue/Default, spinMin, spinMax   value, initial value and accepted range of a spin
//   changed              set by setoption and start-up, cleared when a think applies it
struct UciOption {
    char name[32];
    int32_t type;
    bool checkValue;
    bool checkDefault;
    char stringValue[256];
    char stringDefault[64];
    int32_t spinValue;
    int32_t spinDefault;
    int32_t spinMin;
    int32_t spinMax;
    bool changed;
};

enum OptionType : int32_t { kSpin = 0, kString = 1, kCheck = 2 };

constexpr int kOptionCount = 11;

// The book file used unless the command line or "BookName" names another.
constexpr const char* kDefaultBookFile = "test.pbk";

// Builds the option list with its initial values.
void buildOptions();

// Writes the "option name ..." lines of the uci reply.
void printOptions();

// Sets one option by name (case-insensitive); unknown names are ignored.
void applyOption(const char* name, const char* value);

// Direct setters used by start-up; each marks the option changed.
void setOptionSpin(const char* name, int32_t value);
void setOptionCheck(const char* name, bool value);
void setOptionString(const char* name, const char* value);

// Current values, read under the options lock.
bool optionCheck(const char* name);
int32_t optionSpin(const char* name);
void optionString(const char* name, char* buffer, int size);

// Whether an option waits to be applied, clearing the flag.
bool takeOptionChange(const char* name);

// Asks for the transposition and pawn hash tables to be cleared; the engine
// thread clears them at the start of its next think, never during a search.
void requestHashClear();
bool takeHashClearRequest();
