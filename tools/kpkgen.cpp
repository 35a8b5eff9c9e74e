// Builds the KPK bitbase by retrograde analysis and writes it as "kpk.bit":
// one bit per (strong king, weak king, pawn, strong side to move), set when
// white (king and pawn) wins. Positions that cannot occur hold 0.
//
//   quillon-kpkgen [output file]      (default: kpk.bit)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "eval/kpk.h"

namespace {

int fileOfSquare(int s) { return s & 7; }
int rankOfSquare(int s) { return s >> 3; }
int kingDistance(int a, int b) {
    return std::max(std::abs(fileOfSquare(a) - fileOfSquare(b)), std::abs(rankOfSquare(a) - rankOfSquare(b)));
}

// The up to 8 squares next to s; returns their number.
int neighbours(int s, int out[8]) {
    int n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            int f = fileOfSquare(s) + df, r = rankOfSquare(s) + dr;
            if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) out[n++] = r * 8 + f;
        }
    return n;
}

bool pawnAttacks(int pawn, int s) {
    return rankOfSquare(s) == rankOfSquare(pawn) + 1 && std::abs(fileOfSquare(s) - fileOfSquare(pawn)) == 1;
}

// Squares a queen or rook on `from` attacks; the black king does not block
// (it cannot hide behind itself), the white king does.
bool sliderAttacks(int from, int target, int whiteKing, bool queen) {
    static const int steps[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int d = 0; d < (queen ? 8 : 4); ++d) {
        int f = fileOfSquare(from) + steps[d][0], r = rankOfSquare(from) + steps[d][1];
        for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += steps[d][0], r += steps[d][1]) {
            int s = r * 8 + f;
            if (s == target) return true;
            if (s == whiteKing) break;
        }
    }
    return false;
}

bool legal(int whiteKing, int blackKing, int pawn, bool whiteToMove) {
    if (whiteKing == blackKing || pawn == whiteKing || pawn == blackKing) return false;
    if (rankOfSquare(pawn) < 1 || rankOfSquare(pawn) > 6) return false;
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

class Solver {
public:
    Solver() : win_(size_t(64) * 64 * 64 * 2, 0) {}

    void solve() {
        bool changed = true;
        while (changed) {
            changed = false;
            for (int wk = 0; wk < 64; ++wk)
                for (int bk = 0; bk < 64; ++bk)
                    for (int p = 8; p < 56; ++p)
                        for (int stm = 0; stm < 2; ++stm) {
                            uint32_t i = kpkIndex(wk, bk, p, stm);
                            if (win_[i] || !legal(wk, bk, p, stm)) continue;
                            if (stm ? whiteWins(wk, bk, p) : blackLoses(wk, bk, p)) win_[i] = 1, changed = true;
                        }
        }
    }

    std::vector<uint8_t> bits() const {
        std::vector<uint8_t> bytes(kKpkBytes, 0);
        for (uint32_t i = 0; i < win_.size(); ++i)
            if (win_[i]) bytes[i / 8] |= uint8_t(1u << (i % 8));
        return bytes;
    }

private:
    bool won(int wk, int bk, int p, bool whiteToMove) const { return win_[kpkIndex(wk, bk, p, whiteToMove)]; }

    // White to move: some move reaches a won position.
    bool whiteWins(int wk, int bk, int p) const {
        int targets[8], n = neighbours(wk, targets);
        for (int i = 0; i < n; ++i)
            if (targets[i] != p && kingDistance(targets[i], bk) > 1 && won(targets[i], bk, p, false)) return true;
        int push = p + 8;
        if (push == wk || push == bk) return false;
        if (rankOfSquare(push) == 7) return promotionWins(wk, bk, push, true) || promotionWins(wk, bk, push, false);
        if (won(wk, bk, push, false)) return true;
        int twoSteps = p + 16;
        return rankOfSquare(p) == 1 && twoSteps != wk && twoSteps != bk && won(wk, bk, twoSteps, false);
    }

    // Black to move: every move reaches a position won for white.
    bool blackLoses(int wk, int bk, int p) const {
        int targets[8], n = neighbours(bk, targets), moves = 0;
        for (int i = 0; i < n; ++i) {
            int t = targets[i];
            if (kingDistance(t, wk) <= 1 || pawnAttacks(p, t)) continue;
            if (t == p || !won(wk, t, p, true)) return false;
            ++moves;
        }
        return moves > 0 || pawnAttacks(p, bk);
    }

    std::vector<uint8_t> win_;
};

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : kKpkFileName;
    Solver solver;
    solver.solve();
    std::vector<uint8_t> bytes = solver.bits();
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::perror(path);
        return 1;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: write failed\n", path);
        return 1;
    }
    return 0;
}
