#include "eval/bitbase.h"

#include <bit>
#include <cstdio>

#include "eval/egbb.h"
#include "protocol/options.h"
#include "protocol/output.h"

bool bitbasesReady = false;
int32_t bitbaseHits = 0;

namespace {

constexpr int kCacheBytes = 4194304;

// Pieces besides the kings in the order the probe lists them, with the
// kit's numbers for white; black's are 6 higher.
struct ProbePiece {
    int type;
    int number;
};
constexpr ProbePiece kProbeOrder[5] = {{kPawn, 6}, {kKnight, 5}, {kBishop, 4}, {kRook, 3}, {kQueen, 2}};

}  // namespace

void resetBitbaseHits() { bitbaseHits = 0; }

void loadBitbases() {
    bitbasesReady = false;
    char folder[513];
    optionString("egbb_dir", folder, sizeof folder);
    if (!optionCheck("Use Scorpio bitbases") || folder[0] == 0) {
        unload_egbb();
        return;
    }
    char path[514];
    std::snprintf(path, sizeof path, "%s/", folder);
    guiDebug("before load_egbb_5men (%s)", path);
    load_egbb_5men(path, kCacheBytes, 0);
    guiDebug("after load_egbb_5men");
    bitbasesReady = true;
}

bool probeBitbase(const Position& pos, int sideToMove, int32_t& score) {
    if (!bitbasesReady) return false;
    int numbers[3] = {}, squares[3] = {};
    int count = 0;
    for (int colour = kWhite; colour >= kBlack; --colour)
        for (const ProbePiece& piece : kProbeOrder)
            for (Bitboard set = pos.pieces[pieceCode(piece.type, colour)]; set; set &= set - 1) {
                if (count == 3) return false;
                numbers[count] = piece.number + (colour == kBlack ? 6 : 0);
                squares[count++] = std::countr_zero(set);
            }
    int result = probe_egbb_5men(sideToMove == kWhite ? 0 : 1, pos.kingSquare[kWhite], pos.kingSquare[kBlack],
                                 numbers[0], squares[0], numbers[1], squares[1], numbers[2], squares[2]);
    if (result == kEgbbNotFound) return false;
    score = result;
    ++bitbaseHits;
    return true;
}
