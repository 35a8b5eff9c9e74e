// Thinking and info lines, moves and results in each protocol.

#include <gtest/gtest.h>

#include "engine/answer.h"
#include "search/quiesce.h"
#include "search/report.h"
#include "search_helpers.h"

namespace {

// Prints one search line with fixed inputs (depth 7, selective depth 12, 1234 ms, 56789 nodes, a
// two-move variation), so that the tests below vary only form, score and bound. The printed text
// is the only thing checked, which is why stdout is captured around the call. The optional line
// number at the end of the parameter list is left at its default.
std::string searchLine(ReportForm form, int32_t score, ReportBound bound) {
    testing::internal::CaptureStdout();
    sendSearchLine(form, 7, 12, score, 1234, 56789, bound, "e2e4 e7e5");
    return testing::internal::GetCapturedStdout();
}

// The thinking line gives time in hundredths of a second, cut down and not rounded up: 1234 ms
// prints as 123. The selective depth of 12 has no place in this form. A failed bound leaves the
// line as it is and adds a second line, "++" or "--".
TEST(SearchLine, XboardThinkingLines) {
    EXPECT_EQ(searchLine(ReportForm::kThinkingLines, 25, kReportExact), "7 25 123 56789 e2e4 e7e5\n");
    EXPECT_EQ(searchLine(ReportForm::kThinkingLines, 25, kReportFailHigh), "7 25 123 56789 e2e4 e7e5\n++\n");
    EXPECT_EQ(searchLine(ReportForm::kThinkingLines, -40, kReportFailLow), "7 -40 123 56789 e2e4 e7e5\n--\n");
}

// xboard's convention for mates: 100000 + N for a mate in N moves, -100000 - N when mated in N.
TEST(SearchLine, XboardMateScores) {
    // With the side to move mating, N is (32768 - score) / 2: 32764 gives 2 and 32000 gives 384.
    // When it is being mated, N is (32767 + score) / 2: -32763 gives 2 and -32767 gives 0. The
    // rows 31999 and -31999 lie just outside the mate range and print unchanged, as does -40000,
    // which is beyond any mate score.
    struct Row {
        int32_t score;
        int32_t shown;
    } rows[] = {
        {32766, 100001}, {32764, 100002}, {32000, 100384}, {-32765, -100001}, {-32763, -100002},
        {-32767, -100000}, {31999, 31999}, {-31999, -31999}, {-40000, -40000},
    };
    for (const Row& row : rows)
        EXPECT_EQ(searchLine(ReportForm::kThinkingLines, row.score, kReportExact),
                  std::to_string(7) + " " + std::to_string(row.shown) + " 123 56789 e2e4 e7e5\n")
            << row.score;
    // A mate score that is only a bound is still converted, and the "++" line follows it as for an
    // ordinary score.
    EXPECT_EQ(searchLine(ReportForm::kThinkingLines, 32766, kReportFailHigh), "7 100001 123 56789 e2e4 e7e5\n++\n");
}

TEST(SearchLine, UciScores) {
    // The same scores as in the xboard table, but UCI wants the mate distance itself with its
    // sign, and the bound as a word after the score. Each text runs on into "time", so a bound
    // word printed for an exact score would break the match.
    struct Row {
        int32_t score;
        ReportBound bound;
        const char* text;
    } rows[] = {
        {32766, kReportExact, " score mate 1 time "},
        {32764, kReportExact, " score mate 2 time "},
        {-32765, kReportExact, " score mate -1 time "},
        {-32763, kReportExact, " score mate -2 time "},
        {-32767, kReportExact, " score mate 0 time "},
        {32766, kReportFailHigh, " score mate 1 lowerbound time "},
        {-32763, kReportFailLow, " score mate -2 upperbound time "},
        {31999, kReportExact, " score cp 31999 time "},
        {-31999, kReportExact, " score cp -31999 time "},
        {25, kReportFailHigh, " score cp 25 lowerbound time "},
        {25, kReportFailLow, " score cp 25 upperbound time "},
        {-40000, kReportFailLow, " score cp -40000 upperbound time "},  // the search's bound is no mate
        {40000, kReportFailHigh, " score cp 40000 lowerbound time "},
    };
    for (const Row& row : rows) {
        std::string line = searchLine(ReportForm::kUciInfo, row.score, row.bound);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(line.rfind("info depth 7 seldepth 12 ", 0), 0u) << line;
        EXPECT_NE(line.find(row.text), std::string::npos) << row.score << ": " << line;
        // Time is in whole milliseconds here, 1234, where the thinking line has 123.
        EXPECT_NE(line.find("time 1234 nodes 56789 pv e2e4 e7e5\n"), std::string::npos) << line;
        // The bound word is left out for exact scores; a blank printed for it regardless would
        // show up here as two in a row.
        EXPECT_EQ(line.find("  "), std::string::npos) << "one blank between words: " << line;
    }
}

// A line number passed as the last argument appears as "multipv 2" between the selective depth and
// the score.
TEST(SearchLine, UciLineOfASearchWithSeveralLines) {
    testing::internal::CaptureStdout();
    sendSearchLine(ReportForm::kUciInfo, 7, 12, 25, 1234, 56789, kReportExact, "e2e4 e7e5", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info depth 7 seldepth 12 multipv 2 score cp 25 time 1234 nodes 56789 pv e2e4 e7e5\n");
}

// The protocol is not a parameter of sendBestMove but is read from the global guiLink, so this
// helper changes state that outlives the call. The test using it has to put kXboard2 back at its
// end.
std::string bestMove(Protocol protocol, const char* best, const char* ponder) {
    guiLink.protocol = protocol;
    testing::internal::CaptureStdout();
    sendBestMove(best, ponder);
    return testing::internal::GetCapturedStdout();
}

// Only UCI shows the ponder move, and only UCI turns the promotion letter to lower case: "e7e8Q"
// becomes "e7e8q" there but stays as it is under xboard. An empty best move prints nothing at all,
// even when a ponder move is given.
TEST(BestMove, EachProtocolsForm) {
    EXPECT_EQ(bestMove(kXboard2, "e2e4", "e7e5"), "move e2e4\n");
    EXPECT_EQ(bestMove(kUci, "e2e4", "e7e5"), "bestmove e2e4 ponder e7e5\n");
    EXPECT_EQ(bestMove(kUci, "e7e8Q", "b2a1N"), "bestmove e7e8q ponder b2a1n\n");
    EXPECT_EQ(bestMove(kUci, "e7e8q", ""), "bestmove e7e8q\n");
    EXPECT_EQ(bestMove(kXboard2, "e7e8Q", ""), "move e7e8Q\n");
    EXPECT_EQ(bestMove(kXboard1, "e2e4", ""), "move e2e4\n");
    EXPECT_EQ(bestMove(kUci, "", "e7e5"), "");
    EXPECT_EQ(bestMove(kXboard2, "", ""), "");
    guiLink.protocol = kXboard2;
}

// The argument of announceMate is the winner, not the mated side: kWhite gives "1-0". A null
// reason leaves out the braces together with the blank before them.
TEST(Results, MateStalemateAndReasons) {
    testing::internal::CaptureStdout();
    announceMate(kWhite);
    announceMate(kBlack);
    announceStalemate();
    sendResult("1/2-1/2", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1-0 {White mates}\n0-1 {Black mates}\n1/2-1/2 {Stalemate}\n1/2-1/2\n");
}

TEST(InfoLines, OnlyUnderUci) {
    EngineContext& ctx = setUpEngine("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // Placing the start 50 ms in the past gives a known lower limit for the elapsed time and keeps
    // the division by it below away from zero.
    ctx.main.deadlines.searchStart = msClock() - 50;
    ctx.worker.nodeCount = 1000;
    ctx.worker.iterDepth = 3;
    testing::internal::CaptureStdout();
    // Even with true as its second argument, which prints the line without waiting for the
    // interval, nothing may come out while the form is still thinking lines.
    sendInfoLine(ctx.worker, true);
    sendDepth(ctx.worker);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ctx.settings.form = ReportForm::kUciInfo;
    testing::internal::CaptureStdout();
    sendInfoLine(ctx.worker, true);
    sendInfoLine(ctx.worker, false);  // within the second: nothing
    sendDepth(ctx.worker);
    std::string out = testing::internal::GetCapturedStdout();
    // One line from the first sendInfoLine and one from sendDepth; a third would mean the unforced
    // call had printed as well.
    EXPECT_EQ(outputLines(out).size(), 2u) << out;
    int elapsed = -1;
    unsigned long long nps = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "info time %d nodes 1000 nps %llu hashfull 0 tbhits 0\n", &elapsed, &nps), 2)
        << out;
    EXPECT_GE(elapsed, 50);
    // The rate is computed again from the printed time, with the same integer division: 1000 nodes
    // in 50 ms give 20000 per second. Reading the clock again here could give a different elapsed
    // time.
    EXPECT_EQ(nps, 1000ull * 1000 / unsigned(elapsed)) << out;
    EXPECT_NE(out.find("info depth 3\n"), std::string::npos) << out;
    // The form is not among the settings that setUpEngine resets, so a test that changes it has to
    // restore it for those that follow.
    ctx.settings.form = ReportForm::kThinkingLines;
}

TEST(ReportPV, XboardSanAndTableHintsForTheFullWidthPart) {
    EngineContext& ctx = setUpEngine("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    Position& pos = ctx.worker.pos;
    const char* line[3] = {"e2e4", "e7e5", "g1f3"};
    Move moves[3];
    // Each move has to be made before the next is looked up, because findMove generates the moves
    // of the position on the board. Record root + i belongs to the position before move i.
    for (int i = 0; i < 3; i++) {
        moves[i] = findMove(ctx, root + i, line[i]);
        makeMove(pos, root + i, moves[i]);
    }
    // A copy is kept because the moves are taken back before reporting, while the table probe at
    // the end needs this record's contents.
    PlyRecord third = root[2];  // the position before g1f3
    // Moves are undone last to first, each with the record it was made from; reportPV expects the
    // board back at the root.
    for (int i = 2; i >= 0; i--) unmakeMove(pos, root + i, moves[i]);
    genAllMoves(pos, root);
    ctx.worker.plies[0].pvLength = 3;
    ctx.worker.plies[0].pv[0] = {moves[0], 0};
    ctx.worker.plies[0].pv[1] = {moves[1], 0};
    // The mark on the third move says that it came from quiescence. It is still printed in the
    // variation but gets no entry in the table, as the last probe shows.
    ctx.worker.plies[0].pv[2] = {moves[2], kQuiesceMark};
    // Set so that the check after the report can show that reportPV leaves the root's depth as it
    // was.
    ctx.worker.plies[0].depth = 4;
    ctx.settings.showThinking = true;
    // Starting the clock now makes the printed time 0 as long as less than 10 ms pass, and
    // setUpEngine has zeroed the node count. That is where "5 31 0 0" comes from.
    ctx.main.deadlines.searchStart = msClock();
    testing::internal::CaptureStdout();
    reportPV(ctx.worker, 5, 31, kReportExact);
    std::string out = testing::internal::GetCapturedStdout();
    // In this form the report opens with a line break, so the thinking line starts on a fresh
    // line.
    EXPECT_EQ(out.substr(0, 1), "\n");
    EXPECT_NE(out.find("5 31 0 0 e4 e5 Nf3\n"), std::string::npos) << out;
    EXPECT_EQ(ctx.main.lastScore, 31);
    EXPECT_EQ(ctx.main.stopRule.prevBestMove, moves[0]);
    EXPECT_EQ(ctx.worker.plies[0].depth, 4);
    ASSERT_NE(ttProbe(ctx.worker, root), nullptr);
    EXPECT_EQ(ttMove(*ttProbe(ctx.worker, root)), moves[0]);
    // The root move is stored as a hint only: depthPlusOne is 0, so the entry claims no searched
    // depth.
    EXPECT_EQ(ttProbe(ctx.worker, root)->depthPlusOne, 0);
    EXPECT_EQ(ttProbe(ctx.worker, &third), nullptr) << "the quiescence move is not stored";

    // Nothing is printed without "post" under xboard, but the score is still taken.
    ctx.settings.showThinking = false;
    // The second report uses another score and bound, 44 and fail high, so the values checked
    // below cannot be left over from the first.
    testing::internal::CaptureStdout();
    reportPV(ctx.worker, 5, 44, kReportFailHigh);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ctx.main.lastScore, 44);
    EXPECT_EQ(ctx.main.lastBound, kReportFailHigh);
}

// showThinking is still false from setUpEngine, yet the line is printed: that switch silences the
// xboard form only. The moves appear as coordinates, and 32766 as mate in 1.
TEST(ReportPV, UciCoordinatesAndMate) {
    EngineContext& ctx = setUpEngine("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    Move mate = findMove(ctx, root, "a1a8");
    ctx.worker.plies[0].pvLength = 1;
    ctx.worker.plies[0].pv[0] = {mate, 0};
    ctx.settings.form = ReportForm::kUciInfo;
    ctx.main.deadlines.searchStart = msClock();
    ctx.worker.selDepth = 2;
    testing::internal::CaptureStdout();
    reportPV(ctx.worker, 2, 32766, kReportExact);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("info depth 2 seldepth 2 score mate 1 time "), std::string::npos) << out;
    EXPECT_NE(out.find(" pv a1a8\n"), std::string::npos) << out;
    ctx.settings.form = ReportForm::kThinkingLines;
}

// Promotions: lower case in the UCI variation, SAN with "=N" in the thinking line.
TEST(ReportPV, PromotionInEachProtocol) {
    EngineContext& ctx = setUpEngine("8/1P6/8/8/8/8/k7/4K3 w - - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    ctx.worker.plies[0].pvLength = 1;
    // The look-up text needs the capital "N", since it is compared with the engine's own move
    // text; the UCI output below then has the small letter.
    ctx.worker.plies[0].pv[0] = {findMove(ctx, root, "b7b8N"), 0};
    // findMove answers 0 when the text matches nothing. Stopping here keeps such a miss from
    // looking like a fault in the report.
    ASSERT_NE(ctx.worker.plies[0].pv[0].move, 0u);
    ctx.main.deadlines.searchStart = msClock();
    ctx.settings.form = ReportForm::kUciInfo;
    testing::internal::CaptureStdout();
    reportPV(ctx.worker, 1, 300, kReportExact);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" pv b7b8n\n"), std::string::npos) << out;
    ctx.settings.showThinking = true;
    ctx.settings.form = ReportForm::kThinkingLines;
    testing::internal::CaptureStdout();
    reportPV(ctx.worker, 1, 300, kReportExact);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" b8=N\n"), std::string::npos) << out;
}

TEST(OpponentMated, CheckWithoutAnyMove) {
    // Black is to move and in check along the back rank, with its own pawns blocking every flight
    // square. The later set-ups return the same context, so ctx stays valid and shows the new
    // position.
    EngineContext& ctx = setUpEngine("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_TRUE(opponentMated(ctx.worker.pos));
    setUpEngine("6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1");
    EXPECT_FALSE(opponentMated(ctx.worker.pos));
    setUpEngine("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(opponentMated(ctx.worker.pos)) << "stalemate is no mate";
}

}  // namespace
