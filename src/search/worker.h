#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/syzygy.h"
#include "search/report.h"
#include "search/strength.h"
#include "search/tt.h"

struct WorkerPool;

// The records of a search. A search is run by one or more workers: each has
// a SearchWorker of its own and searches the same root. The engine layer
// creates every record and hands them down by reference; who owns each, and
// who reads it, is written once, in ARCHITECTURE.md ("Who owns each table").

// What a search is for: a move on the clock, an analysis (perft counts as
// one), pondering on the opponent's time; kIdle while none runs.
enum SearchMode : int32_t { kThinking = 0, kAnalysing = 1, kPondering = 2, kIdle = 3 };

// SearchSettings: what the engine layer tells the main worker about the
// search it runs. Its command handlers set `mode` when a search starts or
// ends and at a ponder hit, and `showThinking` (xboard's post and nopost)
// at any time, also while the search polls; the rest they fill at the start
// of every think from the options and the GUI's protocol.
//   mode           what the search is for
//   showThinking   xboard: send thinking lines
//   form           the form of its lines
//   showCurrLine   UCI: send "info currline" lines ("UCI_ShowCurrLine")
//   moveOverhead   ms kept off every clock deadline for the way of the move to the GUI ("Move Overhead")
//   multiPv        root lines searched with full windows and reported ("MultiPV"; 0 or 1: one)
//   strength       the playing level ("UCI_LimitStrength", "UCI_Elo") and where it applies
//   syzygy         how the Syzygy tables are probed
struct SyzygySettings {
    int32_t probeDepth;  // least remaining depth of a probed node ("SyzygyProbeDepth")
    bool rule50;         // a cursed win and a blessed loss count as draws ("Syzygy50MoveRule")
    int32_t probeLimit;  // most men a probed position may have ("SyzygyProbeLimit")
};

struct SearchSettings {
    SearchMode mode = kIdle;
    bool showThinking;
    ReportForm form;
    bool showCurrLine;
    int32_t moveOverhead;
    int32_t multiPv;
    StrengthSettings strength;
    SyzygySettings syzygy;
};

// Room for every legal move of a chess position (at most 218).
constexpr int kMaxRootMoves = 256;

// SearchHooks: the way back up to the engine layer. `poll` dispatches a GUI
// command waiting for the engine thread, if any (it may stop the search or
// change its limits); `owner` is handed back to it.
struct SearchHooks {
    void (*poll)(void* owner);
    void* owner;
};

// SearchLimits: the limits of one search, set by the engine layer before it
// starts (a command the poll dispatches may change them while it runs); the
// clock reaches the search only as its deadlines.
//   depthLimit            0 = no limit; nodeLimit likewise
//   mateLimit             UCI "go mate": a proven mate in this many moves or fewer ends the search (0 = none)
//   searchMoves, searchMoveCount  UCI "go searchmoves": the only root moves to search, moves of
//                         the position the search starts from (none = all)
struct SearchLimits {
    int32_t depthLimit;
    uint64_t nodeLimit;
    int32_t mateLimit;
    Move searchMoves[kMaxRootMoves];
    int32_t searchMoveCount;
};

// StopFlags: one set for all the workers of a search.
//   stopRequest   the running search must unwind now (the engine layer)
//   timeUp        the clock or node limit ended the search (the main worker)
//   helpersStop   the main worker is done: the helpers unwind
struct StopFlags {
    std::atomic<bool> stopRequest;
    std::atomic<bool> timeUp;
    std::atomic<bool> helpersStop;
};

// Deadlines: the clock of the running search, set by the engine layer's
// allocateTime from its time control.
//   searchStart           ms since start-up when the search began
//   softDeadline, hardDeadline  the two time limits of the search
//   runToDeadline         a movetime: no completed iteration ends the search before its deadline
struct Deadlines {
    int64_t searchStart;
    int64_t softDeadline;
    int64_t hardDeadline;
    bool runToDeadline;
};

// StopRule: when the main worker may end a playing search early.
//   canStop               the time check may end the search now
//   scoreDropped, stopPrev, rootChanged   inputs of the stop rule
//   refScore, prevBestMove   reference score and first move of the score-drop rule
struct StopRule {
    bool canStop;
    bool scoreDropped;
    bool stopPrev;
    bool rootChanged;
    int32_t refScore;
    Move prevBestMove;
};

// ReportTimers: earliest times of the next UCI info and current line; never reset.
struct ReportTimers {
    int64_t nextInfoTime;
    int64_t nextCurrLineTime;
};

// CurrentMove: the root move being searched; `number` is 1-based.
struct CurrentMove {
    int32_t number;
    char san[16];
    char text[kMoveTextSize];
};

// Counters and replies are indexed by 16 * destination + move kind.
constexpr int kHistorySize = 1024;
constexpr int historyIndex(Move m) { return 16 * moveTo(m) + moveKind(m); }

// KillerTable: by ply (index = ply, room for ply + 4 beyond the stack), two
// killer moves and two mate-killer moves, newest first.
struct KillerTable {
    Move killers[kMaxPly + 8][2];
    Move mateKillers[kMaxPly + 8][2];
};

// HistoryTable: by history index, the history counter (raised by ply * ply
// for a best quiet move, halved when it reaches the history limit), how often
// a quiet move was tried in a cut node (starts at 1) and how often it cut
// (starts at 1).
struct HistoryTable {
    uint32_t history[kHistorySize];
    uint32_t tried[kHistorySize];
    uint32_t cut[kHistorySize];
};

// CounterMoveTable: by the history index of the previous move, the two last
// quiet best replies to it, newest first.
struct CounterMoveTable {
    Move reply[kHistorySize][2];
};

// Quiet moves searched by the node of each ply, for the history counters.
// Searches that re-enter a ply (internal deepening, verification) finish
// before that ply's own move loop begins, so one list per ply suffices.
constexpr int kMaxTried = 256;
using TriedMoves = Move[kMaxPly][kMaxTried];

// SearchStats: diagnostic counters of one search pass, printed by the
// statistics lines. Search counters:
//   hashCuts        zero-window table cut-offs
//   firstMoveCuts, firstFiveCuts   b_cut nodes cut by the first move / one of the first five
//   reductions, historyPrunes, reSearchesAfterReduction
//   futilityPrunes, quiesceFutilityPrunes, repetitions, killerMarks
//   pvReSearches    zero-window result above alpha, searched again with the open window
//   quiesceNodes, pvFirstMoves, pvLaterMoves, allNodes, zeroWindowMoves
//   alphaCuts, betaCuts, iid, iidWide, nullTries, nullCuts, nullVerifications
//   checkExtensions, cutHash, cutKiller, cutCapture, cutBadCapture, cutQuiet
//   threatProbes    quiescence null-move threat probes
//   historyHalvings
//   ttHits, ttNewEntries   table probes that matched; stores into an entry of another age
// The evaluation keeps its own counters (EvalStats), reset with these.
struct SearchStats {
    uint32_t hashCuts;
    uint32_t firstMoveCuts;
    uint32_t firstFiveCuts;
    uint32_t reductions;
    uint32_t historyPrunes;
    uint32_t reSearchesAfterReduction;
    uint32_t futilityPrunes;
    uint32_t quiesceFutilityPrunes;
    uint32_t repetitions;
    uint32_t killerMarks;
    uint32_t pvReSearches;
    uint32_t quiesceNodes;
    uint32_t pvFirstMoves;
    uint32_t pvLaterMoves;
    uint32_t allNodes;
    uint32_t zeroWindowMoves;
    uint32_t alphaCuts;
    uint32_t betaCuts;
    uint32_t iid;
    uint32_t iidWide;
    uint32_t nullTries;
    uint32_t nullCuts;
    uint32_t nullVerifications;
    uint32_t checkExtensions;
    uint32_t cutHash;
    uint32_t cutKiller;
    uint32_t cutCapture;
    uint32_t cutBadCapture;
    uint32_t cutQuiet;
    uint32_t threatProbes;
    uint32_t historyHalvings;
    uint32_t ttHits;
    uint32_t ttNewEntries;
};

// TablebaseSearch: the Syzygy tables in one search, set by the main worker
// before the first iteration and copied to each helper.
//   probeMen        most men of a position probed in the search (0: no probes)
//   probeDepth, rule50   as the settings say
//   rootRanked      the tables hold the root: only its best-ranked moves are searched
//   rootWdl         the verdict of the root's searched moves, shown as its score unless the search finds a mate
//   ranking         the root moves as the tables rank them
struct TablebaseSearch {
    int32_t probeMen;
    int32_t probeDepth;
    bool rule50;
    bool rootRanked;
    TableWdl rootWdl;
    SyzygyRanking ranking;
};

// RootMove: one move of the root that the search plays.
//   score   score in the running iteration (0 once an iteration completes)
//   bonus   10 for the previous variation's first move, 1 for the table
//           move, else 0; cleared once the move has been searched
//   nodes   nodes the move took the last time it was searched
//   scored  the move became best inside the window this iteration
//   move, order   the move and its ordering word
struct RootMove {
    int32_t score;
    int32_t bonus;
    uint64_t nodes;
    bool scored;
    Move move;
    uint32_t order;
};

// RootMoveList: the root moves of the running search, built in iteration 1:
// every legal move, or those of them that "go searchmoves" names.
struct RootMoveList {
    RootMove moves[kMaxRootMoves];
    int count;
};

// Most root lines one iteration searches ("MultiPV").
constexpr int kMaxMultiPv = 64;

// The previous search's variation by ply (entry 0 unused).
constexpr int kPrevPvSize = 130;

// SearchPly: what the search keeps for one ply of its line; plies[n] of a
// SearchWorker goes with record n of its position's ply stack.
//   depth            remaining depth, written by the parent before it calls the node
//   currentMove      the move made from this ply (0 = null move); the best
//                    move when the node returns
//   threatMove       kNoThreat until a null move was searched here, then the
//                    best reply to it (0 if none)
//   threatVictim     piece code on the threat move's destination, 0 if none
//   inVerification   no null move at this ply: set after a null move and
//                    during the node's own verification search
//   childReduced     the current move is searched with a late-move reduction
//   topWord          the largest ordering word of the ply's move list, from
//                    its scoring to its first pick (move ordering's)
//   pvLength, pv     principal variation from this ply (quiescence entries
//                    carry the score word kQuiesceMark) and its length
// Each starts a cache line, so the fields before the variation never straddle two.
struct alignas(64) SearchPly {
    int32_t depth;
    Move currentMove;
    Move threatMove;
    uint8_t threatVictim;
    uint8_t inVerification;
    uint8_t childReduced;
    uint32_t topWord;
    int32_t pvLength;
    MoveEntry pv[kMaxPly];
};

// MainSearch: what only the main worker keeps. Created zero-filled by the
// engine layer, which points it at its own records once.
//   settings              the engine layer's record, read only
//   hooks                 the way up to the engine layer
//   deadlines, stopRule, timers, current   as above
//   lastScore, lastBound  score and bound of the last reported variation
//   lines                 the best root lines of the running iteration, best first
//   strength              the node budget and the move choice of a limited search
struct MainSearch {
    const SearchSettings* settings;
    SearchHooks hooks;
    Deadlines deadlines;
    StopRule stopRule;
    ReportTimers timers;
    CurrentMove current;
    int32_t lastScore;
    ReportBound lastBound;
    RootLine lines[kMaxMultiPv];
    StrengthWork strength;
};

// SearchWorker: everything one searching worker writes. Created zero-filled
// by the engine layer.
//
//   pos                   board, ply stack, move stack and game record; the
//                         main worker's position is the game's own
//   plies                 the search's own state of each ply of the stack
//   limits, stop, pool    the search's limits, its stop flags and the helper workers (no pool: no helpers)
//   main                  the main worker's own record; null in the helpers
//   helperIndex           0 for the main worker, 1.. for the helpers
//   eval                  the evaluation's scratch, counters, cache and pawn hash
//   nodeCount             nodes of the running search
//   nextPoll              node count of the next look at the clock or the GUI's commands
//   nextCommandPoll       node count of the next look at the GUI's commands
//   iterDepth, selDepth   depth of the running iteration, deepest ply reached
//   ttStoreEnabled        stores keep their depth (off: move hints only)
//   killers, history, counterMoves, triedMoves   move-ordering knowledge
//   rootMoves             the root move list of the running search
//   prevPV                the previous search's variation; survives between searches
//   stats                 counters of the running pass
//   ttCopies              the entries the table probes handed out, by ply
//   tables                the Syzygy tables in this search
//   tableHits             Syzygy probes that found the position in the running search
struct SearchWorker {
    Position pos;
    SearchPly plies[kMaxPly];
    const SearchLimits* limits;
    StopFlags* stop;
    WorkerPool* pool;
    MainSearch* main;
    int32_t helperIndex;
    EvalWorker eval;

    uint64_t nodeCount;
    uint64_t nextPoll;
    uint64_t nextCommandPoll;
    int32_t iterDepth;
    int32_t selDepth;
    bool ttStoreEnabled;

    KillerTable killers;
    HistoryTable history;
    CounterMoveTable counterMoves;
    TriedMoves triedMoves;
    RootMoveList rootMoves;
    MoveEntry prevPV[kPrevPvSize];
    SearchStats stats;
    TTEntry ttCopies[kMaxPly + 1];
    TablebaseSearch tables;
    int32_t tableHits;
};
