#include "eval/table_check.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtb-probe.h>
#include <string>
#include <vector>

#include "base/child.h"
#include "base/files.h"
#include "board/attacks.h"
#include "eval/kpk.h"

namespace {

// The check of a Debian 3-man folder (five tables, every position probed
// and checked against its successors, every block read, then every
// position read again) takes 0.2 to 0.35 s, fork and wait included. The limit leaves room for sanitizer builds and
// for 4- and 5-man folders.
constexpr int kCheckTimeLimitMs = 10000;
constexpr size_t kCheckCacheBytes = 4194304;
constexpr int kCheckWdlFraction = 32;
// The cache of the second read, smaller than the Debian 3-man tables, so
// that its slots pass from table to table.
constexpr size_t kSecondReadCacheBytes = 524288;
constexpr int kMaxMen = 5;  // kings included: the largest Gaviota tables
constexpr int kExhaustiveMen = 3;  // tables of up to this many men are probed at every placement
// Tables of more men hold too many positions to probe each (a 4-man table
// some five million placements, read from a file of megabytes): they get
// this many positions, spread over the whole table by the stride walk.
constexpr uint64_t kSampledPositions = 4096;
// The first this many of those are also checked against their successors:
// some thirty probes each, most of them in blocks not read yet (0.1 to
// 0.4 ms a block on the Debian tables), an eighth of the sample's probes.
constexpr uint64_t kSampledWithSuccessors = 16;
constexpr uint64_t kSampleStride = 2654435761u;  // prime: the walk meets no index twice
// More than the legal moves of any position of five men (three queens and
// a king: 89).
constexpr int kMaxMoves = 128;

// A table's result as a score from the side to move's view, the way the
// search counts mates: a win in n plies kMateScore - n, a loss in n plies
// n - kMateScore, a draw 0. Gaviota counts its distances in plies.
constexpr int kMateScore = 16000;
// Far beyond the longest mate of any table of up to five men: a longer
// distance is no table's.
constexpr unsigned kLongestMate = 4000;
constexpr int16_t kNoPosition = INT16_MIN;  // score entry of a placement that is no legal position

// Squares of the white king up to symmetry: the a1-d1-d4 triangle without
// pawns, files a to d with them. Every position is the mirror image of one
// with the white king there, and the library reads both from the same
// block: measured, this sweep reads every block of the Debian 3-man tables.
constexpr int kTriangle[] = {A1, B1, C1, D1, B2, C2, D2, C3, D3, D4};
constexpr int kTriangleSize = sizeof kTriangle / sizeof kTriangle[0];
constexpr int kHalfBoardSize = 32;
constexpr int kHalfBoardFiles = 4;
constexpr unsigned char kPromotions[] = {tb_QUEEN, tb_ROOK, tb_BISHOP, tb_KNIGHT};
constexpr unsigned char kNoPromotion = tb_NOPIECE;

// The men of a table as its file name lists them ("kqkr": white king and
// queen, black king and rook), in Gaviota's piece types; the white king
// comes first.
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

// A position one move on: its men (fewer after a capture, another type
// after a promotion) and whether they are still those of the table.
struct Successor {
    TableMen men;
    Placement at;
    bool sameMen;
    bool enPassantOpen;  // a double step beside an enemy pawn: the tables hold no en-passant right
};

int countPawns(const TableMen& men) {
    int pawns = 0;
    for (int i = 0; i < men.count; ++i) pawns += men.type[i] == tb_PAWN;
    return pawns;
}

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
    }
    men.pawns = countPawns(men) > 0;
    return !white && men.count > 2;
}

// Whether the colour has no man besides its king.
bool onlyKing(const TableMen& men, bool white) {
    for (int i = 0; i < men.count; ++i)
        if (men.white[i] == white && men.type[i] != tb_KING) return false;
    return true;
}

// Kings alone, or a lone knight or bishop: a draw whatever the position.
bool drawnByMaterial(const TableMen& men) {
    if (onlyKing(men, true) && onlyKing(men, false)) return true;
    if (men.count != 3) return false;
    for (int i = 0; i < men.count; ++i)
        if (men.type[i] == tb_KNIGHT || men.type[i] == tb_BISHOP) return true;
    return false;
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

Bitboard menOf(const TableMen& men, const Placement& at, bool white) {
    Bitboard squares = 0;
    for (int i = 0; i < men.count; ++i)
        if (men.white[i] == white) squares |= SquareBit[at.square[i]];
    return squares;
}

bool whiteToMove(const Placement& at) { return at.sideToMove == tb_WHITE_TO_MOVE; }

// Distinct squares and no pawn on the first or last rank.
bool placeable(const TableMen& men, const Placement& at) {
    if (std::popcount(occupancy(men, at)) != men.count) return false;
    for (int i = 0; i < men.count; ++i)
        if (men.type[i] == tb_PAWN && (rankOf(at.square[i]) == 0 || rankOf(at.square[i]) == 7)) return false;
    return true;
}

// Whether the king of `white` stands attacked.
bool kingAttacked(const TableMen& men, const Placement& at, bool white) {
    return attacksOf(men, at, !white, occupancy(men, at)) & SquareBit[kingSquare(men, at, white)];
}

// Kings apart (the king attacks cover that) and the side not to move not in check.
bool legal(const TableMen& men, const Placement& at) { return !kingAttacked(men, at, !whiteToMove(at)); }

// The KPK bitbase's verdict on a king and pawn against king: win or draw.
bool kpkWins(const TableMen& men, const Placement& at) {
    int pawn = 0;
    while (men.type[pawn] != tb_PAWN) ++pawn;
    bool white = men.white[pawn];
    int flip = white ? 0 : 56;
    uint32_t bit = kpkIndex(kingSquare(men, at, white) ^ flip, kingSquare(men, at, !white) ^ flip,
                            at.square[pawn] ^ flip, whiteToMove(at) == white);
    return kpkTable[bit / 8] >> (bit % 8) & 1;
}

// The library's result of a position of any men; false when it has none
// (no table of those men in the folder, or a failed read).
bool probeLibrary(const TableMen& men, const Placement& at, unsigned& info, unsigned& plies) {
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
    info = tb_UNKNOWN;
    plies = 0;
    return tb_probe_hard(at.sideToMove, tb_NOSQUARE, tb_NOCASTLE, whiteSquares, blackSquares, whiteTypes, blackTypes,
                         &info, &plies);
}

// A probe's result as a score (see kMateScore); false for a result that is
// neither a draw nor a mate in a distance a table can hold.
bool scoreOf(unsigned info, unsigned plies, const Placement& at, int& score) {
    if (info == tb_DRAW) {
        score = 0;
        return true;
    }
    if ((info != tb_WMATE && info != tb_BMATE) || plies >= kLongestMate) return false;
    bool moverWins = (info == tb_WMATE) == whiteToMove(at);
    score = moverWins ? kMateScore - int(plies) : int(plies) - kMateScore;
    return true;
}

// What the result of a legal position must be by the rules of the game:
// a bare king never wins; a lone knight or bishop only draws; a lone queen
// or rook wins with its side to move; king and pawn against king as the
// KPK bitbase says; the winner mates on its own move, an odd ply, the
// loser is mated on an even one.
bool resultPlausible(const TableMen& men, const Placement& at, int score) {
    bool white = whiteToMove(at);
    if ((score > 0 && onlyKing(men, white)) || (score < 0 && onlyKing(men, !white))) return false;
    int plies = kMateScore - std::abs(score);
    if (score != 0 && plies % 2 != (score > 0 ? 1 : 0)) return false;
    if (men.count != 3) return true;
    int lone = 0;
    while (men.type[lone] == tb_KING) ++lone;
    bool strongToMove = men.white[lone] == white;
    bool strongWins = strongToMove ? score > 0 : score < 0;
    switch (men.type[lone]) {
    case tb_KNIGHT:
    case tb_BISHOP: return score == 0;
    case tb_ROOK:
    case tb_QUEEN: return !strongToMove || strongWins;
    case tb_PAWN: return !kpkLoaded || kpkWins(men, at) == strongWins;
    default: return true;
    }
}

// Probes the placement into `entry`: its score, or kNoPosition for a
// placement that is no legal position. False when the library fails it
// or gives a result no sound table can hold.
bool probeChecked(const TableMen& men, const Placement& at, int16_t& entry) {
    unsigned info, plies;
    int score = 0;
    entry = kNoPosition;
    if (!probeLibrary(men, at, info, plies)) return false;
    if (!legal(men, at)) return true;
    if (!scoreOf(info, plies, at, score) || !resultPlausible(men, at, score)) return false;
    entry = int16_t(score);
    return true;
}

int manOn(const TableMen& men, const Placement& at, int square) {
    for (int i = 0; i < men.count; ++i)
        if (at.square[i] == square) return i;
    return -1;
}

// Whether a pawn of the other colour stands beside `square` on its rank.
bool enemyPawnBeside(const TableMen& men, const Placement& at, bool white, int square) {
    for (int i = 0; i < men.count; ++i)
        if (men.type[i] == tb_PAWN && men.white[i] != white && rankOf(at.square[i]) == rankOf(square) &&
            std::abs(fileOf(at.square[i]) - fileOf(square)) == 1)
            return true;
    return false;
}

// The position after man `mover` goes to `to`, promoting to `promotion`
// unless that is kNoPromotion.
Successor afterMove(const TableMen& men, const Placement& at, int mover, int to, unsigned char promotion) {
    Successor next = {men, at, true, false};
    next.enPassantOpen = men.type[mover] == tb_PAWN && std::abs(to - at.square[mover]) == 16 &&
                         enemyPawnBeside(men, at, men.white[mover], to);
    next.at.sideToMove = whiteToMove(at) ? tb_BLACK_TO_MOVE : tb_WHITE_TO_MOVE;
    next.at.square[mover] = to;
    if (promotion != kNoPromotion) {
        next.men.type[mover] = promotion;
        next.sameMen = false;
    }
    if (int captured = manOn(men, at, to); captured >= 0) {
        for (int i = captured; i + 1 < men.count; ++i) {
            next.men.type[i] = next.men.type[i + 1];
            next.men.white[i] = next.men.white[i + 1];
            next.at.square[i] = next.at.square[i + 1];
        }
        --next.men.count;
        next.sameMen = false;
    }
    next.men.pawns = countPawns(next.men) > 0;
    return next;
}

// Appends the legal positions after man `mover` goes to each target square,
// promoting on the last rank.
int addMoves(const TableMen& men, const Placement& at, int mover, Bitboard targets, Successor* out, int count) {
    for (; targets; targets &= targets - 1) {
        int to = std::countr_zero(targets);
        bool promotes = men.type[mover] == tb_PAWN && (rankOf(to) == 0 || rankOf(to) == 7);
        for (unsigned char promotion : kPromotions) {
            Successor next = afterMove(men, at, mover, to, promotes ? promotion : kNoPromotion);
            if (legal(next.men, next.at)) out[count++] = next;
            if (!promotes) break;
        }
    }
    return count;
}

// Squares a pawn of `white` on `square` moves to: its captures of enemy
// men and its steps forward, the double one from its home rank.
Bitboard pawnTargets(bool white, int square, Bitboard occupied, Bitboard enemies) {
    int forward = white ? 8 : -8;
    Bitboard targets = PawnAttacks[white ? kWhite : kBlack][square] & enemies;
    if (occupied & SquareBit[square + forward]) return targets;
    targets |= SquareBit[square + forward];
    if (rankOf(square) == (white ? 1 : 6) && !(occupied & SquareBit[square + 2 * forward]))
        targets |= SquareBit[square + 2 * forward];
    return targets;
}

// The legal positions one move on, written to `out`; their number.
int successors(const TableMen& men, const Placement& at, Successor* out) {
    bool white = whiteToMove(at);
    Bitboard occupied = occupancy(men, at), own = menOf(men, at, white) | SquareBit[kingSquare(men, at, !white)];
    Bitboard enemies = occupied & ~own;
    int count = 0;
    for (int i = 0; i < men.count; ++i) {
        if (men.white[i] != white) continue;
        int from = at.square[i];
        Bitboard targets = men.type[i] == tb_PAWN ? pawnTargets(white, from, occupied, enemies)
                                                  : manAttacks(men.type[i], white, from, occupied) & ~own;
        count = addMoves(men, at, i, targets, out, count);
    }
    return count;
}

int triangleIndex(int square) {
    int index = 0;
    while (kTriangle[index] != square) ++index;
    return index;
}

// The number of a placement of the table's men, as placementAt numbers
// them: that of its mirror image with the white king in the triangle (on
// files a to d with pawns).
uint64_t placementIndex(const TableMen& men, Placement at) {
    int king = at.square[0];
    int flip = (fileOf(king) >= kHalfBoardFiles ? 7 : 0) | (!men.pawns && rankOf(king) >= kHalfBoardFiles ? 56 : 0);
    for (int i = 0; i < men.count; ++i) at.square[i] ^= flip;
    king = at.square[0];
    if (!men.pawns && rankOf(king) > fileOf(king))
        for (int i = 0; i < men.count; ++i) at.square[i] = squareAt(rankOf(at.square[i]), fileOf(at.square[i]));
    king = at.square[0];
    int kingIndex = men.pawns ? rankOf(king) * kHalfBoardFiles + fileOf(king) : triangleIndex(king);
    uint64_t index = uint64_t(kingIndex);
    for (int i = 1; i < men.count; ++i) index = index * 64 + uint64_t(at.square[i]);
    return index * 2 + at.sideToMove;
}

// The result of a successor, from the scores of the checked table (null
// for a sampled one, read through the library), the rules or the library;
// false when it is not known.
bool successorScore(const int16_t* scores, const Successor& next, int& score) {
    if (next.enPassantOpen) return false;
    if (next.sameMen && scores) {
        score = scores[placementIndex(next.men, next.at)];
        return score != kNoPosition;
    }
    if (drawnByMaterial(next.men)) {
        score = 0;
        return true;
    }
    unsigned info, plies;
    return probeLibrary(next.men, next.at, info, plies) && scoreOf(info, plies, next.at, score);
}

// A successor's score seen one ply earlier, from the other side.
int backedUp(int score) { return score > 0 ? 1 - score : score < 0 ? -score - 1 : 0; }

// A result agrees with its successors when it is the best of theirs seen
// one ply earlier: a win in n has a move to a loss in n - 1 and none to a
// shorter one; a draw has a move to a draw and none to a loss; a loss in n
// moves only to wins, the longest in n - 1. With no move, the side to move
// is mated (a loss in 0) in check and stalemated out of it. A successor of
// unknown result may be the best: then the result need only be no worse
// than the best known.
bool agreesWithSuccessors(const int16_t* scores, const TableMen& men, const Placement& at, int score) {
    Successor next[kMaxMoves];
    int count = successors(men, at, next);
    if (count == 0) return score == (kingAttacked(men, at, whiteToMove(at)) ? -kMateScore : 0);
    int best = -kMateScore;
    bool unknown = false;
    for (int i = 0; i < count; ++i) {
        int result = 0;
        if (successorScore(scores, next[i], result))
            best = std::max(best, backedUp(result));
        else
            unknown = true;
    }
    return unknown ? score >= best : score == best;
}

// Placement number `index` of the table: side to move, then the squares of
// the men after the white king, then the white king's square up to symmetry.
Placement placementAt(const TableMen& men, uint64_t index) {
    Placement at{};
    at.sideToMove = index % 2 ? tb_BLACK_TO_MOVE : tb_WHITE_TO_MOVE;
    index /= 2;
    for (int i = men.count - 1; i > 0; --i, index /= 64) at.square[i] = int(index % 64);
    at.square[0] = men.pawns ? int(index / kHalfBoardFiles * 8 + index % kHalfBoardFiles) : kTriangle[index];
    return at;
}

uint64_t placementCount(const TableMen& men) {
    uint64_t total = men.pawns ? kHalfBoardSize : kTriangleSize;
    for (int i = 1; i < men.count; ++i) total *= 64;
    return total * 2;
}

bool exhaustive(const TableMen& men) { return men.count <= kExhaustiveMen; }

// The placements the check reads: every one of a table of few men, a
// spread sample of a larger one.
uint64_t checkedCount(const TableMen& men) { return exhaustive(men) ? placementCount(men) : kSampledPositions; }

Placement checkedPlacement(const TableMen& men, uint64_t n) {
    return placementAt(men, exhaustive(men) ? n : n * kSampleStride % placementCount(men));
}

// Probes the checked placements of a table into `scores`, then checks the
// legal ones against their successors: all of a table of few men, read
// from `scores`; the first of a sample, through the library. The rules
// alone settle a table drawn by its material.
bool tableSound(const TableMen& men, std::vector<int16_t>& scores) {
    scores.assign(checkedCount(men), kNoPosition);
    for (uint64_t n = 0; n < scores.size(); ++n) {
        Placement at = checkedPlacement(men, n);
        if (placeable(men, at) && !probeChecked(men, at, scores[n])) return false;
    }
    if (drawnByMaterial(men)) return true;
    const int16_t* lookup = exhaustive(men) ? scores.data() : nullptr;
    uint64_t withSuccessors = exhaustive(men) ? scores.size() : kSampledWithSuccessors;
    for (uint64_t n = 0; n < withSuccessors; ++n)
        if (scores[n] != kNoPosition && !agreesWithSuccessors(lookup, men, checkedPlacement(men, n), scores[n]))
            return false;
    return true;
}

// Probes the checked legal placements of a table with `side` to move
// again, the last first, and compares with the scores of the first read.
bool readsTheSame(const TableMen& men, const std::vector<int16_t>& scores, unsigned side) {
    for (uint64_t n = scores.size(); n-- > 0;) {
        Placement at = checkedPlacement(men, n);
        if (scores[n] == kNoPosition || at.sideToMove != side) continue;
        unsigned info, plies;
        int score = 0;
        if (!probeLibrary(men, at, info, plies) || !scoreOf(info, plies, at, score) || score != scores[n])
            return false;
    }
    return true;
}

// A table file of the folder and its men.
struct FolderTable {
    char name[kChildReportSize];
    TableMen men;
    std::vector<int16_t> scores;  // of its checked placements, kept for the second read
};

// Tables with fewer men first, and among those fewer pawns first: the
// tables a capture or a promotion leads to are checked before the tables
// that lead there, so a damaged one is named itself. Ties go by name.
bool checkedEarlier(const FolderTable& a, const FolderTable& b) {
    if (a.men.count != b.men.count) return a.men.count < b.men.count;
    if (countPawns(a.men) != countPawns(b.men)) return countPawns(a.men) < countPawns(b.men);
    return std::strcmp(a.name, b.name) < 0;
}

// Names each table on `reports` before it probes it; true when every table
// is sound.
bool checkFolder(const char* path, int scheme, const char* ending, ChildReports reports) {
    const char** paths = tbpaths_add(tbpaths_init(), path);
    tb_init(0, scheme, paths);
    std::vector<std::string> names;
    if (!tb_is_initialized() || !tbcache_init(kCheckCacheBytes, kCheckWdlFraction) || !listFolder(path, names))
        return false;
    std::vector<FolderTable> tables;
    for (const std::string& name : names) {
        FolderTable table{};
        if (!readTableName(name.c_str(), ending, table.men)) continue;
        std::snprintf(table.name, sizeof table.name, "%s", name.c_str());
        tables.push_back(table);
    }
    std::sort(tables.begin(), tables.end(), checkedEarlier);
    for (FolderTable& table : tables) {
        reportProgress(reports, table.name);
        if (!tableSound(table.men, table.scores)) return false;
    }
    // A damaged block can decode short and leave the rest of its cache slot
    // as it was, so that its answers depend on the blocks read before it:
    // the first read put each block in a fresh slot, the second goes the
    // other way through a small cache, whose slots held other blocks. Only
    // tables read whole are read again: a sample would read a block a probe.
    if (!tbcache_restart(kSecondReadCacheBytes, kCheckWdlFraction)) return false;
    for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
        if (!exhaustive(table->men)) continue;
        reportProgress(reports, table->name);
        for (unsigned side : {tb_BLACK_TO_MOVE, tb_WHITE_TO_MOVE})
            if (!readsTheSame(table->men, table->scores, side)) return false;
    }
    return true;
}

}  // namespace

ChildVerdict checkTablesFolder(const char* path, int scheme, const char* ending, char* culprit, size_t culpritSize) {
    char table[kChildReportSize];
    ChildVerdict verdict = runInChild(
        [&](ChildReports reports) { return checkFolder(path, scheme, ending, reports); }, kCheckTimeLimitMs, table,
        sizeof table);
    if (verdict != ChildVerdict::kFailed) return verdict;
    size_t length = std::strlen(path);
    std::snprintf(culprit, culpritSize, "%s%s%s", path, length && path[length - 1] == '/' ? "" : "/", table);
    return verdict;
}
