#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/egbb.h"

// The search's named numbers, one line each. Scores are centipawns from the
// side to move's view; the side that is mated at ply p (the root is ply 1)
// scores p - kMateBase.

// Score bounds.
constexpr int32_t kInfinity = 40000;                 // beyond every score: the open window's edges
constexpr int32_t kMateBase = 32768;                 // mated at ply p scores p - kMateBase
constexpr int32_t kMatedBound = kMateBase - 1;       // ply - kMatedBound: the worst score a node at ply can get
constexpr int32_t kMateThreshold = 32000;            // scores beyond it (either sign) are mates
// Scores beyond it (either sign) count plies, mates and the endgame tables' wins and losses alike.
constexpr int32_t kPlyCountThreshold = kEgbbWinScore - kEgbbLongestWin - kMaxPly;
constexpr int32_t kMateInOne = kMateBase - 2;        // the side to move mates at once
constexpr int32_t kMatedAtRoot = 1 - kMateBase;      // the side to move is checkmated
constexpr int32_t kThreatSignal = -40000;            // a reduced parent must search its move again

// Killers.
constexpr int kRootPly = 1;                          // ply of the root's record
constexpr int kKillerClearAhead = 4;                 // a node clears the killers this many plies below it

// Null move.
constexpr int kNullReduction = 4;                    // plies the null move's search is shallower
constexpr int kNullVerifyDepth = 4;                  // up to this depth a null-move cut needs no verification
constexpr int kNullVerifyReduction = 5;              // plies the verification search is shallower
constexpr int kThreatDepth = 4;                      // up to this depth a null-move threat may signal the parent

// Pruning and reductions.
constexpr int32_t kFutilityMargin[3] = {100, 300, 300};  // by depth 0, 1, 2 of a zero-window node
constexpr int32_t kFutilityMarginDeep = 600;         // zero-window nodes deeper than 2 plies
constexpr int32_t kHistoryPruneLimit = 700;          // cut rate (x1024, scaled by depth + 1) below which a quiet move is pruned
constexpr int kHistoryPruneDepth = 4;                // deepest node that prunes by history
constexpr int kLateMoves = 3;                        // moves searched in full before reductions and history pruning
constexpr int32_t kIidMargin = 100;                  // zero-window deepening: window lowered by this much
constexpr int32_t kRecaptureLimit = -199;            // exchange balance from which a recapture is extended
constexpr int32_t kEvasionGainLimit = 200;           // a check evasion that wins more than this is searched a ply shallower
constexpr int32_t kHistoryLimit = 0x100000;          // a history counter reaching it halves them all
constexpr int kExtensionHorizon = 49;                // extensions stop this many plies past the iteration's depth

// Material limits (non-pawn material of the record's sides).
constexpr int32_t kEndgameMaterial = 975;            // both sides together at most this: pawn moves are not reduced
constexpr int32_t kPieceMaterial = 500;              // quiescence prunes and checks only with at least this much

// Quiescence.
constexpr int32_t kQuiesceFutilityMargin = 150;      // stand-pat margin of a capture's futility test
constexpr int32_t kQueenPromotionBonus = 875;        // futility gain of a queen promotion
constexpr int32_t kUnderPromotionBonus = 224;        // futility gain of an under-promotion
constexpr int32_t kThreatMargin = 24;                // stand-pat loss that starts the null-move threat probe
constexpr int kStandPatPly = 125;                    // deeper nodes return the static score

// Polling and iterations.
constexpr uint64_t kPollInterval = 10000;            // nodes between two looks at the GUI's commands
constexpr uint64_t kClockCheckInterval = 1024;      // nodes between two looks at the hard deadline, so that a slow build stops on time
constexpr uint64_t kFirstPoll = 2000;                // nodes before the first look at the mailbox
constexpr int kMaxIterations = 64;                   // deepest iteration
constexpr int32_t kStatsDelay = 1000;                // ms a search runs before a new best root move brings the statistics lines
constexpr int32_t kLongMate = 32267;                 // a mate score repeated beyond this ends a playing search

// The stop rule.
constexpr int32_t kScoreDropLimit = 30;              // a drop of the best score by this much keeps the search going
constexpr int32_t kScoreDropEarly = 15;              // a drop this large does so while less than half the soft time is used
