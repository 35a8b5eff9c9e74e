// The endgame bitbases over the Debian Gaviota tables (package gaviotatb):
// the probing kit against the library's own answers, the loader's folders,
// the bitbase options and the evaluation's use of the scores.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtb-probe.h>
#include <initializer_list>
#include <iterator>
#include <malloc.h>
#include <new>
#include <string>
#include <unistd.h>

#include "base/options.h"
#include "engine/apply_options.h"
#include "eval/bitbase.h"
#include "eval/egbb.h"
#include "eval/evalcache.h"
#include "eval/recognizers.h"
#include "helpers.h"

// Allocations through operator new, counted for the probe test below. The
// replacement pair takes its memory from malloc; GCC cannot see that the
// replaced new and delete match, so its mismatch warning is off here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static long newCalls = 0;
// A request for 0 bytes asks malloc for 1, because operator new must return a non-null pointer and
// malloc(0) may return null. The default array form of new calls this one, so arrays are counted
// too. Memory that C code takes straight from malloc is not counted here.
void* operator new(size_t size) {
    ++newCalls;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
// The sized form can drop its size, since free knows the length of the block. Both forms must end
// in free because the blocks came from malloc.
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

// Holds one subfolder per compression scheme, gtb1 to gtb4, whose files end in .cp1 to .cp4. The
// root has no tables of its own, which the test of folders without tables relies on.
const std::string kTableRoot = "/usr/share/gaviotatb";
const std::string kCp1 = kTableRoot + "/gtb1";

// A folder of the test's own, removed with its files at the end.
struct TempFolder {
    std::string path;
    TempFolder() {
        // mkdtemp overwrites the six X's in place, so the name has to be a writable array and not
        // a string literal. A failure leaves the path empty.
        char name[] = "/tmp/quillon-egbb-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~TempFolder() {
        // An empty path means that no folder was made, so there is nothing to remove.
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    // The stream is a temporary, closed at the end of the statement, so the bytes are on file
    // before a loader opens it. Binary mode keeps them exactly as given, and a file of the same
    // name is replaced.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
    void copy(const std::string& from, const std::string& name) const { write(name, readFile(from)); }
    static std::string readFile(const std::string& name) {
        std::ifstream file(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

// Loads a folder, returning the loader's result and what it sent.
int loadCaptured(const std::string& path, std::string* output) {
    testing::internal::CaptureStdout();
    // The cache size of 4194304 bytes (4 MiB) comes back in the loader's success message, so the
    // expected texts below have to change along with it.
    int tables = load_egbb_5men(path.c_str(), 4194304, 0);
    *output = testing::internal::GetCapturedStdout();
    return tables;
}

// Kit piece numbers used below.
constexpr int kWQ = 2, kWR = 3, kWB = 4, kWN = 5, kWP = 6, kBQ = 8, kBR = 9, kBB = 10, kBN = 11, kBP = 12;

// Side to move's view of the library's answer for one extra man, scored as
// the kit promises: 0 draw, 20000 - plies for a win, the negation for a loss.
int libraryScore(int player, int whiteKing, int blackKing, unsigned char type, bool white, int square) {
    // The library reads each side's men up to the first tb_NOSQUARE and tb_NOPIECE. Slot 0 is the
    // king, slot 1 takes the extra man on one side only, and slot 2 stays as the end mark.
    unsigned ws[3] = {unsigned(whiteKing), tb_NOSQUARE, tb_NOSQUARE};
    unsigned bs[3] = {unsigned(blackKing), tb_NOSQUARE, tb_NOSQUARE};
    unsigned char wp[3] = {tb_KING, tb_NOPIECE, tb_NOPIECE};
    unsigned char bp[3] = {tb_KING, tb_NOPIECE, tb_NOPIECE};
    (white ? ws : bs)[1] = unsigned(square);
    (white ? wp : bp)[1] = type;
    unsigned info = 0, plies = 0;
    // The hard probe may read from disk when a block is not cached, so a false result means the
    // table gives no answer, not that the cache was cold.
    if (!tb_probe_hard(player ? tb_BLACK_TO_MOVE : tb_WHITE_TO_MOVE, tb_NOSQUARE, tb_NOCASTLE, ws, bs, wp, bp, &info,
                       &plies))
        return kEgbbNotFound;
    if (info == tb_DRAW) return 0;
    // What is left here are answers such as an illegal position, which the kit must report as not
    // found as well.
    if (info != tb_WMATE && info != tb_BMATE) return kEgbbNotFound;
    int win = kEgbbWinScore - int(plies);
    // The mating side is compared with the side to move. Mate in one ply with white to move gives
    // 20000 - 1 = 19999. With black to move and already mated, plies is 0, tb_WMATE does not match
    // player 1, and the result is -20000.
    return (info == tb_WMATE) == (player == 0) ? win : -win;
}

// The loaded tables, the two options and the hit count all outlive a single test, so TearDown puts
// each of them back. Tests may therefore load what they like without cleaning up, but have to load
// what they need themselves.
class EgbbTest : public testing::Test {
protected:
    void SetUp() override {
        // One file stands for the whole package. A skip here leaves out the test body, but
        // TearDown still runs, so it has to work with nothing loaded.
        FILE* probe = std::fopen((kCp1 + "/kqk.gtb.cp1").c_str(), "rb");
        if (!probe) GTEST_SKIP() << "Gaviota tables not installed (Debian package gaviotatb)";
        std::fclose(probe);
    }
    void TearDown() override {
        unload_egbb();
        setOptionCheck(Option::kUseBitbases, false);
        setOptionString(Option::kEgbbDir, "");
        // The reload comes after both options are set, because it acts on their values at the time
        // of the call.
        reloadBitbases(testEngine());
        testEval().bitbaseHits = 0;
    }
    void loadCp1() {
        std::string output;
        // The count of 5 is the full 3-man set: KQK, KRK, KBK, KNK and KPK. A failed ASSERT
        // returns from this helper only, not from the test that called it.
        ASSERT_EQ(loadCaptured(kCp1 + "/", &output), 5) << output;
    }
};

struct ProbeRow {
    const char* name;
    // In the order of probe_egbb_5men: side to move (0 white, 1 black), white king, black king,
    // then three pairs of piece number and square, with number 0 for an unused pair. So {0, 41,
    // 56, kWQ, 2, ...} is white to move, Kb6, ka8, Qc1.
    int args[9];
    int expected;
};

// Positions whose outcome chess knowledge confirms, with the distances the
// tables give; squares a1 = 0 ... h8 = 63.
const ProbeRow kKnownPositions[] = {
    {"KQK Kb6 Qc1 ka8, mate in one", {0, 41, 56, kWQ, 2, 0, 0, 0, 0}, 19999},
    {"KQK Kb6 Qc8 ka8, black is mated", {1, 41, 56, kWQ, 58, 0, 0, 0, 0}, -20000},
    {"KQK Kb6 Qc7 ka8, stalemate", {1, 41, 56, kWQ, 50, 0, 0, 0, 0}, 0},
    {"KQK mirrored: kb3 qc8 Ka1, black mates in one", {1, 0, 17, kBQ, 58, 0, 0, 0, 0}, 19999},
    {"KQK mirrored: kb3 qc1 Ka1, white is mated", {0, 0, 17, kBQ, 2, 0, 0, 0, 0}, -20000},
    {"KRK Kb6 Rc1 ka8, mate in one", {0, 41, 56, kWR, 2, 0, 0, 0, 0}, 19999},
    {"KRK kb6 rc1 Ka8, white to move is mated in 4 plies", {0, 56, 41, kBR, 2, 0, 0, 0, 0}, -19996},
    {"KPK Ke6 Pe5 ke8, white to move wins", {0, 44, 60, kWP, 36, 0, 0, 0, 0}, 19979},
    {"KPK Ke6 Pe5 ke8, black to move loses", {1, 44, 60, kWP, 36, 0, 0, 0, 0}, -19976},
    {"KPK Ke1 Pe2 ke8, white to move wins", {0, 4, 60, kWP, 12, 0, 0, 0, 0}, 19957},
    {"KPK Ke1 Pe2 ke8, black to move holds", {1, 4, 60, kWP, 12, 0, 0, 0, 0}, 0},
    {"KPK ke8 pe7 Ke1 in the second pair, black to move wins", {1, 4, 60, 0, 0, kBP, 52, 0, 0}, 19957},
    {"KNK", {0, 4, 60, kWN, 12, 0, 0, 0, 0}, 0},
    {"KBK black bishop", {1, 4, 60, kBB, 12, 0, 0, 0, 0}, 0},
    {"KBK white bishop", {0, 4, 60, kWB, 27, 0, 0, 0, 0}, 0},
    {"KNK black knight", {0, 4, 60, kBN, 27, 0, 0, 0, 0}, 0},
    {"side not to move in check", {0, 41, 56, kWQ, 58, 0, 0, 0, 0}, kEgbbNotFound},
    {"KQKR: no 4-man tables", {0, 4, 60, kWQ, 12, kBR, 20, 0, 0}, kEgbbNotFound},
    {"KRKP: no 4-man tables", {1, 4, 60, kWR, 0, kBP, 20, 0, 0}, kEgbbNotFound},
    {"KQRKR: no 5-man tables", {0, 4, 60, kWQ, 12, kWR, 13, kBR, 20}, kEgbbNotFound},
    {"a king number as a piece", {0, 4, 60, 1, 12, 0, 0, 0, 0}, kEgbbNotFound},
    {"black king number as a piece", {0, 4, 60, 7, 12, 0, 0, 0, 0}, kEgbbNotFound},
    {"piece number 13", {0, 4, 60, 13, 12, 0, 0, 0, 0}, kEgbbNotFound},
    {"square 64", {0, 4, 60, kWQ, 64, 0, 0, 0, 0}, kEgbbNotFound},
    {"negative square", {0, 4, 60, kWQ, -1, 0, 0, 0, 0}, kEgbbNotFound},
    {"piece on a king", {0, 4, 60, kWQ, 60, 0, 0, 0, 0}, kEgbbNotFound},
    {"two pieces on one square", {0, 4, 60, kWQ, 12, kBR, 12, 0, 0}, kEgbbNotFound},
    {"kings on one square", {0, 4, 4, kWQ, 12, 0, 0, 0, 0}, kEgbbNotFound},
    {"pawn on the last rank", {0, 4, 60, kWP, 58, 0, 0, 0, 0}, kEgbbNotFound},
    {"pawn on the first rank", {0, 4, 60, kBP, 2, 0, 0, 0, 0}, kEgbbNotFound},
    {"player 2", {2, 41, 56, kWQ, 2, 0, 0, 0, 0}, kEgbbNotFound},
    {"king off the board", {0, 64, 56, kWQ, 2, 0, 0, 0, 0}, kEgbbNotFound},
};

int probe(const int a[9]) { return probe_egbb_5men(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]); }

TEST_F(EgbbTest, KnownPositionsScoreAsDocumented) {
    loadCp1();
    // An empty pair does not end the list: the row with the black pawn in the second pair is KPK
    // Ke1 Pe2 with colours swapped, and must score the same 19957. The first row, a KQK win,
    // serves other tests as the sign that KQK is loaded.
    for (const ProbeRow& row : kKnownPositions) EXPECT_EQ(probe(row.args), row.expected) << row.name;
}

TEST_F(EgbbTest, NothingIsFoundBeforeALoad) {
    // TearDown unloads once more after this, so unloading must also work when no tables are there.
    unload_egbb();
    EXPECT_EQ(probe(kKnownPositions[0].args), kEgbbNotFound);
}

// Every placement of the five 3-man tables, with the extra man of either
// colour and either side to move, against the library probed directly.
TEST_F(EgbbTest, EveryThreeManPositionMatchesTheLibrary) {
    loadCp1();
    struct Kind {
        int whiteNumber;
        unsigned char type;
    };
    const Kind kinds[5] = {{kWQ, tb_QUEEN}, {kWR, tb_ROOK}, {kWB, tb_BISHOP}, {kWN, tb_KNIGHT}, {kWP, tb_PAWN}};
    int mismatches = 0, wins = 0, losses = 0, draws = 0;
    for (const Kind& kind : kinds)
        for (int white = 0; white < 2; ++white)
            for (int wk = 0; wk < 64; ++wk)
                for (int bk = 0; bk < 64; ++bk)
                    for (int square = 0; square < 64; ++square)
                        for (int player = 0; player < 2; ++player) {
                            // Squares below 8 and from 56 up are the first and last ranks, where
                            // no pawn can stand. The table of known positions covers the kit's
                            // refusal of them.
                            bool pawnOffRank = kind.type == tb_PAWN && (square < 8 || square >= 56);
                            if (wk == bk || square == wk || square == bk || pawnOffRank) continue;
                            // Black's piece numbers are white's plus 6: the queen goes from 2 to
                            // 8, the pawn from 6 to 12.
                            int number = kind.whiteNumber + (white ? 0 : 6);
                            int ours = probe_egbb_5men(player, wk, bk, number, square, 0, 0, 0, 0);
                            int theirs = libraryScore(player, wk, bk, kind.type, white, square);
                            // Every mismatch is counted, but only the first ten are printed, so a
                            // broad failure does not flood the log with millions of lines.
                            if (ours != theirs && ++mismatches <= 10)
                                ADD_FAILURE() << "piece " << number << " wk " << wk << " bk " << bk << " on "
                                              << square << " player " << player << ": " << ours << " vs " << theirs;
                            // Placements with the side not to move in check come back as
                            // kEgbbNotFound, which must not pass for a win.
                            wins += ours != kEgbbNotFound && ours > 0;
                            losses += ours < 0;
                            draws += ours == 0;
                        }
    EXPECT_EQ(mismatches, 0);
    // Without these floors the test would also pass if both sides found nothing at all. The loops
    // compare 4,749,696 placements: 64 * 63 * 62 for each piece, colour and side to move, and 48 *
    // 63 * 62 for pawns.
    EXPECT_GT(wins, 500000);
    EXPECT_GT(losses, 500000);
    EXPECT_GT(draws, 1000000);
}

// Once the library has read a table's blocks into its cache, probing takes
// no memory: the kit's layer allocates nothing of its own, at no time.
TEST_F(EgbbTest, WarmProbesAllocateNothing) {
    loadCp1();
    auto sweep = [] {
        int sum = 0;
        for (int number : {kWQ, kWR, kWB, kWN, kWP, kBQ, kBP})
            for (int wk = 0; wk < 64; ++wk)
                for (int square = 8; square < 56; ++square)
                    sum += probe_egbb_5men(wk & 1, wk, 63 - wk, number, square, 0, 0, 0, 0) & 1;
        // Adding only the low bit of each score keeps the sum small, at most 7 * 64 * 48 = 21504,
        // while still making use of every result.
        return sum;
    };
    // This first pass lets the library read its blocks. The measured pass repeats exactly the same
    // probes, so it asks for no block that has not been read before.
    sweep();
    struct mallinfo2 before = mallinfo2();
    long newsBefore = newCalls;
    int sum = sweep();
    long news = newCalls - newsBefore;
    // Both readings are taken before the first EXPECT, so nothing the test framework allocates can
    // enter the difference.
    struct mallinfo2 after = mallinfo2();
    EXPECT_GT(sum, 0);
    EXPECT_EQ(news, 0);
    // newCalls misses the C library's own callers of malloc, so the heap is compared as well:
    // uordblks is the bytes in use in the arenas, hblkhd the bytes in separately mapped blocks,
    // where large requests go.
    EXPECT_EQ(after.uordblks, before.uordblks);
    EXPECT_EQ(after.hblkhd, before.hblkhd);
}

TEST_F(EgbbTest, FindsEachCompressionScheme) {
    // Each load follows the last one without an unload, so this also covers switching schemes. The
    // known scores must be the same whatever the compression.
    for (int scheme = 1; scheme <= 4; ++scheme) {
        std::string folder = kTableRoot + "/gtb" + std::to_string(scheme), output;
        EXPECT_EQ(loadCaptured(folder, &output), 5) << folder;
        EXPECT_EQ(output, "# 5 endgame tables (Gaviota cp" + std::to_string(scheme) + ") in " + folder +
                              ", cache 4194304 bytes\n");
        for (const ProbeRow& row : kKnownPositions) EXPECT_EQ(probe(row.args), row.expected) << folder << row.name;
    }
}

// Tables of two schemes in one folder: the one with more files is used.
TEST_F(EgbbTest, MixedFolderUsesTheSchemeWithMostFiles) {
    TempFolder folder;
    folder.copy(kCp1 + "/kqk.gtb.cp1", "kqk.gtb.cp1");
    folder.copy(kTableRoot + "/gtb2/krk.gtb.cp2", "krk.gtb.cp2");
    folder.copy(kTableRoot + "/gtb2/kbk.gtb.cp2", "kbk.gtb.cp2");
    folder.write("notes.txt", "not a table");
    std::string output;
    // One cp1 file stands against two cp2 files, so cp2 wins and the count is 2. The KQK file of
    // the losing scheme is left out, not mixed in, and the text file counts for nothing.
    EXPECT_EQ(loadCaptured(folder.path, &output), 2);
    EXPECT_NE(output.find("(Gaviota cp2)"), std::string::npos) << output;
    EXPECT_EQ(probe_egbb_5men(0, 41, 56, kWR, 2, 0, 0, 0, 0), 19999);
    EXPECT_EQ(probe_egbb_5men(0, 41, 56, kWQ, 2, 0, 0, 0, 0), kEgbbNotFound);
}

// Folders that give no tables say why, and the tables loaded before are gone.
TEST_F(EgbbTest, FoldersWithoutTablesLeaveNone) {
    TempFolder empty, other;
    // Has a table's base name but not its extension, so the loader must go by the whole name.
    other.write("kqk.txt", "text");
    struct Row {
        std::string path, message;
    };
    const Row rows[] = {
        {"/nonexistent/quillon-tables/", "# no endgame tables: cannot read /nonexistent/quillon-tables/ (no file or folder of "
                                         "that name)\n"},
        {empty.path, "# no endgame tables in " + empty.path + "\n"},
        {other.path + "/", "# no endgame tables in " + other.path + "/\n"},
        {kTableRoot, "# no endgame tables in " + kTableRoot + "\n"},
        {kCp1 + "/kqk.gtb.cp1", "# no endgame tables: cannot read " + kCp1 + "/kqk.gtb.cp1 (Not a directory)\n"},
        {"", "# no endgame tables: cannot read  (no file or folder of that name)\n"},
    };
    for (const Row& row : rows) {
        // Each row starts with working tables; otherwise the last check could not tell tables that
        // were dropped from tables that were never there.
        loadCp1();
        ASSERT_EQ(probe(kKnownPositions[0].args), 19999);
        std::string output;
        EXPECT_EQ(loadCaptured(row.path, &output), 0) << row.path;
        EXPECT_EQ(output, row.message);
        EXPECT_EQ(probe(kKnownPositions[0].args), kEgbbNotFound) << row.path;
    }
}

// Files the library would trust to a crash: empty, random, cut short.
TEST_F(EgbbTest, DamagedTablesAreRefused) {
    std::string good = TempFolder::readFile(kCp1 + "/kqk.gtb.cp1");
    std::string random(5000, 0);
    // A fixed seed gives the same random bytes on each run, so a failure can be repeated.
    srand(7);
    for (char& c : random) c = char(rand());
    // The last entry is a complete table with five bytes too many: a file that is too long is
    // refused just like a short one.
    const std::string damaged[] = {"", random, good.substr(0, 3000), good.substr(0, 30), good + "extra"};
    for (const std::string& bytes : damaged) {
        TempFolder folder;
        // This table is intact, yet its probe below must find nothing: one damaged file makes the
        // loader refuse the whole folder.
        folder.copy(kCp1 + "/krk.gtb.cp1", "krk.gtb.cp1");
        folder.write("kqk.gtb.cp1", bytes);
        loadCp1();
        std::string output;
        EXPECT_EQ(loadCaptured(folder.path, &output), 0);
        EXPECT_EQ(output, "# no endgame tables: " + folder.path + "/kqk.gtb.cp1 is damaged or unreadable\n");
        EXPECT_EQ(probe(kKnownPositions[0].args), kEgbbNotFound);
        EXPECT_EQ(probe_egbb_5men(0, 41, 56, kWR, 2, 0, 0, 0, 0), kEgbbNotFound);
    }
}

TEST_F(EgbbTest, ATableThatIsNoRegularFileIsRefusedWithoutWaiting) {
    TempFolder folder;
    folder.copy(kCp1 + "/krk.gtb.cp1", "krk.gtb.cp1");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A loader that simply opened the file would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((folder.path + "/kqk.gtb.cp1").c_str(), 0600), 0);
    std::string output;
    EXPECT_EQ(loadCaptured(folder.path, &output), 0);
    EXPECT_EQ(output, "# no endgame tables: " + folder.path + "/kqk.gtb.cp1 is damaged or unreadable\n");
}

TEST_F(EgbbTest, ReloadReplacesTheTables) {
    TempFolder folder;
    folder.copy(kTableRoot + "/gtb4/krk.gtb.cp4", "krk.gtb.cp4");
    loadCp1();
    std::string output;
    // Goes from five cp1 tables to a single cp4 one. KRK must still answer, now from the new file,
    // and KQK must be gone, so the tables are replaced and not merged.
    EXPECT_EQ(loadCaptured(folder.path, &output), 1);
    EXPECT_EQ(probe_egbb_5men(0, 41, 56, kWR, 2, 0, 0, 0, 0), 19999);
    EXPECT_EQ(probe(kKnownPositions[0].args), kEgbbNotFound);
    loadCp1();
    EXPECT_EQ(probe(kKnownPositions[0].args), 19999);
}

struct ArgumentsRow {
    const char* fen;
    // False when there are more men besides the kings than the three pairs can hold, as in the
    // last row with two pawns and two knights.
    bool listed;
    int args[9];
};

// White's men come before black's, and within a colour pawns come first: b2 and d1 give kWP 9,
// then kWQ 3. Two men of one kind go by rising square, as the rooks on 0 and 7. No tables are
// needed, hence no fixture.
TEST(BitbaseArguments, PieceOrderAndNumbers) {
    const ArgumentsRow rows[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, {0, 4, 60, 0, 0, 0, 0, 0, 0}},
        {"4k3/8/8/8/8/8/1P6/3QK2n w - - 0 1", true, {0, 4, 60, kWP, 9, kWQ, 3, kBN, 7}},
        {"r3k3/8/8/8/8/8/8/R3K2R b - - 0 1", true, {1, 4, 60, kWR, 0, kWR, 7, kBR, 56}},
        {"4k3/2p5/8/8/8/1b6/8/4K1N1 w - - 0 1", true, {0, 4, 60, kWN, 6, kBP, 50, kBB, 17}},
        {"1k6/8/8/8/q7/8/4B3/7K b - - 0 1", true, {1, 7, 57, kWB, 12, kBQ, 24, 0, 0}},
        {"k7/7p/8/8/8/8/6P1/K7 w - - 0 1", true, {0, 0, 56, kWP, 14, kBP, 55, 0, 0}},
        {"4k3/8/8/8/8/8/PP6/N3K2n w - - 0 1", false, {}},
    };
    for (const ArgumentsRow& row : rows) {
        PlyRecord& root = setUp(row.fen);
        // Left unset on purpose of the comparison below: unused pairs match only if probeArguments
        // writes their zeros itself.
        int args[9];
        ASSERT_EQ(probeArguments(testPosition(), root.side, args), row.listed) << row.fen;
        if (!row.listed) continue;
        for (int i = 0; i < 9; ++i) EXPECT_EQ(args[i], row.args[i]) << row.fen << " argument " << i;
    }
}

// loadBitbases under each setting of the two options.
TEST_F(EgbbTest, LoadFollowsTheOptions) {
    struct Row {
        bool on;
        std::string folder, output;
        // Says that a load was tried, not that it found tables: the row with the nonexistent
        // folder expects true.
        bool ready;
    };
    const std::string cp1Lines = "# 5 endgame tables (Gaviota cp1) in " + kCp1 + "/, cache 4194304 bytes\n";
    const std::string cp1Slash = "# 5 endgame tables (Gaviota cp1) in " + kCp1 + "//, cache 4194304 bytes\n";
    const Row rows[] = {
        {false, kCp1, "", false},
        {true, "", "", false},
        {true, kCp1, "# before load_egbb_5men (" + kCp1 + "/)\n" + cp1Lines + "# after load_egbb_5men\n", true},
        {true, kCp1 + "/", "# before load_egbb_5men (" + kCp1 + "//)\n" + cp1Slash + "# after load_egbb_5men\n", true},
        {true, "/nonexistent",
         "# before load_egbb_5men (/nonexistent/)\n# no endgame tables: cannot read /nonexistent/ (no file or folder of "
         "that name)\n# after load_egbb_5men\n",
         true},
    };
    for (const Row& row : rows) {
        // Every row begins with the cp1 tables loaded, so that leftovers would show. Only the
        // second reload's output is compared.
        setOptionCheck(Option::kUseBitbases, true);
        setOptionString(Option::kEgbbDir, kCp1.c_str());
        testing::internal::CaptureStdout();
        reloadBitbases(testEngine());
        testing::internal::GetCapturedStdout();
        setOptionCheck(Option::kUseBitbases, row.on);
        // The reload adds a slash to the folder whether or not it already ends in one, which is
        // why the second cp1 row expects a double slash in its messages.
        setOptionString(Option::kEgbbDir, row.folder.c_str());
        testing::internal::CaptureStdout();
        reloadBitbases(testEngine());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.output) << row.folder;
        EXPECT_EQ(bitbasesReady, row.ready) << row.folder;
        // Whatever the options, only a good folder answers: nothing stale is left.
        EXPECT_EQ(probe(kKnownPositions[0].args) == 19999, row.ready && row.folder.find(kCp1) == 0) << row.folder;
    }
}

// The load's lines are captured and dropped, and its success is not checked here; a caller has to
// notice missing tables through its own expectations.
void enableBitbases(const std::string& folder) {
    setOptionCheck(Option::kUseBitbases, true);
    setOptionString(Option::kEgbbDir, folder.c_str());
    testing::internal::CaptureStdout();
    reloadBitbases(testEngine());
    testing::internal::GetCapturedStdout();
}

// The evaluation takes a found score as it is, exact, and counts the hit;
// positions without tables or with more men go to the ordinary evaluation.
// (Positions no other test evaluates, so that no cached score answers first.)
TEST_F(EgbbTest, EvaluationUsesFoundScores) {
    enableBitbases(kCp1);
    testEval().bitbaseHits = 0;
    struct Row {
        const char* fen;
        bool exact;
    };
    const Row rows[] = {
        {"8/8/k7/8/8/8/1K6/2Q5 b - - 0 1", true},        {"k7/8/1K6/8/8/8/8/1R6 w - - 0 1", true},
        {"8/8/8/8/8/8/k1K5/7q w - - 0 1", true},         {"4k3/8/8/8/8/8/3P4/3K4 b - - 0 1", true},
        {"8/8/8/8/3k4/8/8/KN6 w - - 0 1", true},         {"8/8/8/8/2k5/8/1r6/K7 w - - 0 1", true},
        {"8/8/8/8/2k5/8/1r6/K6Q w - - 0 1", false},      {"8/8/8/8/2k5/p7/1r6/K6Q w - - 0 1", false},
    };
    int expectedHits = 0;
    for (const Row& row : rows) {
        PlyRecord& root = setUp(row.fen);
        int args[9];
        // The result can go unchecked because no row has more than three men besides the kings, so
        // the arguments always fit.
        probeArguments(testPosition(), root.side, args);
        int expected = probe(args);
        int32_t kind = -1;
        int32_t score = evalFen(row.fen, &kind);
        // The running total is compared after each row, so a position without tables must add
        // nothing. The direct probe above is not counted either; the six exact rows end at 6.
        expectedHits += row.exact;
        EXPECT_EQ(kind == kEvalExact, row.exact) << row.fen;
        // The other rows get an ordinary evaluation, whose value is not this test's concern.
        if (row.exact) {
            EXPECT_EQ(score, expected) << row.fen;
        }
        EXPECT_EQ(testEval().bitbaseHits, expectedHits) << row.fen;
    }
    testEval().bitbaseHits = 0;
    EXPECT_EQ(testEval().bitbaseHits, 0);
    testEval().bitbaseHits = INT32_MAX;  // the count stops at its top
    PlyRecord& root = setUp(rows[0].fen);
    int32_t score;
    // Called directly, so the cache plays no part. The probe must still succeed with the count at
    // INT32_MAX, where one more step would overflow a signed integer.
    EXPECT_TRUE(probeBitbase(testPosition(), root.side, score, testEval().bitbaseHits));
    EXPECT_EQ(testEval().bitbaseHits, INT32_MAX);
    testEval().bitbaseHits = 0;

    setOptionCheck(Option::kUseBitbases, false);
    reloadBitbases(testEngine());
    int32_t kind = -1;
    // The queen is on g1, not on h1 as in the row above, so an exact score cached earlier cannot
    // answer for this position.
    evalFen("8/8/8/8/8/8/k1K5/6q1 w - - 0 1", &kind);
    EXPECT_NE(kind, kEvalExact);
    EXPECT_EQ(testEval().bitbaseHits, 0);
}

// Tables change the scores of small endings, so a load forgets the cached
// evaluations (with 4- and 5-man tables those endings reach the cache).
TEST_F(EgbbTest, LoadingTablesEmptiesTheEvaluationCache) {
    PlyRecord& root = setUp("8/8/k7/8/8/8/1K6/2Q5 b - - 0 1");
    // The score is arbitrary; only the presence of the entry matters.
    evalCacheStore(testEval().cache, root, 1234);
    // Proves that the entry was there before the load. Without it, a store that kept nothing would
    // look like an emptied cache.
    ASSERT_NE(evalCacheProbe(testEval().cache, root), nullptr);
    enableBitbases(kCp1);
    EXPECT_EQ(evalCacheProbe(testEval().cache, root), nullptr);
}
}  // namespace
