#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/tuning.h"

struct SearchWorker;

// Bound of a reported variation's score.
enum ReportBound : int32_t { kReportExact = 0, kReportFailHigh = 1, kReportFailLow = 2 };

// Reports the root variation: score-drop rule, table hints for its
// full-width part, then the thinking or info line.
void reportPV(SearchWorker& worker, int depth, int32_t score, ReportBound bound);

// Reports the root variation as line `multiPv` (1 = the best) of a search
// with several lines; only the best line feeds the score-drop rule.
void reportLine(SearchWorker& worker, int depth, int32_t score, int multiPv);

// The thinking or info line of the root variation as it stands, without
// the bookkeeping of a new best line: for a line chosen after the search.
void sendRootLine(SearchWorker& worker, int depth, int32_t score, ReportBound bound, int multiPv);

// The form of the search's lines, as the GUI's protocol wants them:
// xboard's thinking lines or UCI's info lines.
enum class ReportForm : uint8_t { kThinkingLines, kUciInfo };

// One thinking line (xboard) or "info depth" line (UCI); a UCI line of a
// search with several lines names its rank ("multipv N") when `multiPv` > 0.
void sendSearchLine(ReportForm form, int depth, int selDepth, int32_t score, int64_t elapsedMs, uint64_t nodes, ReportBound bound,
                    const char* variation, int multiPv = 0);

// UCI only: time, nodes, speed, table use; at most once a second unless forced.
void sendInfoLine(SearchWorker& worker, bool force);

// UCI only: the root move being searched, once the search is 1.5 s old.
void sendCurrMove(SearchWorker& worker);

// UCI only, with "UCI_ShowCurrLine": the moves from the root to the record.
void sendCurrLine(SearchWorker& worker, const PlyRecord* record);

// UCI only: the depth of the iteration starting.
void sendDepth(SearchWorker& worker);

// The two statistics lines written after a new best root move.
void sendSearchStats(const SearchWorker& worker);

// The statistics line written at the end of every think.
void sendFinalStats(const SearchWorker& worker);

// UCI mate scores and the move count "score mate" reports for them.
inline bool isUciMateScore(int32_t score) { return score >= kMateThreshold || score <= -kMateThreshold; }
inline int32_t uciMateMoves(int32_t score) { return score > 0 ? (kMateBase - score) / 2 : (-kMatedBound - score) / 2; }
