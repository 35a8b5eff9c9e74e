/*
 * Gives the search tests one engine that is built on first use and shared by all tests of the
 * program, then reset for each position. A test calls setUpEngine first, changes settings
 * afterwards, and looks up moves by their coordinate text. Because the context is shared, whatever
 * setUpEngine does not reset, such as the output form, carries over into the next test. The
 * remaining helpers split captured output into lines and search them.
 */
#pragma once

// Shared set-up of the search tests: one engine context with every table
// built as at start-up, FEN set-up, move lookup and output capture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/options.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "engine/commands.h"
#include "engine/context.h"
#include "engine/mailbox.h"
#include "engine/startup.h"
#include "eval/endgame.h"
#include "eval/evalcache.h"
#include "eval/pawns.h"
#include "eval/recognizers.h"
#include "eval/tables.h"
#include "protocol/frontend.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/timeman.h"
#include "search/tt.h"

inline EngineContext& engine() {
    // The lambda runs once, on the first call, and the context is kept until the program ends.
    // Changing the book option takes two steps: the value is set, then takeOptionChange makes the
    // engine act on it.
    static EngineContext* ctx = [] {
        buildOptions();
        EngineContext* c = buildEngine(2 << 20);
        startClock();
        mailboxInit(engineCommands);
        setOptionCheck(Option::kOwnBook, false);
        takeOptionChange(Option::kOwnBook);
        c->settings.mode = kIdle;
        return c;
    }();
    return *ctx;
}

// A fresh search state on the position: idle, no limits, xboard output, tables cleared.
inline EngineContext& setUpEngine(const char* fen) {
    EngineContext& ctx = engine();
    setBoard(ctx.worker.pos, fen);
    ctx.settings.mode = kIdle;
    ctx.stop.stopRequest = ctx.stop.timeUp = false;
    ctx.limits.depthLimit = 0;
    ctx.limits.nodeLimit = 0;
    ctx.limits.mateLimit = 0;
    ctx.limits.searchMoveCount = 0;
    ctx.settings.moveOverhead = 0;
    ctx.settings.showThinking = false;
    ctx.ponderEnabled = false;
    ctx.drawOffered = false;
    ctx.resign = true;
    ctx.worker.ttStoreEnabled = true;
    ctx.worker.iterDepth = 1;
    ctx.worker.nodeCount = 0;
    // Far above the node counts these tests reach from the zero set just before.
    ctx.worker.nextPoll = 1u << 30;
    guiLink.protocol = kXboard2;
    resetSearchTables(ctx.worker);
    // The table is allocated only once, but cleared on every set-up, so that no result of an
    // earlier test can shorten or change a search.
    if (ttEntryCount() == 0) ttAllocateMegabytes(8);
    ttClear();
    return ctx;
}

// The legal move of the record with this coordinate text (0 if none).
inline Move findMove(EngineContext& ctx, PlyRecord* record, const char* text) {
    // This overwrites the record's move list, and the board must stand at the position of that
    // record.
    MoveEntry* end = genAllMoves(ctx.worker.pos, record);
    char buffer[8];
    for (MoveEntry* e = record->listStart; e < end; e++)
        if (std::string(moveToText(e->move, buffer)) == text) return e->move;
    return 0;
}

// The ordering word scoreMoves gave the move with this text.
inline uint32_t wordOf(const PlyRecord* record, const char* text) {
    char buffer[8];
    // The list ends where the next record's list starts, so the moves of this record must have
    // been generated before the call.
    for (const MoveEntry* e = record->listStart; e < record[1].listStart; e++)
        if (std::string(moveToText(e->move, buffer)) == text) return uint32_t(e->score);
    // Marks the test as failed but lets it run on, so the caller still needs a value.
    ADD_FAILURE() << "no move " << text;
    return 0;
}

inline std::vector<std::string> outputLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line break is kept. A final line break adds no empty line, while
        // empty lines in between stay: "a\n\nb\n" gives "a", "" and "b".
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Compares whole lines, so "move a1a8" is not found in "bestmove a1a8".
inline bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}
