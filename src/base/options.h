#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Room for a string option's value and its end: longer values are refused.
constexpr size_t kOptionTextSize = 256;

// The engine's options, each declared once by its row in options.cpp, in
// this order, which is the order the uci reply and xboard's features list
// them in. kCount only counts them.
enum class Option : uint8_t {
    kHash,
    kPonder,
    kOwnBook,
    kShowCurrLine,
    kShowRefutations,
    kLimitStrength,
    kElo,
    kAnalyseMode,
    kBookName,
    kEgbbDir,
    kUseBitbases,
    kMoveOverhead,
    kThreads,
    kMultiPv,
    kChess960,
    kSyzygyPath,
    kSyzygyProbeDepth,
    kSyzygy50MoveRule,
    kSyzygyProbeLimit,
    kCount,
};

enum class OptionType : uint8_t { kSpin, kString, kCheck };

// What a string option names, for GUIs that offer a file or folder chooser.
enum class StringKind : uint8_t { kText, kFile, kFolder };

// What a change of an option does. A search in progress goes on as it was:
// the engine thread carries out its part at the start of the next think,
// once however many options of one effect changed.
enum class OptionEffect : uint8_t {
    kNone,           // nothing to carry out: a think reads the value, or nothing does
    kHashSize,       // the transposition table is allocated anew; at once when the engine is idle
    kSearchThreads,  // helper threads are started or joined
    kBookFile,       // the book file is opened
    kBitbases,       // the endgame bitbases are loaded again
    kLineCount,      // under xboard a running analysis starts again, to show the new number of lines
    kCastlingRules,  // set-ups read the new castling rules; the one in force is set up again once idle
    kSyzygyTables,   // the Syzygy tables are loaded again; at once when the engine is idle
};

// UciOption: the declaration of one option.
//   id                          its name in the code, the row's place in the list
//   name                        as listed, compared case-insensitively
//   type                        spin, string or check
//   spinDefault/Min/Max         initial value and accepted range of a spin
//   checkDefault                initial value of a check
//   textDefault, kind           initial value of a string and what it names
//   effect                      what a change does
//   uciOnly                     left out of xboard's settings dialog
//   changedAtStart              waits to be applied before anything sets it, so that the first think
//                               opens what it names
struct UciOption {
    Option id;
    const char* name;
    OptionType type;
    int32_t spinDefault = 0;
    int32_t spinMin = 0;
    int32_t spinMax = 0;
    bool checkDefault = false;
    const char* textDefault = "";
    StringKind kind = StringKind::kText;
    OptionEffect effect = OptionEffect::kNone;
    bool uciOnly = false;
    bool changedAtStart = false;
};

// What became of a value given to an option: set, refused (the option keeps
// its value; a line says why) or no option of that name.
enum class OptionResult { kSet, kRefused, kUnknown };

// The range of "UCI_Elo": the weakest level offered, and the engine at full
// strength on one thread as bench/levels measures it against stockfish's levels.
constexpr int32_t kWeakestElo = 1000;
constexpr int32_t kStrongestElo = 2120;

// Men of the largest Syzygy tables there are: the top of "SyzygyProbeLimit".
constexpr int32_t kMostSyzygyMen = 7;

// The book file used unless the command line or "BookName" names another.
constexpr const char* kDefaultBookFile = "test.pbk";

// The option of that name (case-insensitive), if there is one.
std::optional<Option> findOption(const char* name);

// What a change of the option does.
OptionEffect optionEffect(Option option);

// Gives every option its initial value again.
void buildOptions();

// Writes the "option name ..." lines of the uci reply.
void printOptions();

// Writes a "feature option=..." line for each option xboard's settings
// dialog can show: all but those meant for UCI GUIs only.
void printXboardOptions();

// Sets one option by name from a UCI value: a check is on exactly for
// "true", a spin takes a whole number within its range. White space around
// the value only separates it from the line.
OptionResult applyOption(const char* name, const char* value);

// The same from an xboard value, where a check is "1" or "0".
OptionResult applyXboardOption(const char* name, const char* value);

// Whether a number lies within the range of a spin option.
bool fitsSpinRange(Option option, long value);

// A number brought within the range of a spin option.
int32_t clampToSpinRange(Option option, long value);

// Direct setters used by start-up; each marks the option changed.
void setOptionSpin(Option option, int32_t value);
void setOptionCheck(Option option, bool value);
void setOptionString(Option option, const char* value);
// Whether a string option can hold the value: under 256 characters, no '"'.
bool fitsStringOption(const char* value);

// Current values, read under the options lock.
bool optionCheck(Option option);
int32_t optionSpin(Option option);
void optionString(Option option, char* buffer, size_t size);

// Whether an option waits to be applied, clearing the flag.
bool takeOptionChange(Option option);

// The effects of the options that wait to be applied, clearing every flag.
struct EffectSet {
    uint32_t bits = 0;
    bool has(OptionEffect effect) const { return bits >> static_cast<int>(effect) & 1; }
};
EffectSet takeChangedEffects();

// Asks for the transposition and pawn hash tables to be cleared; the engine
// thread clears them at the start of its next think, never during a search.
void requestHashClear();
bool takeHashClearRequest();
