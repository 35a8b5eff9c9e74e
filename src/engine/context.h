#pragma once

#include "engine/book.h"
#include "engine/time_control.h"
#include "search/pool.h"
#include "search/worker.h"

// EngineContext: the engine thread's one record. Created value-initialized
// at start-up (zero-filled but for its member initialisers), never freed.
// Who owns and who reads each part is written in ARCHITECTURE.md.
//
//   limits           the limits of the next or running search (go, sd, sn, searchmoves, mate)
//   timeControl      the time control and the clocks (level, st, movetime, untimed, time, otim, newclocks,
//                    the clocks of a go)
//   settings         what the search is for and the options and forms it obeys
//   stop             the stop flags every worker of the search reads
//   main             the main worker's own record: its clock, stop rule, reports, lines
//   worker           the main searching worker; its position is the game's
//   pool             the helper workers that search beside it ("Threads")
//   ponderMoveText   opponent move assumed while pondering ("" = none)
//   ponderEnabled    ponder on the expected reply after a move
//   priority         the process priority: as started, to be lowered at the next think (-p), or lowered
//   resign           the engine may resign a lost game
//   drawOffered      the opponent offered a draw since the last move
//   inputEnded       the GUI's input has ended: answer the search in progress, then stop
//   analysisEnded    the last analysis ended by itself (xboard's "." answers from its
//                    last iteration until the next search or abort)
//   analysisTime     ms that analysis ran
//   positionValid    the last set-up was a legal position; while it is not, moves are
//                    refused, and under xboard searches too (UCI searches the position kept)
//   setupTrial       the position a set-up is tried on before it replaces the game's
//   book             the open book and the random numbers of its move choice
enum class Priority : uint8_t { kNormal, kToLower, kLowered };

struct EngineContext {
    SearchLimits limits;
    TimeControl timeControl;
    SearchSettings settings;
    StopFlags stop;
    MainSearch main;
    SearchWorker worker;
    WorkerPool pool;
    char ponderMoveText[22];
    bool ponderEnabled;
    Priority priority;
    bool resign;
    bool drawOffered;
    bool inputEnded;
    bool analysisEnded;
    int64_t analysisTime;
    bool positionValid = true;
    Position setupTrial;
    Book book;
};

// Points the worker and its main record at the context's records and the
// search's hooks at the engine's mailbox; once, after the context is created.
void connectEngine(EngineContext& ctx);
