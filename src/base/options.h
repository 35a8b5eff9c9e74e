#pragma once

#include <cstddef>
#include <cstdint>

// Room for a string option's value and its end: longer values are refused.
constexpr size_t kOptionTextSize = 256;

// UciOption: one engine option as UCI lists it.
//   name                 as listed, compared case-insensitively
//   type                 0 spin, 1 string, 2 check
//   checkValue/Default   value and initial value of a check option
//   stringValue/Default  value (up to 255 characters; a longer one is refused) and initial value (up to 63)
//   stringKind           what a string names, for GUIs that offer a file or folder chooser
//   spinValue/Default, spinMin, spinMax   value, initial value and accepted range of a spin
//   changed              set by a value setoption takes and by start-up, cleared when a think applies it
struct UciOption {
    char name[32];
    int32_t type;
    bool checkValue;
    bool checkDefault;
    char stringValue[kOptionTextSize];
    char stringDefault[64];
    int32_t stringKind;
    int32_t spinValue;
    int32_t spinDefault;
    int32_t spinMin;
    int32_t spinMax;
    bool changed;
};

enum OptionType : int32_t { kSpin = 0, kString = 1, kCheck = 2 };
enum StringKind : int32_t { kText = 0, kFile = 1, kFolder = 2 };

// What became of a value given to an option: set, refused (the option keeps
// its value; a line says why) or no option of that name.
enum class OptionResult { kSet, kRefused, kUnknown };

constexpr int kOptionCount = 15;

// The range of "UCI_Elo": the weakest level offered, and the engine at full
// strength on one thread as bench/levels measures it against stockfish's levels.
constexpr int32_t kWeakestElo = 1000;
constexpr int32_t kStrongestElo = 2120;

// The book file used unless the command line or "BookName" names another.
constexpr const char* kDefaultBookFile = "test.pbk";

// Builds the option list with its initial values.
void buildOptions();

// Writes the "option name ..." lines of the uci reply.
void printOptions();

// Writes a "feature option=..." line for each option xboard's settings
// dialog can show: all but UCI's own (the names beginning with "UCI_", but
// for the playing level, "UCI_LimitStrength" and "UCI_Elo").
void printXboardOptions();

// Sets one option by name (case-insensitive) from a UCI value: a check is on
// exactly for "true", a spin takes a whole number within its range.
OptionResult applyOption(const char* name, const char* value);

// The same from an xboard value, where a check is "1" or "0".
OptionResult applyXboardOption(const char* name, const char* value);

// A number brought within the range of a spin option.
int32_t clampToSpinRange(const char* name, long value);

// Direct setters used by start-up; each marks the option changed.
void setOptionSpin(const char* name, int32_t value);
void setOptionCheck(const char* name, bool value);
void setOptionString(const char* name, const char* value);
// Whether a string option can hold the value: under 256 characters, no '"'.
bool fitsStringOption(const char* value);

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
