#include "search/search.h"

#include <cstring>

KillerTable killerTable;
HistoryTable historyTable;
CounterMoveTable counterMoves;
SearchStats searchStats;

void resetSearchTables() {
    std::memset(&searchStats, 0, sizeof searchStats);
    std::memset(&killerTable, 0, sizeof killerTable);
    std::memset(&counterMoves, 0, sizeof counterMoves);
    for (int i = 0; i < kHistorySize; i++) {
        historyTable.history[i] = 0;
        historyTable.tried[i] = 1;
        historyTable.cut[i] = 1;
    }
}

void pickNextMove(MoveEntry* next, MoveEntry* end) {
    MoveEntry* best = next;
    for (MoveEntry* entry = next + 1; entry < end; entry++)
        if (uint32_t(entry->score) > uint32_t(best->score)) best = entry;
    MoveEntry chosen = *best;
    *best = *next;
    *next = chosen;
}
