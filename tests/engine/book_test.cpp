// The position book: file access and diagnostics, Polyglot keys, book move
// words, the weighted choice and the showbook listing, on hand-made books,
// books made by polyglot and the Debian book of gnuchess.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/notation.h"
#include "board/position.h"
#include "engine/book.h"
#include "engine/context.h"

namespace {

// The key of the start position, equal to the first row of kPublishedKeys; the hand-made entries
// are filed under it.
constexpr uint64_t kStartKey = 0x463b96181691fc9cULL;

// Runs the call with standard output going to a file and returns what it wrote.
std::string captureOutput(const std::function<void()>& call) {
    // Text still in the stdio buffer must leave before the descriptor is switched, or it would
    // land in the captured output.
    fflush(stdout);
    FILE* sink = tmpfile();
    // The switch is made on the file descriptor, not on the stream, so output of a forked child is
    // caught as well; ReadOnlyFileOpens relies on that.
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    call();
    // This flush has to come before the old descriptor is restored, or the call's last text would
    // go to the real output.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with sink, so after the writes the offset
    // stands at the end.
    rewind(sink);
    for (int c; (c = fgetc(sink)) != EOF;) text += static_cast<char>(c);
    fclose(sink);
    return text;
}

// Line ends are dropped, and a final newline adds no empty line, so the size is the number of
// printed lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// A fresh folder for one test's files, removed with its contents afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quillon-book-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The stream is closed on return, so the bytes have left its buffer before a test opens the file
// as a book.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

void appendBigEndian(std::string& bytes, uint64_t value, int size) {
    // The most significant byte goes first: 0x1112 with size 2 gives 0x11 at shift 8 and then 0x12
    // at shift 0.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
}

// One entry takes 8 + 2 + 2 + 2 + 2 = 16 bytes. Entries are written in the order given, so a test
// that needs sorted keys must pass them sorted.
std::string encodeEntries(const std::vector<BookEntry>& entries) {
    std::string bytes;
    for (const BookEntry& entry : entries) {
        appendBigEndian(bytes, entry.key, 8);
        appendBigEndian(bytes, entry.move, 2);
        appendBigEndian(bytes, entry.weight, 2);
        appendBigEndian(bytes, entry.n, 2);
        appendBigEndian(bytes, entry.sum, 2);
    }
    return bytes;
}

// Book move word of a coordinate text such as "e2e4", "e1h1" or "e7e8q".
uint16_t bookWord(const char* text) {
    // Squares count from a1 = 0 along the ranks: for "e2e4", from is 4 + 8 * 1 = 12 and to is 4 +
    // 8 * 3 = 28.
    int from = (text[0] - 'a') + 8 * (text[1] - '1');
    int to = (text[2] - 'a') + 8 * (text[3] - '1');
    int promotion = 0;
    // The leading blank shifts the letters to 1 to 4, because 0 stands for no promotion; a queen
    // gives 4.
    if (text[4]) promotion = static_cast<int>(std::string(" nbrq").find(text[4]));
    // The target takes bits 0 to 5, the origin bits 6 to 11 and the promotion starts at bit 12, so
    // "e2e4" becomes 28 + 12 * 64 = 796.
    return static_cast<uint16_t>(to | from << 6 | promotion << 12);
}

// An engine context whose book the test opens.
class BookFiles : public ::testing::Test {
protected:
    void SetUp() override { bookInit(book); }
    // Runs before the members are destroyed, so the book is closed before its folder is removed
    // and its context freed. It also runs for tests that never opened a book.
    void TearDown() override { book_close(book); }
    // Returns what book_open printed; whether a book is open afterwards is read from
    // bookEntryCount.
    std::string openBook(const std::string& path) {
        return captureOutput([&] { book_open(book, path.c_str()); });
    }
    std::unique_ptr<EngineContext> ctx = std::make_unique<EngineContext>();
    // Refers into *ctx and so must stay declared after it, since members are initialised in the
    // order of declaration.
    Book& book = ctx->book;
    TempFolder folder;
};

TEST_F(BookFiles, ReadsBigEndianFields) {
    std::string path = folder.file("one.bin");
    // All bytes of an entry differ, so a swapped or shifted byte shows at once. The second entry
    // has the top bit set in every byte, which would expose sign extension.
    writeBytes(path, encodeEntries({{0x0102030405060708ULL, 0x1112, 0x2122, 0x3132, 0x4142},
                                    {0xF1F2F3F4F5F6F7F8ULL, 0xA1A2, 0xB1B2, 0xC1C2, 0xD1D2}}));
    EXPECT_EQ(openBook(path), "# 2 book positions in " + path + "\n");
    ASSERT_EQ(bookEntryCount(book), 2);

    BookEntry entry{};
    // Entry 1 is read before entry 0, so read_entry has to seek to the index and cannot just read
    // on.
    read_entry(book, &entry, 1);
    EXPECT_EQ(entry.key, 0xF1F2F3F4F5F6F7F8ULL);
    EXPECT_EQ(entry.move, 0xA1A2);
    EXPECT_EQ(entry.weight, 0xB1B2);
    EXPECT_EQ(entry.n, 0xC1C2);
    EXPECT_EQ(entry.sum, 0xD1D2);
    read_entry(book, &entry, 0);
    EXPECT_EQ(entry.key, 0x0102030405060708ULL);
    EXPECT_EQ(entry.sum, 0x4142);
    // The file position is now the start of entry 1.
    EXPECT_EQ(read_integer(book, 3), 0xF1F2F3ULL);
    EXPECT_EQ(read_integer(book, 1), 0xF4ULL);
}

TEST_F(BookFiles, ReadPastTheEndReportsEofAndGivesZero) {
    std::string path = folder.file("short.bin");
    // The file is one entry and two bytes more, 18 in all. Once entry 0 is read, a 4-byte read
    // finds only two bytes and must give 0, not the part it did read.
    writeBytes(path, encodeEntries({{0x0102030405060708ULL, 1, 2, 3, 4}}) + "\x77\x66");
    openBook(path);
    BookEntry entry{};
    read_entry(book, &entry, 0);
    // Starts at 1 so that the 0 checked below must come from the call.
    uint64_t value = 1;
    std::string output = captureOutput([&] { value = read_integer(book, 4); });
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(output, "# read_integer(): fgetc(): EOF reached\n\n");
}

// One file content with the message and entry count that opening it must give.
struct OpenCase {
    const char* name;
    std::string contents;
    const char* expected;  // the diagnostic, with {} for the file name
    int64_t count;
};

TEST_F(BookFiles, OpenReportsSizeOrEmptiness) {
    const std::string entry = encodeEntries({{kStartKey, bookWord("e2e4"), 1, 0, 0}});
    // The count is the file size divided by 16 and rounded down: 15 bytes give 0 and count as
    // empty, 20 bytes give 1, 32 bytes give 2.
    const OpenCase cases[] = {
        {"zero", "", "# book_open(): empty file\n\n", 0},
        {"fifteen", entry.substr(0, 15), "# book_open(): empty file\n\n", 0},
        {"sixteen", entry, "# 1 book positions in {}\n", 1},
        {"twenty", entry + "abcd", "# 1 book positions in {}\n", 1},
        {"thirtytwo", entry + entry, "# 2 book positions in {}\n", 2},
    };
    for (const OpenCase& test : cases) {
        std::string path = folder.file(test.name);
        writeBytes(path, test.contents);
        std::string expected = test.expected;
        // The messages for empty files do not name the file, so they have no marker to replace.
        if (size_t at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, path);
        EXPECT_EQ(openBook(path), expected) << test.name;
        EXPECT_EQ(bookEntryCount(book), test.count) << test.name;
    }
}

TEST_F(BookFiles, MissingFileOrFolderIsReportedAndLeavesNoBook) {
    std::string missing = folder.file("absent.bin");
    EXPECT_EQ(openBook(missing), "# book_open(): can't open file \"" + missing + "\": no file or folder of that name\n\n");
    EXPECT_EQ(bookEntryCount(book), 0);

    // A folder exists and so gets a different reason from the missing file, but it leaves the book
    // just as empty.
    EXPECT_EQ(openBook(folder.path()), "# book_open(): can't open file \"" + folder.path() + "\": Is a directory\n\n");
    EXPECT_EQ(bookEntryCount(book), 0);
}

// A FIFO without a writer: the open must not wait for one, and it is no book.
TEST_F(BookFiles, FifoIsNotWaitedFor) {
    std::string path = folder.file("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so a wait would show as a
    // test that hangs here.
    EXPECT_EQ(openBook(path), "# book_open(): can't open file \"" + path + "\": not a regular file\n\n");
    EXPECT_EQ(bookEntryCount(book), 0);
}

TEST_F(BookFiles, OpeningAnotherBookReplacesTheFirst) {
    std::string two = folder.file("two.bin");
    writeBytes(two, encodeEntries({{1, 1, 1, 0, 0}, {2, 1, 1, 0, 0}}));
    openBook(two);
    ASSERT_EQ(bookEntryCount(book), 2);
    // A failed open still closes the book that was open before. rfind with position 0 only looks
    // at the start of the text, so this is a prefix check.
    EXPECT_EQ(openBook(folder.file("absent.bin")).rfind("# book_open(): can't open file", 0), 0u);
    EXPECT_EQ(bookEntryCount(book), 0);
}

// A book the user may read but not write: opened as another user when the
// test runs as root, who could write any file.
TEST_F(BookFiles, ReadOnlyFileOpens) {
    std::string path = folder.file("readonly.bin");
    writeBytes(path, encodeEntries({{kStartKey, bookWord("e2e4"), 1, 0, 0}}));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // mkdtemp makes a folder that only its owner can enter; the other user needs search permission
    // to reach the file.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);

    int status = -1;
    std::string output = captureOutput([&] {
        // The change of user cannot be undone, so it happens in a child process and the test
        // process keeps its rights.
        pid_t child = fork();
        if (child == 0) {
            // The group has to change first: once the user is no longer root, setgid would be
            // refused.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            // Makes sure the case is a real one: if the file could still be written, opening it
            // would prove nothing about read-only books.
            if (access(path.c_str(), W_OK) == 0) _exit(3);
            book_open(book, path.c_str());
            // _exit runs no destructors, so the child does not delete the parent's folder. It
            // flushes no stdio buffer either, so the line expected below arrives only if book_open
            // has flushed it.
            _exit(bookEntryCount(book) == 1 ? 0 : 4);
        }
        // Waiting inside the captured call ensures that the child's output is complete before the
        // file is read back.
        waitpid(child, &status, 0);
    });
    // Fails if a signal ended the child, in which case there would be no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: cannot drop root, 3: file writable, 4: book not opened";
    EXPECT_EQ(output, "# 1 book positions in " + path + "\n");
}

// The engine context holding one set-up position.
class BookPositions : public BookFiles {
protected:
    // The tables are shared by all tests of a suite and must be ready before the first board is
    // set up. The suites derived from this fixture inherit the function.
    static void SetUpTestSuite() {
        initAttackTables();
        initHashKeys();
    }
    // Not the SetUp hook of the fixture, which differs only in its first letter: tests call this
    // one themselves, as often as they need a new position.
    void setUp(const char* fen) { setBoard(ctx->worker.pos, fen); }
};

// Keys published with the Polyglot format, and the moves from the start position that reach them.
struct KeyCase {
    // In kDebianPositions a 0 here means that no key is given and the comparison is left out.
    uint64_t key;
    const char* moves;
    const char* fen;
};

// Each row gives the same position twice, as moves and as FEN, so keys can be checked after a
// set-up and after play. The f6 and c3 squares are named because a pawn stands ready to capture
// there.
const KeyCase kPublishedKeys[] = {
    {0x463b96181691fc9cULL, "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {0x823c9b50fd114196ULL, "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {0x0756b94461c50fb0ULL, "e2e4 d7d5", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
    {0x662fafb965db29d4ULL, "e2e4 d7d5 e4e5", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2"},
    {0x22a48b5a8e47ff78ULL, "e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
    {0x652a607ca3f242c1ULL, "e2e4 d7d5 e4e5 f7f5 e1e2",
     "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 1 3"},
    {0x00fdd303c946bdd9ULL, "e2e4 d7d5 e4e5 f7f5 e1e2 e8f7",
     "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 2 4"},
    {0x3c8123ea7b067637ULL, "a2a4 b7b5 h2h4 b5b4 c2c4",
     "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3"},
    {0x5c3f9b829b279560ULL, "a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3",
     "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 1 4"},
};

// Covers keys computed from parsed text, where rights and the en passant square come straight from
// the FEN fields.
TEST_F(BookPositions, KeysOfSetUpPositionsArePolyglots) {
    for (const KeyCase& test : kPublishedKeys) {
        setUp(test.fen);
        EXPECT_EQ(bookKey(ctx->worker.pos), test.key) << test.fen;
    }
}

// Covers the state that played moves leave behind: rights lost by king and rook moves, and en
// passant squares that appear and expire again. FAdvance gives 1 for a move it has played.
TEST_F(BookPositions, KeysAlongPlayedMovesArePolyglots) {
    for (const KeyCase& test : kPublishedKeys) {
        setUp(kStartFen);
        std::istringstream moves(test.moves);
        for (std::string move; moves >> move;) ASSERT_EQ(FAdvance(ctx->worker.pos, move.c_str()), 1) << move;
        EXPECT_EQ(bookKey(ctx->worker.pos), test.key) << test.moves;
    }
}

TEST_F(BookPositions, EnPassantSquareCountsOnlyWhenACaptureIsPossible) {
    // After 1.e4 no black pawn can take on e3: the same key as without the square.
    setUp("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(bookKey(ctx->worker.pos), 0x823c9b50fd114196ULL);
}

struct WordCase {
    const char* fen;
    const char* word;
    // 0 means that the word gives no move in this position.
    Move expected;
};

TEST_F(BookPositions, BookWordsBecomeEngineMoves) {
    const char* castling = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    const char* castlingBlack = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1";
    // The pawn on e7 can promote by moving to e8 or by taking the rook on d8, so both kinds share
    // this position.
    const char* promotion = "3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1";
    // A book word holds only squares and a promotion, so the moving piece, the capture and the
    // special kinds must come from the board. Castling is written as the king taking its own rook:
    // e1h1 becomes e1 to g1 and e1a1 becomes e1 to c1, while e1f1 stays a plain king move.
    const WordCase cases[] = {
        {kStartFen, "e2e4", packMove(E2, E4, kWhitePawn, 0)},
        {kStartFen, "g1f3", packMove(G1, F3, kWhiteKnight, 0)},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "g8f6", packMove(G8, F6, kBlackKnight, 0)},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", packMove(E4, D5, kWhitePawn, kBlackPawn)},
        {"4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", "d5e4", packMove(D5, E4, kBlackPawn, kWhitePawn)},
        {castling, "e1h1", packMove(E1, G1, kWhiteCastles, 0)},
        {castling, "e1a1", packMove(E1, C1, kWhiteCastles, 0)},
        {castlingBlack, "e8h8", packMove(E8, G8, kBlackCastles, 0)},
        {castlingBlack, "e8a8", packMove(E8, C8, kBlackCastles, 0)},
        {castling, "e1f1", packMove(E1, F1, kWhiteKing, 0)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", packMove(E5, D6, kWhitePawn, kEpTakesBlackPawn)},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", packMove(E4, D3, kBlackPawn, kEpTakesWhitePawn)},
        {promotion, "e7e8q", packMove(E7, E8, kWhitePromotes, 0, kPromoteQueen)},
        {promotion, "e7e8r", packMove(E7, E8, kWhitePromotes, 0, kPromoteRook)},
        {promotion, "e7e8b", packMove(E7, E8, kWhitePromotes, 0, kPromoteBishop)},
        {promotion, "e7e8n", packMove(E7, E8, kWhitePromotes, 0, kPromoteKnight)},
        {promotion, "e7d8n", packMove(E7, D8, kWhitePromotes, kBlackRook, kPromoteKnight)},
        {"4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", "a2b1q", packMove(A2, B1, kBlackPromotes, kWhiteKnight, kPromoteQueen)},
        // Onto a piece of the mover's own colour without being castling: no move.
        {kStartFen, "d1e1", 0},
        {kStartFen, "e1f1", 0},
        {castling, "a1e1", 0},
    };
    for (const WordCase& test : cases) {
        setUp(test.fen);
        EXPECT_EQ(bookToMove(bookWord(test.word), ctx->worker.pos), test.expected) << test.fen << " " << test.word;
    }
}

// The book of one test, written from its entries.
class HandMadeBook : public BookPositions {
protected:
    // The file is replaced and reopened on each call, so one test can go through several books.
    void write(const std::vector<BookEntry>& entries) {
        path = folder.file("hand.bin");
        writeBytes(path, encodeEntries(entries));
        openBook(path);
        // A failed ASSERT leaves only this function; the calling test carries on with its next
        // line.
        ASSERT_EQ(bookEntryCount(book), static_cast<int64_t>(entries.size()));
    }
    // One bookMove call: its result, chosen move and candidate lines.
    struct Choice {
        bool found;
        Move move;
        std::vector<std::string> lines;
    };
    Choice choose() {
        // The move starts as 0, so a call that finds nothing does not leave a chance value in it.
        Choice choice{false, 0, {}};
        // bookMove prints a line for each candidate while it chooses, and returns whether it found
        // a move; the capture keeps both.
        std::string output = captureOutput([&] { choice.found = bookMove(*ctx, &choice.move); });
        choice.lines = splitLines(output);
        return choice;
    }
    // showBook is given the root record of the position that bookMove would look up, so both work
    // on the same entries.
    std::string listing() {
        return captureOutput([&] { showBook(*ctx, &ctx->worker.pos.ply[0]); });
    }
    std::string path;
};

const Move kE2E4 = packMove(E2, E4, kWhitePawn, 0);
const Move kD2D4 = packMove(D2, D4, kWhitePawn, 0);

TEST_F(HandMadeBook, SingleEntryOfWeightZeroIsNeverChosen) {
    // With weight 0 the running total stays 0. The entry is still printed as a candidate but
    // cannot win, so no move is found.
    write({{kStartKey, bookWord("e2e4"), 0, 0, 0}});
    setUp(kStartFen);
    Choice choice = choose();
    EXPECT_FALSE(choice.found);
    ASSERT_EQ(choice.lines.size(), 1u);
    EXPECT_EQ(choice.lines[0], "# e2e4 score=       0 rand_score(0)=       0");
}

TEST_F(HandMadeBook, SingleWeightedEntryIsAlwaysChosen) {
    write({{kStartKey, bookWord("e2e4"), 1, 0, 0}});
    setUp(kStartFen);
    for (int run = 0; run < 50; ++run) {
        Choice choice = choose();
        ASSERT_TRUE(choice.found);
        EXPECT_EQ(choice.move, kE2E4);
        // The random score lies below the running total, and with a total of 1 only 0 is left. The
        // whole line can therefore be compared.
        EXPECT_EQ(choice.lines, std::vector<std::string>{"# e2e4 score=       1 rand_score(1)=       0"});
    }
}

TEST_F(HandMadeBook, EntryBelowAThirdOfTheFirstIsNeverChosen) {
    // A third of the first weight is 100, so 99 just misses the bar. It still adds to the running
    // total, which is why the second line shows 300 + 99 = 399.
    write({{kStartKey, bookWord("e2e4"), 300, 0, 0}, {kStartKey, bookWord("d2d4"), 99, 0, 0}});
    setUp(kStartFen);
    for (int run = 0; run < 200; ++run) {
        Choice choice = choose();
        ASSERT_TRUE(choice.found);
        EXPECT_EQ(choice.move, kE2E4);
        ASSERT_EQ(choice.lines.size(), 2u);
        EXPECT_TRUE(choice.lines[1].starts_with("# d2d4 score=      99 rand_score(399)=")) << choice.lines[1];
    }
}

// The bar is a third of the first weight that makes the running total
// non-zero: a first weight of 2 sets none for the entries after it.
TEST_F(HandMadeBook, BarIsSetOnlyWhileTheTotalIsZero) {
    // The zero weight leaves the total at 0, so d2d4 sets the bar, and a third of 2 is too small
    // to exclude anything. The later 300 does not raise it: if it did, the bar would be 100 and
    // the knight move with 60 could not win.
    write({{kStartKey, bookWord("e2e4"), 0, 0, 0},
           {kStartKey, bookWord("d2d4"), 2, 0, 0},
           {kStartKey, bookWord("c2c4"), 300, 0, 0},
           {kStartKey, bookWord("g1f3"), 60, 0, 0}});
    setUp(kStartFen);
    bool knightChosen = false;
    // The loop ends at the first success. The knight move holds 60 of a total of 362, so with a
    // choice by weight 300 runs without it are practically impossible.
    for (int run = 0; run < 300 && !knightChosen; ++run) {
        Choice choice = choose();
        ASSERT_TRUE(choice.found);
        ASSERT_EQ(choice.lines.size(), 4u);
        knightChosen = choice.move == packMove(G1, F3, kWhiteKnight, 0);
    }
    EXPECT_TRUE(knightChosen);
}

TEST_F(HandMadeBook, EqualWeightsAreBothChosen) {
    // With equal weights, one of the two moves failing to turn up in 200 runs is practically
    // impossible, so the test needs no fixed seed.
    write({{kStartKey, bookWord("e2e4"), 100, 0, 0}, {kStartKey, bookWord("d2d4"), 100, 0, 0}});
    setUp(kStartFen);
    int chosen[2] = {0, 0};
    for (int run = 0; run < 200; ++run) {
        Choice choice = choose();
        ASSERT_TRUE(choice.found);
        ASSERT_TRUE(choice.move == kE2E4 || choice.move == kD2D4);
        // The comparison serves as index: 0 counts e2e4 and 1 counts d2d4.
        ++chosen[choice.move == kD2D4];
        // The random score of the running total 200 lies below it.
        int score = std::atoi(choice.lines[1].substr(choice.lines[1].find(")=") + 2).c_str());
        EXPECT_GE(score, 0);
        EXPECT_LT(score, 200);
    }
    EXPECT_GT(chosen[0], 0);
    EXPECT_GT(chosen[1], 0);
}

TEST_F(HandMadeBook, EmptyAndIllegalMovesAreSkippedSilently) {
    // The four words are an empty move, a pawn step that is too long, a move of the opponent's
    // pawn and a legal knight move. The heavy weights of the first three must not enter the total,
    // which stays at 6.
    write({{kStartKey, 0, 500, 0, 0},
           {kStartKey, bookWord("e2e5"), 500, 0, 0},
           {kStartKey, bookWord("e7e5"), 500, 0, 0},
           {kStartKey, bookWord("g1f3"), 6, 2, 1}});
    setUp(kStartFen);
    Choice choice = choose();
    ASSERT_TRUE(choice.found);
    EXPECT_EQ(choice.move, packMove(G1, F3, kWhiteKnight, 0));
    // The random score is copied from the line itself, so only the text up to ")=" is really
    // compared.
    EXPECT_EQ(choice.lines, std::vector<std::string>{"# g1f3 score=       6 rand_score(6)=" +
                                                     choice.lines[0].substr(choice.lines[0].find(")=") + 2)});
    // The last figure is 50 * sum / n, here 50 * 1 / 2 = 25.0.
    EXPECT_EQ(listing(), " g1f3 \tcount=       6\t n=       2\t sum=       1\t 25.0\n1 moves\n");
}

TEST_F(HandMadeBook, AbsentPositionFindsNothingAndPrintsNoCandidates) {
    // Both neighbours differ by one from the wanted key, so a search that stops beside it must
    // still compare the key before taking an entry.
    write({{kStartKey - 1, bookWord("e2e4"), 10, 0, 0}, {kStartKey + 1, bookWord("e2e4"), 10, 0, 0}});
    setUp(kStartFen);
    Choice choice = choose();
    EXPECT_FALSE(choice.found);
    EXPECT_TRUE(choice.lines.empty());
    EXPECT_EQ(listing(), "0 moves\n");
}

TEST_F(HandMadeBook, NoBookOpenFindsNothingAndListsNothing) {
    setUp(kStartFen);
    Choice choice = choose();
    EXPECT_FALSE(choice.found);
    EXPECT_TRUE(choice.lines.empty());
    // With no book open not even the count line appears, unlike the "0 moves" for a position
    // missing from an open book.
    EXPECT_EQ(listing(), "");
}

// The position's run is found by halving wherever it lies among other keys,
// and ends where the key changes or the file ends.
TEST_F(HandMadeBook, FindsTheWholeRunAmongOtherKeys) {
    setUp(kStartFen);
    // The two counts move the run of three to the start, the middle and the end of files of 3 to
    // 45 entries, so the halving starts from many different midpoints.
    for (int before : {0, 1, 2, 7, 37}) {
        for (int after : {0, 1, 5}) {
            std::vector<BookEntry> entries;
            // Counting down from before makes the keys rise towards the start key; a search by
            // halving needs them sorted.
            for (int i = before; i > 0; --i) entries.push_back({kStartKey - i, bookWord("d2d4"), 9, 0, 0});
            entries.push_back({kStartKey, bookWord("e2e4"), 30, 4, 6});
            entries.push_back({kStartKey, bookWord("c2c4"), 20, 0, 3});
            entries.push_back({kStartKey, bookWord("b1c3"), 10, 0, 0});
            for (int i = 1; i <= after; ++i) entries.push_back({kStartKey + i, bookWord("d2d4"), 9, 0, 0});
            write(entries);
            std::vector<std::string> lines = splitLines(listing());
            ASSERT_EQ(lines.size(), 4u) << before << " " << after;
            // 50 * 6 / 4 = 75.0.
            EXPECT_EQ(lines[0], " e2e4 \tcount=      30\t n=       4\t sum=       6\t 75.0");
            // An entry that counts no games has no score to give.
            EXPECT_EQ(lines[1], " c2c4 \tcount=      20\t n=       0\t sum=       3");
            EXPECT_EQ(lines[2], " b1c3 \tcount=      10\t n=       0\t sum=       0");
            EXPECT_EQ(lines[3], "3 moves");
        }
    }
}

// Reads a book file on its own, entry by entry, for the listings it must give.
std::vector<BookEntry> entriesOfKey(const std::string& path, uint64_t key) {
    // A plain scan of the whole file that shares no lookup code with the engine and does not
    // depend on the order of the entries.
    std::ifstream in(path, std::ios::binary);
    std::vector<BookEntry> found;
    unsigned char bytes[16];
    auto field = [&](int at, int size) {
        uint64_t value = 0;
        // Collects the bytes with the highest first. They are unsigned, so values above 0x7f do
        // not spill into the upper bits.
        for (int i = 0; i < size; ++i) value = value << 8 | bytes[at + i];
        return value;
    };
    // A tail shorter than 16 bytes makes the read fail and ends the loop, so it is never taken for
    // an entry.
    while (in.read(reinterpret_cast<char*>(bytes), 16)) {
        if (field(0, 8) != key) continue;
        found.push_back({key, static_cast<uint16_t>(field(8, 2)), static_cast<uint16_t>(field(10, 2)),
                         static_cast<uint16_t>(field(12, 2)), static_cast<uint16_t>(field(14, 2))});
    }
    return found;
}

// The showbook listing of these entries: king-takes-rook written as the
// king's two-square move, the promotion letter in upper case, the score of
// the games only for an entry that counts games.
std::string expectedListing(const std::vector<BookEntry>& entries) {
    std::string text;
    for (const BookEntry& entry : entries) {
        // Takes the word apart in the layout that bookWord builds: six bits for the target, six
        // for the origin, three for the promotion.
        int to = entry.move & 63;
        int from = (entry.move >> 6) & 63;
        int promotion = (entry.move >> 12) & 7;
        // For e1h1 the target 7 lies above the origin 4 and becomes 6, which is g1; for e1a1 it
        // becomes 2, which is c1. Only squares are compared, so the piece on e1 or e8 has to be
        // the king in the positions used.
        if ((from == E1 && (to == H1 || to == A1)) || (from == E8 && (to == H8 || to == A8)))
            to = to > from ? from + 2 : from - 2;
        char move[32];
        // The temporary string lives until the end of the full expression, so its c_str stays
        // valid while snprintf reads it.
        snprintf(move, sizeof move, "%c%c%c%c%s", 'a' + from % 8, '1' + from / 8, 'a' + to % 8, '1' + to / 8,
                 promotion ? std::string(1, " NBRQ"[promotion]).c_str() : "");
        char line[128];
        snprintf(line, sizeof line, " %s \tcount=%8d\t n=%8d\t sum=%8d", move, entry.weight, entry.n, entry.sum);
        text += line;
        // Also keeps the division below from having a zero divisor.
        if (entry.n > 0) {
            snprintf(line, sizeof line, "\t %3.1f", 50.0f * entry.sum / entry.n);
            text += line;
        }
        text += "\n";
    }
    return text + std::to_string(entries.size()) + " moves\n";
}

const char* const kDebianBook = "/usr/share/games/gnuchess/book.bin";

// Positions, with their Polyglot keys, that the Debian book holds.
const KeyCase kDebianPositions[] = {
    kPublishedKeys[0],
    kPublishedKeys[1],
    kPublishedKeys[2],
    {0, "d2d4 d7d5 c2c4", "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2"},
    {0, "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3",
     "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq - 2 5"},
    // Castling king-side is a book move here (1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6).
    {0, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6",
     "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 5"},
};

TEST_F(HandMadeBook, DebianBookListsWhatTheFileHolds) {
    // Without the book the test fails with this hint; it is not skipped.
    ASSERT_EQ(access(kDebianBook, R_OK), 0) << "the Debian package gnuchess-book is not installed";
    struct stat status;
    ASSERT_EQ(stat(kDebianBook, &status), 0);
    // The expected count comes from the size of the installed file, so another edition of the book
    // does not break this line.
    EXPECT_EQ(openBook(kDebianBook),
              "# " + std::to_string(status.st_size / 16) + " book positions in " + kDebianBook + "\n");
    bool castles = false;
    for (const KeyCase& test : kDebianPositions) {
        setUp(test.fen);
        if (test.key) {
            EXPECT_EQ(bookKey(ctx->worker.pos), test.key);
        }
        // Looked up with the engine's own key, which has no other check here for the rows whose
        // key is 0.
        std::vector<BookEntry> entries = entriesOfKey(kDebianBook, bookKey(ctx->worker.pos));
        ASSERT_FALSE(entries.empty()) << test.fen;
        std::string listed = listing();
        EXPECT_EQ(listed, expectedListing(entries)) << test.fen;
        // Gathered over all positions, since only some of them offer castling; the check after the
        // loop wants it at least once.
        castles |= listed.find(" e1g1 ") != std::string::npos;

        Choice choice = choose();
        ASSERT_TRUE(choice.found) << test.fen;
        // One candidate line for each stored entry means that none was dropped as empty or
        // illegal.
        EXPECT_EQ(choice.lines.size(), entries.size());
        char text[8];
        // The blanks on both sides make the whole move text match, so a move without a promotion
        // letter cannot match one that has it.
        EXPECT_NE(listed.find(std::string(" ") + moveToText(choice.move, text) + " "), std::string::npos);
    }
    EXPECT_TRUE(castles);
}

const char* const kPolyglot = "/usr/games/polyglot";

// Drawn games, so that polyglot keeps the moves of both sides: castling on
// both wings by both colours, and an en-passant capture by each colour.
const char* const kGames =
    "[Event \"a\"]\n[Result \"1/2-1/2\"]\n\n"
    "1. e4 d5 2. e5 f5 3. exf6 Nxf6 4. Nf3 e6 5. Bc4 Be7 6. O-O O-O 1/2-1/2\n\n"
    "[Event \"b\"]\n[Result \"1/2-1/2\"]\n\n"
    "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. O-O-O O-O-O 1/2-1/2\n\n"
    "[Event \"c\"]\n[Result \"1/2-1/2\"]\n\n"
    "1. Nf3 e5 2. Nc3 e4 3. d4 exd3 1/2-1/2\n";

// A position that occurs in the sample games, with the text and the engine move its only book
// entry must give.
struct PlayedCase {
    const char* fen;
    const char* listing;
    Move expected;
};

TEST_F(HandMadeBook, PolyglotBookGivesCastlingAndEnPassantMoves) {
    ASSERT_EQ(access(kPolyglot, X_OK), 0) << "the Debian package polyglot is not installed";
    std::string pgn = folder.file("games.pgn");
    std::string bin = folder.file("games.bin");
    writeBytes(pgn, kGames);
    // A minimum of one game keeps moves that were played only once, as nearly all of these were.
    // The tool's own output goes to a log in the test folder.
    std::string command = std::string(kPolyglot) + " make-book -min-game 1 -pgn '" + pgn + "' -bin '" + bin +
                          "' > '" + folder.file("make-book.log") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    openBook(bin);
    ASSERT_GT(bookEntryCount(book), 0);

    // Each position is the one just before a special move in a single game, so the book holds
    // exactly one entry for it.
    const PlayedCase cases[] = {
        {"rnbqk2r/ppp1b1pp/4pn2/3p4/2B5/5N2/PPPP1PPP/RNBQK2R w KQkq - 2 6", "e1g1",
         packMove(E1, G1, kWhiteCastles, 0)},
        {"rnbqk2r/ppp1b1pp/4pn2/3p4/2B5/5N2/PPPP1PPP/RNBQ1RK1 b kq - 3 6", "e8g8", packMove(E8, G8, kBlackCastles, 0)},
        {"r3kbnr/pppqpppp/2n5/3p1b2/3P1B2/2N5/PPPQPPPP/R3KBNR w KQkq - 6 5", "e1c1",
         packMove(E1, C1, kWhiteCastles, 0)},
        {"r3kbnr/pppqpppp/2n5/3p1b2/3P1B2/2N5/PPPQPPPP/2KR1BNR b kq - 7 5", "e8c8",
         packMove(E8, C8, kBlackCastles, 0)},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6",
         packMove(E5, F6, kWhitePawn, kEpTakesBlackPawn)},
        {"rnbqkbnr/pppp1ppp/8/8/3Pp3/2N2N2/PPP1PPPP/R1BQKB1R b KQkq d3 0 3", "e4d3",
         packMove(E4, D3, kBlackPawn, kEpTakesWhitePawn)},
    };
    for (const PlayedCase& test : cases) {
        setUp(test.fen);
        std::vector<BookEntry> entries = entriesOfKey(bin, bookKey(ctx->worker.pos));
        ASSERT_EQ(entries.size(), 1u) << test.fen;
        EXPECT_EQ(listing(), expectedListing(entries)) << test.fen;
        // A blank, four letters, a blank and a tab make the seven characters compared.
        EXPECT_EQ(listing().substr(0, 7), std::string(" ") + test.listing + " \t") << test.fen;
        Choice choice = choose();
        ASSERT_TRUE(choice.found) << test.fen;
        EXPECT_EQ(choice.move, test.expected) << test.fen;
    }
    // The three first moves of the games, each once.
    setUp(kStartFen);
    std::vector<std::string> lines = splitLines(listing());
    // e2e4, d2d4 and g1f3, followed by the count line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "3 moves");
}

// Bytes that are no book: whatever the lookups read, they list legal moves only
// and end with the count line.
TEST_F(HandMadeBook, RandomBytesNeverListIllegalMoves) {
    // The twenty legal first moves; whatever the bytes decode to, nothing else may be listed.
    const char* legalStartMoves[] = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                     "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    // The fixed seed gives the same files on every run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    setUp(kStartFen);
    for (int round = 0; round < 20; ++round) {
        // Half the rounds hold nothing but random bytes, the others random
        // entries of the start position.
        std::string bytes;
        if (round % 2 == 0) {
            // Adding seven bytes per round makes most of these files end in the middle of an
            // entry.
            for (size_t i = 0; i < 4096 + 7 * static_cast<size_t>(round); ++i) bytes += static_cast<char>(random());
        } else {
            std::vector<BookEntry> entries;
            for (int i = 0; i < 2000; ++i) {
                uint64_t r = random();
                // One 64-bit draw is cut into the four 16-bit fields. All entries share the key,
                // so the whole file is one run for the start position.
                entries.push_back({kStartKey, static_cast<uint16_t>(r), static_cast<uint16_t>(r >> 16),
                                   static_cast<uint16_t>(r >> 32), static_cast<uint16_t>(r >> 48)});
            }
            bytes = encodeEntries(entries);
        }
        writeBytes(folder.file("random.bin"), bytes);
        openBook(folder.file("random.bin"));
        std::vector<std::string> lines = splitLines(listing());
        ASSERT_FALSE(lines.empty());
        // The last line is the count itself, so it must state one less than the number of lines.
        EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " moves");
        // Comparing i + 1 leaves out the count line.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            // Skips the leading blank and takes the four square letters.
            std::string move = lines[i].substr(1, 4);
            EXPECT_NE(std::find(std::begin(legalStartMoves), std::end(legalStartMoves), move),
                      std::end(legalStartMoves))
                << lines[i];
        }
        Choice choice = choose();
        // The choice prints each move that the listing shows, even one whose weight is 0.
        EXPECT_EQ(choice.lines.size(), lines.size() - 1);
        char text[8];
        // Purely random bytes may hold no entry for this position, so finding no move is also a
        // valid result.
        if (choice.found) {
            EXPECT_NE(listing().find(std::string(" ") + moveToText(choice.move, text) + " "), std::string::npos);
        }
    }
}

}  // namespace
