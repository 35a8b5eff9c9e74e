#include "eval/syzygy_check.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/output.h"
#include "base/text.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/syzygy.h"

namespace {

// The check of the 3- and 4-man set (35 tables, both kinds) takes some
// kSampleTimeMs; the limit leaves room for larger sets and sanitizer builds.
constexpr int kCheckTimeLimitMs = 10000;
// Past this time the child probes no more files, so that a large set on a
// slow disk is not taken for a hanging file: the files left are named
// unprobed (after kUnprobedReport) and used on the strength of their looks.
constexpr int64_t kProbingTimeMs = 7000;
constexpr const char* kUnprobedReport = "unprobed from ";
// The time the sample takes, shared out among the files (the check of a
// few files ends sooner), and the fewest positions one file gets.
constexpr int64_t kSampleTimeMs = 1500;
constexpr int kLeastSamplesPerTable = 64;
// Placements drawn for one sampled position at most: most are legal.
constexpr int kPlacementTries = 64;
constexpr uint64_t kSampleSeed = 0x9E3779B97F4A7C15u;
// Each kind's first four bytes, and the length of every table file: its
// data padded to 64 bytes, and a 16-byte checksum.
constexpr unsigned char kWdlMagic[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr unsigned char kDtzMagic[4] = {0xD7, 0x66, 0x0C, 0xA5};
constexpr long kLengthUnit = 64;
constexpr long kLengthRest = 16;
// The longest distance to zeroing a table holds, with room for the
// library's rounding.
constexpr int kLongestDtz = 1100;
constexpr int kRuleLimitPlies = 100;  // the 50-move rule's plies
// Plies a stored distance may be off: tables of long distances store them halved.
constexpr int kDtzRounding = 1;

// Verdicts as numbers from the side to move's view: -2 loss, -1 blessed
// loss, 0 draw, 1 cursed win, 2 win.
int valueOf(TableWdl wdl) { return int(wdl) - int(TableWdl::kDraw); }

bool isWdlFile(const SyzygyFile& file) { return endsWith(file.name.c_str(), kWdlEnding); }

// The men of a table by its name: "KQvKR" white king and queen, black king and rook.
struct TableMen {
    char white[8];
    char black[8];
};

TableMen menOf(const std::string& name) {
    TableMen men{};
    size_t v = name.find('v'), dot = name.find('.');
    std::snprintf(men.white, sizeof men.white, "%.*s", int(v), name.c_str());
    std::snprintf(men.black, sizeof men.black, "%.*s", int(dot - v - 1), name.c_str() + v + 1);
    return men;
}

int menCount(const TableMen& men) { return int(std::strlen(men.white) + std::strlen(men.black)); }
int pawnCount(const TableMen& men) {
    return int(std::count(men.white, men.white + 8, 'P') + std::count(men.black, men.black + 8, 'P'));
}

uint64_t nextRandom(uint64_t& state) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
}

// A FEN of the men on random squares (no pawn on the first or last rank),
// `whiteToMove` or black; kings may stand side by side, which the legality
// test after set-up refuses.
void randomFen(const TableMen& men, bool whiteToMove, uint64_t& state, char* fen, size_t size) {
    char board[64] = {};
    for (const char* side : {men.white, men.black})
        for (const char* man = side; *man; ++man) {
            int square;
            do square = int(nextRandom(state) % 64);
            while (board[square] || (*man == 'P' && (rankOf(square) == 0 || rankOf(square) == 7)));
            board[square] = side == men.white ? *man : char(*man - 'A' + 'a');
        }
    size_t used = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            char man = board[squareAt(file, rank)];
            if (!man) {
                ++empty;
                continue;
            }
            if (empty) used += size_t(std::snprintf(fen + used, size - used, "%d", empty));
            empty = 0;
            used += size_t(std::snprintf(fen + used, size - used, "%c", man));
        }
        if (empty) used += size_t(std::snprintf(fen + used, size - used, "%d", empty));
        if (rank) used += size_t(std::snprintf(fen + used, size - used, "/"));
    }
    std::snprintf(fen + used, size - used, " %c - - 0 1", whiteToMove ? 'w' : 'b');
}

// Kings apart and the side not to move not in check.
bool legalSetUp(const Position& pos) {
    int mover = pos.ply[0].side;
    return !isAttacked(pos, pos.kingSquare[mover ^ 1], mover);
}

// The bounds a move puts on the verdict of the position it is made from,
// from the verdict after it: a capture or pawn move starts the count again,
// so its verdict is exact; another move adds a ply to the count, so a loss
// after it may be a win or a cursed win before it, and a win after it a
// loss or a blessed loss.
struct Bounds {
    int low;
    int high;
};

Bounds boundsOfMove(int after, bool zeroing) {
    int before = -after;
    if (zeroing || before == 0) return {before, before};
    if (before == 2) return {1, 2};
    if (before == -2) return {-2, -1};
    return {before, before};
}

bool zeroingMove(Move move) {
    return moveCaptureField(move) != 0 || pieceType(moveKind(move)) == kPawn || isPromotion(move);
}

// A distance to zeroing that fits its verdict: none for a draw, within the
// 50-move rule for a win or a loss, beyond it for a cursed win or a blessed loss.
bool dtzFits(const DtzVerdict& verdict) {
    int value = valueOf(verdict.wdl), dtz = verdict.dtz;
    if (value == 0) return dtz == 0;
    bool withinRule = value == 2 || value == -2;
    return dtz > 0 && dtz <= kLongestDtz && (withinRule ? dtz <= kRuleLimitPlies + 1 : dtz >= kRuleLimitPlies - 1);
}

// A move's bounds from the WDL tables, found by its key.
struct MoveBounds {
    uint16_t key;
    bool known;
    Bounds bounds;
};

// The DTZ tables agree with the WDL tables and with themselves: the same
// verdict of the position; a verdict of each move within the bounds the
// WDL tables put on it; distances that fit the verdicts; and the position's
// distance the shortest of its moves of the same verdict when it wins, the
// longest of its moves when it loses (a move's distance counts the move),
// give or take the rounding.
bool dtzAgrees(Position& pos, int value, const MoveBounds* moves, int count) {
    DtzVerdict verdicts[kMaxDtzVerdicts];
    int found = probeSyzygyDtz(pos, pos.ply[0], verdicts);
    if (found == 0) return true;  // no DTZ table of the position, or of one it leads to
    if (valueOf(verdicts[0].wdl) != value || !dtzFits(verdicts[0])) return false;
    int shortestWin = INT32_MAX, longest = 0;
    for (int i = 1; i < found; ++i) {
        const MoveBounds* move =
            std::find_if(moves, moves + count, [&](const MoveBounds& m) { return m.key == verdicts[i].key; });
        if (move == moves + count || !dtzFits(verdicts[i])) return false;
        int after = valueOf(verdicts[i].wdl);
        if (move->known && (after < move->bounds.low || after > move->bounds.high)) return false;
        if (after == value) shortestWin = std::min(shortestWin, int(verdicts[i].dtz));
        longest = std::max(longest, int(verdicts[i].dtz));
    }
    if (found == 1) return true;  // mate or stalemate
    int expected = value > 0 ? shortestWin : value < 0 ? longest : 0;
    return std::abs(verdicts[0].dtz - expected) <= kDtzRounding;
}

// The verdict of the position agrees with those after its moves (the bound
// of moves whose result the tables do not give is open), and with the DTZ
// tables where `checkDtz` asks for it.
bool positionSound(Position& pos, bool checkDtz) {
    PlyRecord* root = pos.ply;
    TableWdl wdl;
    if (!probeSyzygyWdl(pos, *root, wdl)) return true;  // a table it leads to is missing
    int value = valueOf(wdl);
    MoveEntry* end = genAllMoves(pos, root);
    if (end == root->listStart) return value == (root->checkCount ? -2 : 0);
    Bounds best = {-2, -2};
    bool unknown = false;
    MoveBounds moves[kMaxDtzVerdicts];
    int count = 0;
    for (MoveEntry* entry = root->listStart; entry < end && count < kMaxDtzVerdicts; ++entry) {
        makeMove(pos, root, entry->move);
        TableWdl after;
        bool known = probeSyzygyWdl(pos, root[1], after);
        unmakeMove(pos, root, entry->move);
        Bounds move = known ? boundsOfMove(valueOf(after), zeroingMove(entry->move)) : Bounds{-2, 2};
        moves[count++] = {tableMoveKey(entry->move), known, move};
        unknown = unknown || !known;
        if (known) best = {std::max(best.low, move.low), std::max(best.high, move.high)};
    }
    if (value < best.low || (!unknown && value > best.high)) return false;
    return !checkDtz || dtzAgrees(pos, value, moves, count);
}

// Sets up a random legal position of the men, `whiteToMove` or black; false
// when none was drawn.
bool placeRandomly(Position& pos, const TableMen& men, bool whiteToMove, uint64_t& state) {
    char fen[96];
    for (int attempt = 0; attempt < kPlacementTries; ++attempt) {
        randomFen(men, whiteToMove, state, fen, sizeof fen);
        setBoard(pos, fen);
        if (legalSetUp(pos)) return true;
    }
    return false;
}

// Probes legal positions of the table, alternately with white and black to
// move, at least kLeastSamplesPerTable and more until `deadline` (msClock).
bool tableSound(Position& pos, const TableMen& men, bool checkDtz, int64_t deadline, uint64_t seed) {
    uint64_t state = seed;
    for (int n = 0; n < kLeastSamplesPerTable || msClock() < deadline; ++n)
        if (placeRandomly(pos, men, n % 2 == 0, state) && !positionSound(pos, checkDtz)) return false;
    return true;
}

// Tables with fewer men first, and among those fewer pawns, WDL files before
// DTZ files: the tables a capture or a promotion leads to are checked before
// the tables that lead there, so that a damaged file is named itself.
bool checkedEarlier(const SyzygyFile& a, const SyzygyFile& b) {
    TableMen x = menOf(a.name), y = menOf(b.name);
    if (menCount(x) != menCount(y)) return menCount(x) < menCount(y);
    if (pawnCount(x) != pawnCount(y)) return pawnCount(x) < pawnCount(y);
    if (isWdlFile(a) != isWdlFile(b)) return isWdlFile(a);
    return a.name < b.name;
}

bool checkInChild(const char* paths, std::vector<SyzygyFile> files, ChildReports reports) {
    if (!initSyzygyLibrary(paths)) return false;
    std::sort(files.begin(), files.end(), checkedEarlier);
    auto pos = std::make_unique<Position>();
    int64_t share = kSampleTimeMs / int64_t(std::max<size_t>(files.size(), 1));
    int64_t stopProbing = msClock() + kProbingTimeMs;
    uint64_t seed = kSampleSeed;
    for (const SyzygyFile& file : files) {
        if (msClock() > stopProbing) {
            reportProgress(reports, (kUnprobedReport + file.name).c_str());
            return true;
        }
        reportProgress(reports, file.name.c_str());
        if (!tableSound(*pos, menOf(file.name), !isWdlFile(file), msClock() + share, seed++)) return false;
    }
    reportProgress(reports, "");
    return true;
}

}  // namespace

void openSyzygyTables(const std::vector<SyzygyFile>& files) {
    auto pos = std::make_unique<Position>();
    uint64_t state = kSampleSeed;
    for (const SyzygyFile& file : files) {
        if (!isWdlFile(file)) continue;
        TableWdl wdl;
        for (int n = 0; n < kLeastSamplesPerTable; ++n)
            if (placeRandomly(*pos, menOf(file.name), n % 2 == 0, state) && probeSyzygyWdl(*pos, pos->ply[0], wdl))
                break;
    }
}

const char* syzygyFileFault(const SyzygyFile& file) {
    struct stat status;
    if (stat(file.path.c_str(), &status) != 0) return "cannot be read";
    if (!S_ISREG(status.st_mode)) return "is not a file";
    if (status.st_size % kLengthUnit != kLengthRest) return "has a length no table file has";
    int fd = open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot be read";
    unsigned char magic[4];
    bool read4 = read(fd, magic, sizeof magic) == ssize_t(sizeof magic);
    close(fd);
    if (!read4) return "cannot be read";
    if (std::memcmp(magic, isWdlFile(file) ? kWdlMagic : kDtzMagic, sizeof magic) != 0)
        return "does not begin as a table file of its kind";
    return nullptr;
}

ChildVerdict checkSyzygySample(const char* paths, const std::vector<SyzygyFile>& files, char* culprit,
                               size_t culpritSize, std::string& unprobed) {
    ChildVerdict verdict = runInChild(
        [&](ChildReports reports) { return checkInChild(paths, files, reports); }, kCheckTimeLimitMs, culprit,
        culpritSize);
    size_t prefix = std::strlen(kUnprobedReport);
    unprobed = verdict == ChildVerdict::kPassed && std::strncmp(culprit, kUnprobedReport, prefix) == 0
                   ? std::string(culprit + prefix)
                   : std::string();
    return verdict;
}
