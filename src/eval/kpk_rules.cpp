#include "eval/kpk_rules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "eval/kpk.h"

namespace {

int kingDistance(int a, int b) {
    return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b)));
}

// The up to 8 squares next to s; returns their number.
int neighbours(int s, int out[8]) {
    int n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            int f = fileOf(s) + df, r = rankOf(s) + dr;
            if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) out[n++] = squareAt(f, r);
        }
    return n;
}

bool pawnAttacks(int pawn, int s) {
    return rankOf(s) == rankOf(pawn) + 1 && std::abs(fileOf(s) - fileOf(pawn)) == 1;
}

// Squares a queen or rook on `from` attacks; the black king does not block
// (it cannot hide behind itself), the white king does.
bool sliderAttacks(int from, int target, int whiteKing, bool queen) {
    static const int steps[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int d = 0; d < (queen ? 8 : 4); ++d) {
        int f = fileOf(from) + steps[d][0], r = rankOf(from) + steps[d][1];
        for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += steps[d][0], r += steps[d][1]) {
            int s = squareAt(f, r);
            if (s == target) return true;
            if (s == whiteKing) break;
        }
    }
    return false;
}

bool legal(int whiteKing, int blackKing, int pawn, bool whiteToMove) {
    if (whiteKing == blackKing || pawn == whiteKing || pawn == blackKing) return false;
    if (rankOf(pawn) < 1 || rankOf(pawn) > 6) return false;
    if (kingDistance(whiteKing, blackKing) <= 1) return false;
    return !(whiteToMove && pawnAttacks(pawn, blackKing));
}

// After a promotion on `square` to a queen or rook, black to move: won unless
// black takes the new piece or is stalemated (king and queen or rook against
// king win from every other position).
bool promotionWins(int whiteKing, int blackKing, int square, bool queen) {
    if (kingDistance(blackKing, square) == 1 && kingDistance(whiteKing, square) > 1) return false;
    int targets[8], n = neighbours(blackKing, targets);
    for (int i = 0; i < n; ++i) {
        int t = targets[i];
        if (t != square && kingDistance(t, whiteKing) > 1 && !sliderAttacks(square, t, whiteKing, queen)) return true;
    }
    return sliderAttacks(square, blackKing, whiteKing, queen);  // mate, else stalemate
}

bool won(const uint8_t* table, int wk, int bk, int p, bool whiteToMove) {
    const uint32_t bit = kpkIndex(wk, bk, p, whiteToMove);
    return table[bit / 8] >> (bit % 8) & 1;
}

// White to move: some move reaches a won position.
bool whiteWins(const uint8_t* table, int wk, int bk, int p) {
    int targets[8], n = neighbours(wk, targets);
    for (int i = 0; i < n; ++i)
        if (targets[i] != p && kingDistance(targets[i], bk) > 1 && won(table, targets[i], bk, p, false)) return true;
    int push = p + 8;
    if (push == wk || push == bk) return false;
    if (rankOf(push) == 7) return promotionWins(wk, bk, push, true) || promotionWins(wk, bk, push, false);
    if (won(table, wk, bk, push, false)) return true;
    int twoSteps = p + 16;
    return rankOf(p) == 1 && twoSteps != wk && twoSteps != bk && won(table, wk, bk, twoSteps, false);
}

// Black to move: every move reaches a position won for white.
bool blackLoses(const uint8_t* table, int wk, int bk, int p) {
    int targets[8], n = neighbours(bk, targets), moves = 0;
    for (int i = 0; i < n; ++i) {
        int t = targets[i];
        if (kingDistance(t, wk) <= 1 || pawnAttacks(p, t)) continue;
        if (t == p || !won(table, wk, t, p, true)) return false;
        ++moves;
    }
    return moves > 0 || pawnAttacks(p, bk);
}

// What the rules make of the position's bit from the table's other bits.
bool rulesSayWon(const uint8_t* table, int wk, int bk, int p, bool whiteToMove) {
    if (!legal(wk, bk, p, whiteToMove)) return false;
    return whiteToMove ? whiteWins(table, wk, bk, p) : blackLoses(table, wk, bk, p);
}

// Calls visit(king, king, pawn, side to move) for every position of the table.
template <typename Visit>
void forEachPosition(Visit visit) {
    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int p = 0; p < 64; ++p)
                for (bool whiteToMove : {false, true}) visit(wk, bk, p, whiteToMove);
}

}  // namespace

void solveKpk(uint8_t* table) {
    std::memset(table, 0, kKpkBytes);
    for (bool changed = true; changed;) {
        changed = false;
        forEachPosition([&](int wk, int bk, int p, bool whiteToMove) {
            const uint32_t bit = kpkIndex(wk, bk, p, whiteToMove);
            if (won(table, wk, bk, p, whiteToMove) || !rulesSayWon(table, wk, bk, p, whiteToMove)) return;
            table[bit / 8] |= uint8_t(1u << (bit % 8));
            changed = true;
        });
    }
}

bool kpkFollowsTheRules(const uint8_t* table) {
    bool follows = true;
    forEachPosition([&](int wk, int bk, int p, bool whiteToMove) {
        follows = follows && won(table, wk, bk, p, whiteToMove) == rulesSayWon(table, wk, bk, p, whiteToMove);
    });
    return follows;
}
