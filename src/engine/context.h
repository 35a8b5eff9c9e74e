#pragma once

#include <cstdint>

#include "board/position.h"

// EngineContext: the engine thread's one record. Created zero-filled at
// start-up, never freed; only the engine thread touches it.
//
//   pos                   board, ply stack, move stack and game record
//   ponderMoveText        opponent move assumed while pondering ("" = none)
//   nodeCount             nodes of the running search
//   rootMoveCount         legal root moves; currentMoveNumber is 1-based
//   currentMoveSan        SAN of the root move being searched
//   iterDepth             depth of the running iteration
//   clockOwn, clockOpp    clocks (ms) passed with the last think
//   searchStart           ms since start-up when the search began
//   softDeadline, hardDeadline  the two time limits of the search
//   canStop               the time check may end the search now
//   clockMode, movesPerControl, baseTime, incrementTime  time control in force
//   depthLimit            0 = no limit; nodeLimit likewise
//   engineState           0 thinking, 1 analysing (and perft), 2 pondering, 3 idle
//   stopRequest           the running search must unwind now
//   timeUp                the clock or node limit ended the search
//   postEnabled, ponderEnabled, lowPriority, uciMode, resign, drawOffered  flags
//
// Search working fields: nextPoll (node count of the next mailbox poll),
// currentMoveText (coordinate text of the root move being searched), selDepth,
// scoreDropped/stopPrev/rootChanged (stop-rule inputs), lastScore/lastBound
// (last reported variation; bound 0 exact, 1 fail high, 2 fail low), refScore,
// prevBestMove, tbhits, ttStoreEnabled.
struct EngineContext {
    Position pos;

    char ponderMoveText[22];
    uint64_t nodeCount;
    int32_t rootMoveCount;
    int32_t currentMoveNumber;
    char currentMoveSan[16];
    int32_t iterDepth;
    int32_t clockOwn;
    int32_t clockOpp;
    int32_t searchStart;
    int32_t softDeadline;
    int32_t hardDeadline;
    bool canStop;
    int32_t clockMode;
    int32_t movesPerControl;
    int32_t baseTime;
    int32_t incrementTime;
    int32_t depthLimit;
    uint64_t nodeLimit;
    int32_t engineState;
    bool stopRequest;
    bool timeUp;
    bool postEnabled;
    bool ponderEnabled;
    bool lowPriority;
    bool uciMode;
    bool resign;
    bool drawOffered;

    uint64_t nextPoll;
    char currentMoveText[16];
    int32_t selDepth;
    bool scoreDropped;
    bool stopPrev;
    bool rootChanged;
    int32_t lastScore;
    int32_t lastBound;
    int32_t refScore;
    Move prevBestMove;
    int32_t tbhits;
    bool ttStoreEnabled;
};

enum EngineState : int32_t { kThinking = 0, kAnalysing = 1, kPondering = 2, kIdle = 3 };
