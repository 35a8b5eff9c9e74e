#pragma once

#include <cstdint>

#include "board/position.h"

// Bound kinds of an evaluation (EvalPly::kind, RecognizerResult::kind).
constexpr int32_t kEvalPlain = 0;
constexpr int32_t kEvalLowerBound = 1;
constexpr int32_t kEvalUpperBound = 2;
constexpr int32_t kEvalExact = 3;
constexpr int32_t kEvalRecognised = 4;  // usable as an evaluation only

// The scale factor that leaves an advantage as it is (scales are in 256ths).
constexpr int32_t kFullScale = 256;

// RecognizerResult: what a recognizer found.
//
//   kind     bound kind as above (starts 0)
//   score    score from the side to move's view (starts 0)
//   certain  1 when the verdict holds whether or not the position is quiet (starts 0)
//   scale    [colour]: scale factor of that colour's advantage (start kFullScale)
struct RecognizerResult {
    int32_t kind = 0;
    int32_t score = 0;
    int32_t certain = 0;
    int32_t scale[2] = {kFullScale, kFullScale};
};

// A recognizer returns true when it settled the position; when it returns
// false only the scale fields it lowered count.
struct EvalWorker;
using Recognizer = bool (*)(EvalWorker& eval, const Position& pos, const PlyRecord& record, RecognizerResult& result);

// recognizerTable[black signature][white signature]; bit w of
// recognizerMask[b] is set exactly where an entry exists. Start-up tables,
// shared by every worker.
extern Recognizer recognizerTable[32][32];
extern uint32_t recognizerMask[32];

// Clears both tables and enters the 28 recognizers.
void initRecognizers();

// True when the side to move is not in check and neither colour has a capture.
bool isQuiet(const Position& pos, const PlyRecord& record);

// A piece attacking an enemy man, a king capture onto an unguarded square, a
// pawn capture or a pawn push onto the last rank.
bool hasCapture(const Position& pos, int colour);
