// The xboard and UCI front-end handlers, checked by the internal commands
// they post. A recording table stands in for the engine's command table.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/options.h"
#include "base/text.h"
#include "engine/context.h"
#include "engine/mailbox.h"
#include "protocol/frontend.h"
#include "protocol/handlers.h"

namespace {

using namespace std::chrono_literals;

// Guards recorded and stopRecorder: record writes them on the recorder thread while run clears and
// reads them on the test thread. SetUp resets both without the lock because its recorder thread
// has not started yet.
std::mutex recordLock;
std::vector<std::string> recorded;
bool stopRecorder = false;

// Serves every row of the recorder table. It keeps the whole command text, so a test compares
// arguments as well as names; the stop word sets the flag and is not recorded.
int record(EngineContext&, const char* text, char**, int, bool) {
    {
        std::lock_guard<std::mutex> guard(recordLock);
        if (std::strcmp(text, "stop-recorder") == 0) stopRecorder = true;
        else recorded.emplace_back(text);
    }
    // The inner scope has ended, so the text is already copied and recordLock is free before the
    // slot is given back.
    releaseSlot();
    return 0;
}

// The names the mailbox knows during these tests. A handler that starts posting a new internal
// command needs its name added here, or there is no row to record it. "stop-recorder" exists for
// TearDown alone.
const char* const kInternalNames[] = {
    "setboard", "think", "move",  "remove",  "abort",  "hint",     "bk",    "analyze", "post",    "nopost", "level",
    "movenow",  "draw",  "undo",  "ponder",  "noponder", "result", "st",    "sd",      "status",  "computer",
    "name",     "rating", "ics",  "perft",   "showbook", "uci",    "isready", "sn",    "nps",     "eval",
    "hash",     "mate",   "movetime", "searchmoves", "eof",   "stop-recorder", "editboard", "clocks",
    "moves",    "ponderhit", "time",  "otim",  "untimed", "chess960", "syzygy", "newclocks",
};

std::vector<CommandEntry> recorderTable() {
    std::vector<CommandEntry> rows;
    for (const char* name : kInternalNames) rows.push_back({name, 1, 256, record});
    // mailboxInit receives a pointer without a length, so this row with a null name closes the
    // table.
    rows.push_back({nullptr, 0, 0, nullptr});
    return rows;
}

// Handler under test, called as the loop would call it.
struct Call {
    FrontEndHandler handler;
    const char* line;
};

// The handler under test runs on the test thread, and a second thread plays the engine by taking
// commands from the real mailbox. The tests thus check what went through sendCommand, in the order
// it was received.
class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mailbox is given a bare pointer into this vector, so it is a member and must not be
        // resized or destroyed while the recorder runs.
        table = recorderTable();
        recorded.clear();
        stopRecorder = false;
        ctx.reset(new EngineContext{});
        mailboxInit(table.data());
        // The flag is checked before each receive. Since record sets it on this same thread, the
        // check after the stop command sees it and the thread leaves instead of waiting for
        // another command.
        recorder = std::thread([this] {
            for (;;) {
                {
                    std::lock_guard<std::mutex> guard(recordLock);
                    if (stopRecorder) return;
                }
                receiveCommand(*ctx);
            }
        });
        // Front-end state and options are global and outlive a test, so they are set up afresh
        // here. Tests start under xboard's protocol; those for UCI switch guiLink.protocol
        // themselves.
        frontEnd = FrontEndState{};
        guiLink.protocol = kXboard2;
        buildOptions();
    }
    void TearDown() override {
        // The stop goes through the mailbox because the recorder may be waiting inside
        // receiveCommand, where a flag alone would not wake it. The join must come before the
        // fixture is destroyed: the thread uses ctx and table, and destroying a joinable
        // std::thread terminates the process.
        sendCommand("stop-recorder");
        recorder.join();
    }

    // Runs a handler on a line and returns the commands it posted.
    std::vector<std::string> run(FrontEndHandler handler, const char* line) {
        // The words are split in a copy so that the handler also gets the line untouched. The
        // tokens cover at most 4095 characters and 512 words, while line is passed at full length.
        char copy[4096];
        copyText(copy, sizeof copy, line);
        char* tokens[512];
        int count = splitTokens(copy, tokens, 512);
        // A made-up table row named after the first word, so line must hold at least one word.
        FrontEndEntry row{tokens[0], 1, 0, 9999, handler};
        {
            std::lock_guard<std::mutex> guard(recordLock);
            recorded.clear();
        }
        handler(line, tokens, count, row);
        sendCommand("post");  // a marker: every command before it has been taken
        // Polls until the marker arrives, dropping the lock on each turn so that record can
        // append. The marker is cut from the result. Use run for handlers that do not post "post"
        // themselves, since their own command could be taken for the marker and end the wait
        // early.
        for (;;) {
            std::lock_guard<std::mutex> guard(recordLock);
            if (!recorded.empty() && recorded.back() == "post") {
                std::vector<std::string> result(recorded.begin(), recorded.end() - 1);
                return result;
            }
        }
    }

    std::vector<CommandEntry> table;
    std::unique_ptr<EngineContext> ctx;
    std::thread recorder;
};

using Commands = std::vector<std::string>;
// The command expected for "new", "ucinewgame" and "position startpos" alike.
const std::string kStart = "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Besides the translation, the rows fix the bounds: a depth below 1 becomes 1, and perft without a
// depth means 4. The name with percent signs must come out unchanged, because sendCommand takes a
// format string and GUI text must be passed as an argument to it.
TEST_F(HandlerTest, XboardCommandsPostTheirInternalCommands) {
    struct Row {
        FrontEndHandler handler;
        const char* line;
        Commands expected;
    };
    // Level turns minutes and seconds into milliseconds: 5 is 5 * 60 * 1000 = 300000, 2:30 is 150
    // seconds or 150000, and :45 is 45000. The increment is in seconds, so 2 gives 2000, and 0.5
    // gives 0 as the fraction is dropped. A malformed time posts nothing.
    const Row rows[] = {
        {feSd, "sd 0", {"sd 1"}},
        {feSd, "sd -4", {"sd 1"}},
        {feSd, "sd 7", {"sd 7"}},
        {feSt, "st 5", {"st 5000"}},
        {fePerft, "perft 0", {"perft 1"}},
        {fePerft, "perft", {"perft 4"}},
        {fePerft, "perft 6", {"perft 6"}},
        {feLevel, "level 40 5 0", {"level 40 300000 0"}},
        {feLevel, "level 40 2:30 0", {"level 40 150000 0"}},
        {feLevel, "level 0 :45 2", {"level 0 45000 2000"}},
        {feLevel, "level 0 5: 0.5", {"level 0 300000 0"}},
        {feLevel, "level 40 5x 0", {}},
        {feLevel, "level 40 2:3a 0", {}},
        {feRating, "rating 2100 1900", {"rating 2100 1900"}},
        {fePassLine, "result 1-0 {White mates}", {"result 1-0 {White mates}"}},
        {fePassLine, "name %s%n%x", {"name %s%n%x"}},
        {feForce, "force", {"abort"}},
        {feRelay, "?", {"movenow"}},
        {feRelay, "hard", {"ponder"}},
        {feRelay, "easy", {"noponder"}},
        {feRelay, "eval", {"eval"}},
        {feRelay, "stop", {"abort"}},
        {feRelay, "isready", {"isready"}},
        {feExit, "exit", {"abort"}},
        {feSetboard, "setboard 8/8/8/8/8/8/8/K1k5 b - - 0 1", {"setboard 8/8/8/8/8/8/8/K1k5 b - - 0 1"}},
        {feNew, "new", {"chess960", kStart, "sd 0", "newclocks"}},
    };
    for (const Row& row : rows) EXPECT_EQ(run(row.handler, row.line), row.expected) << row.line;
}

// The front end keeps no clock: xboard's time and otim go to the engine at
// once, in milliseconds.
TEST_F(HandlerTest, TimeAndOtimPassTheClocksInMilliseconds) {
    // xboard counts in hundredths of a second, so 6000 becomes 6000 * 10 = 60000. Values too large
    // for 32 bits stop at the limits instead of wrapping, and a negative clock stays negative.
    EXPECT_EQ(run(feTime, "time 6000"), Commands({"time 60000"}));
    EXPECT_EQ(run(feOtim, "otim 1234"), Commands({"otim 12340"}));
    EXPECT_EQ(run(feTime, "time 99999999999"), Commands({"time 2147483647"}));
    EXPECT_EQ(run(feTime, "time -99999999999"), Commands({"time -2147483648"}));
    EXPECT_EQ(run(feTime, "time -1"), Commands({"time -10"}));
}

TEST_F(HandlerTest, AnalysisModeResumesAfterNewSetboardAndUndo) {
    // The runs build on each other through frontEnd.mode. While it is kAnalyze, "analyze" is
    // posted again after the commands that change the board; exit sets kThink, so the last undo
    // posts nothing more.
    EXPECT_EQ(run(feAnalyze, "analyze"), Commands({"analyze"}));
    EXPECT_EQ(frontEnd.mode, FrontEndMode::kAnalyze);
    EXPECT_EQ(run(feNew, "new"), Commands({"chess960", kStart, "sd 0", "newclocks", "analyze"}));
    EXPECT_EQ(run(feUndo, "undo"), Commands({"undo", "analyze"}));
    EXPECT_EQ(run(feExit, "exit"), Commands({"abort"}));
    EXPECT_EQ(frontEnd.mode, FrontEndMode::kThink);
    EXPECT_EQ(run(feUndo, "undo"), Commands({"undo"}));
}

TEST_F(HandlerTest, EditModeBuildsTheFenFromThePlacements) {
    run(feEdit, "edit");
    EXPECT_TRUE(frontEnd.editMode);
    // Placements are handled by the loop; set the cells as it would.
    auto place = [](int square, int kind, int colour) { frontEnd.editBoard[square] = {uint8_t(kind), uint8_t(colour)}; };
    place(4, 5, 1);   // white king e1
    place(7, 3, 1);   // white rook h1
    place(0, 3, 1);   // white rook a1
    place(12, 0, 1);  // white pawn e2
    place(60, 5, 0);  // black king e8
    place(56, 3, 0);  // black rook a8
    place(62, 1, 0);  // black knight g8
    // The castling rights come from the placement: the king on e1 with rooks on a1 and h1 gives
    // KQ, the king on e8 with a rook on a8 alone gives q. Outside edit mode the same dot asks for
    // the status instead.
    EXPECT_EQ(run(feDot, "."), Commands({"editboard r3k1n1/8/8/8/8/8/4P3/R3K2R KQq"}));
    EXPECT_FALSE(frontEnd.editMode);
    EXPECT_EQ(run(feDot, "."), Commands({"status"}));
}

TEST_F(HandlerTest, EditColourFollowsWhiteBlackAndC) {
    // A fresh FrontEndState has editColour 0, so the value 1 seen after "edit" is set by feEdit
    // itself.
    run(feWhite, "white");
    EXPECT_EQ(frontEnd.editColour, 0) << "white outside edit mode changes nothing";
    run(feEdit, "edit");
    EXPECT_EQ(frontEnd.editColour, 1);
    run(feToggleColour, "c");
    EXPECT_EQ(frontEnd.editColour, 0);
    run(feWhite, "white");
    EXPECT_EQ(frontEnd.editColour, 1);
    run(feBlack, "black");
    EXPECT_EQ(frontEnd.editColour, 0);
}

// The time control and depth limit of level, st and sd stay in force.
TEST_F(HandlerTest, BareXboardGoThinksUnderTheLimitsInForce) {
    // Force is set first to show that go clears it. No limit commands are posted here, whereas
    // UCI's go restates its limits each time.
    frontEnd.force = true;
    EXPECT_EQ(run(feGo, "go"), Commands({"think"}));
    EXPECT_FALSE(frontEnd.force);
    EXPECT_EQ(frontEnd.mode, FrontEndMode::kThink);
}

TEST_F(HandlerTest, UciPositionAndGoTranslateToInternalCommands) {
    guiLink.protocol = kUci;
    struct Row {
        const char* position;
        const char* go;
        Commands expected;
    };
    // The clocks go by colour; the engine matches them with its side to move.
    const Row rows[] = {
        {"position startpos moves e2e4 e7e5", "go depth 6",
         {kStart, "moves", "untimed", "sd 6", "sn 0", "mate 0", "searchmoves", "think"}},
        {"position fen 8/8/8/8/8/8/8/K1k5 b - - 0 1", "go wtime 1000 btime 2000 winc 10 binc 20 movestogo 5",
         {"setboard 8/8/8/8/8/8/8/K1k5 b - - 0 1", "clocks 5 1000 2000 10 20", "sd 0", "sn 0", "mate 0",
          "searchmoves", "think"}},
        {"position fen 8/8/8/8/8/8/8/K1k5 w - - moves e2e4", "go nodes 500",
         {"setboard 8/8/8/8/8/8/8/K1k5 w - - 0 1", "moves", "untimed", "sd 0",
          "sn 500", "mate 0", "searchmoves", "think"}},
        {"position startpos", "go infinite depth 3",
         {kStart, "untimed", "sd 3", "sn 0", "mate 0", "searchmoves", "analyze"}},
        {"position startpos", "go movetime 100",
         {kStart, "clocks 0 - - - -", "movetime 100", "sd 0", "sn 0", "mate 0", "searchmoves", "think"}},
        {"position fen 8/8/8/8/8/8/8/K1k5 w - - 0", "go ponder wtime 500 btime 700",
         {"setboard 8/8/8/8/8/8/8/K1k5 w - - 0 1", "clocks 0 500 700 - -", "sd 0", "sn 0", "mate 0",
          "searchmoves", "analyze"}},
        {"position startpos", "go mate 3 wtime 9000",
         {kStart, "untimed", "sd 0", "sn 0", "mate 3", "searchmoves", "think"}},
        {"position startpos", "go searchmoves e2e4 d2d4 movetime 300 a7a8q",
         {kStart, "clocks 0 - - - -", "movetime 300", "sd 0", "sn 0", "mate 0", "searchmoves",
          "searchmoves e2e4 d2d4", "think"}},
        {"position startpos", "go wtime 800 searchmoves e2e4 e2e4e2e4 g1f3",
         {kStart, "clocks 0 800 - - -", "sd 0", "sn 0", "mate 0", "searchmoves", "searchmoves e2e4 g1f3",
          "think"}},
    };
    for (const Row& row : rows) {
        // Each run clears the record, so the two results are joined to compare the position and go
        // commands as one sequence.
        Commands got = run(fePosition, row.position);
        Commands more = run(feGo, row.go);
        got.insert(got.end(), more.begin(), more.end());
        EXPECT_EQ(got, row.expected) << row.position << " / " << row.go;
    }
}

// A list longer than one internal command holds goes out in several.
TEST_F(HandlerTest, ALongSearchmovesListIsSentInPieces) {
    guiLink.protocol = kUci;
    std::string line = "go depth 1 searchmoves";
    for (int i = 0; i < 150; ++i) line += " a2a3";
    Commands got = run(feGo, line.c_str());
    // The eight are untimed, sd, sn, mate, the bare searchmoves, two lists and think. Each move
    // follows one blank, so counting blanks counts moves: 100 + 50 = 150, repeats included. The
    // assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[4], "searchmoves");
    EXPECT_EQ(std::count(got[5].begin(), got[5].end(), ' '), 100);
    EXPECT_EQ(std::count(got[6].begin(), got[6].end(), ' '), 50);
    EXPECT_EQ(got[7], "think");
}

TEST_F(HandlerTest, SetoptionHashAsksForTheNewTableAtOnce) {
    // The option name matches in either case, and the posted command carries no size.
    EXPECT_EQ(run(feSetoption, "setoption name hash value 64"), Commands({"hash"}));
    EXPECT_EQ(run(feSetoption, "setoption name OwnBook value false"), Commands({}));
    EXPECT_EQ(run(feSetoption, "setoption name Hash value 0x10"), Commands({})) << "a refused size keeps the table";
}

// What a set option posts, by what its change does, during an analysis: a
// new hash size, castling rules (whether or not the value changed) and
// Syzygy folders under both protocols; a new MultiPV restarts xboard's
// analysis, never UCI's go infinite; a refusal posts nothing.
struct OptionPost {
    FrontEndHandler handler;
    const char* line;
    Commands posted;
};

TEST_F(HandlerTest, ASetOptionPostsWhatItsChangeAsksOfTheEngine) {
    // The rows run in order on the same option values, so "option Hash=64" repeats the size set by
    // the first row and still posts. The protocol is kXboard2 throughout: whether MultiPV restarts
    // the analysis here depends on the handler called.
    const OptionPost rows[] = {
        {feSetoption, "setoption name hash value 64", {"hash"}},
        {feSetoption, "setoption name UCI_Chess960 value true", {"chess960"}},
        {feSetoption, "setoption name UCI_Chess960 value true", {"chess960"}},
        {feSetoption, "setoption name SyzygyPath value /tables", {"syzygy"}},
        {feSetoption, "setoption name MultiPV value 2", {}},
        {feSetoption, "setoption name Threads value 2", {}},
        {feSetoption, "setoption name Hash value 5", {}},
        {feOption, "option Hash=64", {"hash"}},
        {feOption, "option UCI_Chess960=0", {"chess960"}},
        {feOption, "option SyzygyPath=/tables", {"syzygy"}},
        {feOption, "option MultiPV=3", {"analyze"}},
        {feOption, "option Threads=2 ", {}},
        {feOption, "option Hash=5", {}},
    };
    // Set directly, without feAnalyze, so that the MultiPV=3 row has an analysis to restart.
    frontEnd.mode = FrontEndMode::kAnalyze;
    for (const OptionPost& row : rows) EXPECT_EQ(run(row.handler, row.line), row.posted) << row.line;
    frontEnd.mode = FrontEndMode::kThink;
}

// A whole move list goes to the engine in one command; the front end keeps no side to move.
TEST_F(HandlerTest, PositionHandsTheMoveListOverAtOnce) {
    guiLink.protocol = kUci;
    std::string line = "position startpos moves";
    for (int i = 0; i < 1000; ++i) line += " g1f3";
    // The posted "moves" does not carry the list in its text. With no move after the word, as in
    // the next check, it is not posted at all.
    EXPECT_EQ(run(fePosition, line.c_str()), Commands({kStart, "moves"}));
    EXPECT_EQ(run(fePosition, "position fen 8/8/8/8/8/8/8/K1k5 b - - 0 1 moves"),
              Commands({"setboard 8/8/8/8/8/8/8/K1k5 b - - 0 1"}));
    EXPECT_TRUE(frontEnd.force);
}

TEST_F(HandlerTest, DebugTakesOnOrOff) {
    guiLink.protocol = kUci;
    run(feDebug, "debug on");
    EXPECT_TRUE(guiLink.debugText);
    run(feDebug, "debug off");
    EXPECT_FALSE(guiLink.debugText);
    run(feDebug, "debug ON");
    EXPECT_TRUE(guiLink.debugText);
    run(feDebug, "debug maybe");
    EXPECT_TRUE(guiLink.debugText) << "a word that is neither leaves it";
    // SetUp does not reset debugText, so it is put back here for the tests that follow.
    guiLink.debugText = false;
}

TEST_F(HandlerTest, SetoptionFindsNamesUpToValueAndTakesTheRestOfTheLine) {
    run(feSetoption, "setoption name Hash value 64");
    EXPECT_EQ(optionSpin(Option::kHash), 64);
    // Taking the change also clears it. Without this call it would still be pending, and the
    // EXPECT_FALSE for the refused values below would fail.
    EXPECT_TRUE(takeOptionChange(Option::kHash));
    for (const char* refused : {"setoption name hash value 4", "setoption name Hash value 0x10"}) {
        run(feSetoption, refused);
        EXPECT_EQ(optionSpin(Option::kHash), 64);
        EXPECT_FALSE(takeOptionChange(Option::kHash)) << "a refused value changes nothing: " << refused;
    }
    // This name contains blanks, so the handler has to join the words up to "value" instead of
    // taking a single token.
    run(feSetoption, "setoption name Use Scorpio bitbases value true");
    EXPECT_TRUE(optionCheck(Option::kUseBitbases));
    run(feSetoption, "setoption name BookName value /home/me/my  book.bin  ");
    char name[256];
    optionString(Option::kBookName, name, sizeof name);
    EXPECT_STREQ(name, "/home/me/my  book.bin") << "inner blanks kept, trailing ones left out";
    run(feSetoption, ("setoption name BookName value " + std::string(300, 'b')).c_str());
    optionString(Option::kBookName, name, sizeof name);
    EXPECT_STREQ(name, "/home/me/my  book.bin") << "a name too long to keep is refused, not cut";
    run(feSetoption, "setoption name OwnBook value FALSE");
    EXPECT_FALSE(optionCheck(Option::kOwnBook));
    run(feSetoption, "setoption name OwnBook value TRUE");
    EXPECT_TRUE(optionCheck(Option::kOwnBook));
    run(feSetoption, "setoption name egbb_dir");
    optionString(Option::kEgbbDir, name, sizeof name);
    EXPECT_STREQ(name, "");
}

TEST_F(HandlerTest, SetoptionWithAnOverlongNameIsCutSafely) {
    std::string line = "setoption name " + std::string(600, 'n') + " value 1";
    run(feSetoption, line.c_str());
    // 32 is the size in force after buildOptions, so the cut name has matched no option and
    // changed no size.
    EXPECT_EQ(optionSpin(Option::kHash), 32);
}

TEST_F(HandlerTest, UciStopPonderhitSnAndNps) {
    guiLink.protocol = kUci;
    EXPECT_EQ(run(fePonderhit, "ponderhit"), Commands({"ponderhit"}));
    // A negative node count becomes 0, the same value go sends when it has no node limit.
    EXPECT_EQ(run(feSn, "sn -5"), Commands({"sn 0"}));
    EXPECT_EQ(run(feNps, "nps 700"), Commands({"nps 700"}));
    // Unlike xboard's "new", this posts neither "chess960" nor "newclocks".
    EXPECT_EQ(run(feUcinewgame, "ucinewgame"), Commands({kStart, "sd 0"}));
}

}  // namespace
