#include "eval/table_check.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtb-probe.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "board/attacks.h"
#include "eval/kpk.h"

namespace {

// The check of a Debian 3-man folder (five tables, half a million probes,
// every block read) takes 0.12 to 0.2 s, fork and wait included. The limit
// leaves room for sanitizer builds and for 4- and 5-man folders.
constexpr int kCheckTimeLimitMs = 10000;
constexpr size_t kCheckCacheBytes = 4194304;
constexpr int kCheckWdlFraction = 32;
constexpr int kMaxMen = 5;  // kings included: the largest Gaviota tables
constexpr int kExhaustiveMen = 3;  // tables of up to this many men are probed at every placement
// Tables of more men hold too many positions to probe each (a 4-man table
// some five million placements, read from a file of megabytes): they get
// this many positions, spread over the whole table by the stride walk.
constexpr uint64_t kSampledPositions = 4096;
constexpr uint64_t kSampleStride = 2654435761u;  // prime: the walk meets no index twice
constexpr size_t kReportSize = 512;               // one reported file name, its newline included

// Squares of the white king up to symmetry: the a1-d1-d4 triangle without
// pawns, files a to d with them. Every position is the mirror image of one
// with the white king there, and the library reads both from the same
// block: measured, this sweep reads every block of the Debian 3-man tables.
constexpr int kTriangle[] = {A1, B1, C1, D1, B2, C2, D2, C3, D3, D4};
constexpr int kTriangleSize = sizeof kTriangle / sizeof kTriangle[0];
constexpr int kHalfBoardSize = 32;

// The men of a table as its file name lists them ("kqkr": white king and
// queen, black king and rook), in Gaviota's piece types.
struct TableMen {
    unsigned char type[kMaxMen];
    bool white[kMaxMen];
    int count;
    bool pawns;
};

// One position of a table: a square per man, and the side to move.
struct Placement {
    int square[kMaxMen];
    unsigned sideToMove;
};

// Reads a table file name; false for a name that is no table of the scheme
// whose file-name ending is `ending`.
bool readTableName(const char* name, const char* ending, TableMen& men) {
    const char* dot = std::strchr(name, '.');
    if (!dot || std::strcmp(dot, ending) != 0 || name[0] != 'k') return false;
    men = TableMen{};
    bool white = true;
    for (const char* letter = name; letter < dot; ++letter) {
        const char* kinds = "pnbrqk";
        const char* kind = std::strchr(kinds, *letter);
        if (!kind || men.count == kMaxMen) return false;
        if (*letter == 'k' && letter != name) {
            if (!white) return false;
            white = false;
        }
        men.type[men.count] = static_cast<unsigned char>(tb_PAWN + (kind - kinds));
        men.white[men.count++] = white;
        men.pawns |= *letter == 'p';
    }
    return !white && men.count > 2;
}

// Whether the colour has no man besides its king.
bool onlyKing(const TableMen& men, bool white) {
    for (int i = 0; i < men.count; ++i)
        if (men.white[i] == white && men.type[i] != tb_KING) return false;
    return true;
}

Bitboard manAttacks(unsigned char type, bool white, int square, Bitboard occupied) {
    switch (type) {
    case tb_PAWN: return PawnAttacks[white ? kWhite : kBlack][square];
    case tb_KNIGHT: return KnightAttacks[square];
    case tb_BISHOP: return bishopAttacks(square, occupied);
    case tb_ROOK: return rookAttacks(square, occupied);
    case tb_QUEEN: return queenAttacks(square, occupied);
    default: return KingAttacks[square];
    }
}

Bitboard attacksOf(const TableMen& men, const Placement& at, bool white, Bitboard occupied) {
    Bitboard attacks = 0;
    for (int i = 0; i < men.count; ++i)
        if (men.white[i] == white) attacks |= manAttacks(men.type[i], white, at.square[i], occupied);
    return attacks;
}

int kingSquare(const TableMen& men, const Placement& at, bool white) {
    for (int i = 0;; ++i)
        if (men.type[i] == tb_KING && men.white[i] == white) return at.square[i];
}

Bitboard occupancy(const TableMen& men, const Placement& at) {
    Bitboard occupied = 0;
    for (int i = 0; i < men.count; ++i) occupied |= SquareBit[at.square[i]];
    return occupied;
}

// Distinct squares and no pawn on the first or last rank.
bool placeable(const TableMen& men, const Placement& at) {
    if (std::popcount(occupancy(men, at)) != men.count) return false;
    for (int i = 0; i < men.count; ++i)
        if (men.type[i] == tb_PAWN && (rankOf(at.square[i]) == 0 || rankOf(at.square[i]) == 7)) return false;
    return true;
}

// Kings apart and the side not to move not in check.
bool legal(const TableMen& men, const Placement& at) {
    bool whiteToMove = at.sideToMove == tb_WHITE_TO_MOVE;
    if (KingAttacks[kingSquare(men, at, true)] & SquareBit[kingSquare(men, at, false)]) return false;
    return !(attacksOf(men, at, whiteToMove, occupancy(men, at)) & SquareBit[kingSquare(men, at, !whiteToMove)]);
}

// The KPK bitbase's verdict on a king and pawn against king: win or draw.
bool kpkWins(const TableMen& men, const Placement& at) {
    int pawn = 0;
    while (men.type[pawn] != tb_PAWN) ++pawn;
    bool white = men.white[pawn];
    int flip = white ? 0 : 56;
    uint32_t bit = kpkIndex(kingSquare(men, at, white) ^ flip, kingSquare(men, at, !white) ^ flip,
                            at.square[pawn] ^ flip, (at.sideToMove == tb_WHITE_TO_MOVE) == white);
    return kpkTable[bit / 8] >> (bit % 8) & 1;
}

// What the result of a legal position must be by the rules of the game:
// a bare king never wins; a lone knight or bishop only draws; a lone queen
// or rook wins with its side to move; king and pawn against king as the
// KPK bitbase says; a bare king to move without a move is mated in check
// and stalemated out of it.
bool resultPlausible(const TableMen& men, const Placement& at, unsigned info, unsigned plies) {
    if (info != tb_DRAW && info != tb_WMATE && info != tb_BMATE) return false;
    if ((info == tb_WMATE && onlyKing(men, true)) || (info == tb_BMATE && onlyKing(men, false))) return false;
    bool whiteToMove = at.sideToMove == tb_WHITE_TO_MOVE;
    if (men.count == 3) {
        int lone = 0;
        while (men.type[lone] == tb_KING) ++lone;
        bool strongToMove = men.white[lone] == whiteToMove;
        unsigned strongMates = men.white[lone] ? tb_WMATE : tb_BMATE;
        switch (men.type[lone]) {
        case tb_KNIGHT:
        case tb_BISHOP: return info == tb_DRAW;
        case tb_ROOK:
        case tb_QUEEN:
            if (strongToMove && info != strongMates) return false;
            break;
        case tb_PAWN:
            if (kpkLoaded && kpkWins(men, at) != (info == strongMates)) return false;
            break;
        default: break;
        }
    }
    if (!onlyKing(men, whiteToMove)) return true;
    int king = kingSquare(men, at, whiteToMove);
    Bitboard occupied = occupancy(men, at) & ~SquareBit[king];
    Bitboard attacked = attacksOf(men, at, !whiteToMove, occupied);
    if (KingAttacks[king] & ~attacked) return true;
    bool inCheck = attacked & SquareBit[king];
    unsigned otherMates = whiteToMove ? tb_BMATE : tb_WMATE;
    return inCheck ? info == otherMates && plies == 0 : info == tb_DRAW;
}

// Probes the placement; false when the library fails it or, for a legal
// position, gives a result no sound table can hold.
bool probeSound(const TableMen& men, const Placement& at) {
    unsigned whiteSquares[kMaxMen + 1], blackSquares[kMaxMen + 1];
    unsigned char whiteTypes[kMaxMen + 1], blackTypes[kMaxMen + 1];
    int whites = 0, blacks = 0;
    for (int i = 0; i < men.count; ++i) {
        if (men.white[i]) {
            whiteSquares[whites] = unsigned(at.square[i]);
            whiteTypes[whites++] = men.type[i];
        } else {
            blackSquares[blacks] = unsigned(at.square[i]);
            blackTypes[blacks++] = men.type[i];
        }
    }
    whiteSquares[whites] = blackSquares[blacks] = tb_NOSQUARE;
    whiteTypes[whites] = blackTypes[blacks] = tb_NOPIECE;
    unsigned info = tb_UNKNOWN, plies = 0;
    if (!tb_probe_hard(at.sideToMove, tb_NOSQUARE, tb_NOCASTLE, whiteSquares, blackSquares, whiteTypes, blackTypes,
                       &info, &plies))
        return false;
    return !legal(men, at) || resultPlausible(men, at, info, plies);
}

// Placement number `index` of the table: side to move, then the squares of
// the men after the white king, then the white king's square up to symmetry.
Placement placementAt(const TableMen& men, uint64_t index) {
    Placement at{};
    at.sideToMove = index % 2 ? tb_BLACK_TO_MOVE : tb_WHITE_TO_MOVE;
    index /= 2;
    for (int i = men.count - 1; i > 0; --i, index /= 64) at.square[i] = int(index % 64);
    at.square[0] = men.pawns ? int(index / 4 * 8 + index % 4) : kTriangle[index];
    return at;
}

// Probes every placement of a table of few men, a spread sample of a larger one.
bool tableSound(const TableMen& men) {
    uint64_t total = men.pawns ? kHalfBoardSize : kTriangleSize;
    for (int i = 1; i < men.count; ++i) total *= 64;
    total *= 2;
    bool exhaustive = men.count <= kExhaustiveMen;
    uint64_t probes = exhaustive ? total : kSampledPositions;
    for (uint64_t n = 0; n < probes; ++n) {
        Placement at = placementAt(men, exhaustive ? n : n * kSampleStride % total);
        if (placeable(men, at) && !probeSound(men, at)) return false;
    }
    return true;
}

void report(int fd, const char* name) {
    char line[kReportSize];
    int length = std::snprintf(line, sizeof line, "%s\n", name);
    if (length > 0 && write(fd, line, size_t(std::min(length, int(sizeof line) - 1))) < 0) _exit(2);
}

// The child: names each table on `reportFd` before it probes it; exit
// status 0 when every table is sound. A crash ends it by its signal, with
// no core file and no handler of the engine's.
[[noreturn]] void runCheck(const char* path, int scheme, const char* ending, int reportFd) {
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(fault, SIG_DFL);
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const char** paths = tbpaths_add(tbpaths_init(), path);
    tb_init(0, scheme, paths);
    bool sound = tb_is_initialized() && tbcache_init(kCheckCacheBytes, kCheckWdlFraction);
    DIR* folder = sound ? opendir(path) : nullptr;
    if (!folder) _exit(1);
    while (const dirent* entry = readdir(folder)) {
        TableMen men;
        if (!readTableName(entry->d_name, ending, men)) continue;
        report(reportFd, entry->d_name);
        if (!tableSound(men)) _exit(1);
    }
    _exit(0);
}

int64_t nowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads the child's reports until it closes the pipe (true) or the time
// limit passes (false); `last` holds the last name reported.
bool readReports(int fd, char* last, size_t lastSize) {
    char line[kReportSize];
    size_t used = 0;
    last[0] = '\0';
    int64_t deadline = nowMs() + kCheckTimeLimitMs;
    for (;;) {
        int64_t left = deadline - nowMs();
        pollfd wait = {fd, POLLIN, 0};
        if (left <= 0) return false;
        int ready = poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t got = read(fd, line + used, sizeof line - 1 - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return true;
        used += size_t(got);
        line[used] = '\0';
        while (char* end = std::strchr(line, '\n')) {
            *end = '\0';
            std::snprintf(last, lastSize, "%s", line);
            used -= size_t(end + 1 - line);
            std::memmove(line, end + 1, used + 1);
        }
        if (used == sizeof line - 1) used = 0;  // a report longer than any file name: dropped
    }
}

}  // namespace

TableCheck checkTablesFolder(const char* path, int scheme, const char* ending, char* culprit, size_t culpritSize) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return TableCheck::kNotChecked;
    pid_t child = fork();
    if (child < 0) {
        int error = errno;
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        errno = error;
        return TableCheck::kNotChecked;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        runCheck(path, scheme, ending, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    char table[kReportSize];
    bool finished = readReports(pipeEnds[0], table, sizeof table);
    close(pipeEnds[0]);
    if (!finished) kill(child, SIGKILL);
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (finished && ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) return TableCheck::kSound;
    size_t length = std::strlen(path);
    std::snprintf(culprit, culpritSize, "%s%s%s", path, length && path[length - 1] == '/' ? "" : "/", table);
    return TableCheck::kDamaged;
}
