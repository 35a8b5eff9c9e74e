/*
 * Turns the engine's bitbase settings into loaded tables, and positions into probes of them.
 * loadBitbases sets bitbasesReady, the flag probeBitbase tests before anything else;
 * probeArguments then flattens the position into nine integers, and probe_egbb_5men turns these
 * into a score from the side to move's view.
 */
#include "eval/bitbase.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>

#include "base/output.h"
#include "eval/egbb.h"

bool bitbasesReady = false;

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

void loadBitbases(const BitbaseSettings& settings) {
    bitbasesReady = false;
    const char* folder = settings.folder;
    if (!settings.enabled || folder[0] == 0) {
        unload_egbb();
        return;
    }
    // Room for the 512 characters a folder can hold, the added slash and the terminator.
    char path[514];
    std::snprintf(path, sizeof path, "%s/", folder);
    guiDebug("before load_egbb_5men (%s)", path);
    load_egbb_5men(path, kCacheBytes, 0);
    guiDebug("after load_egbb_5men");
    // The load's return value plays no part here: with no tables in place, the kit answers
    // kEgbbNotFound and probeBitbase gives false.
    bitbasesReady = true;
}

bool probeArguments(const Position& pos, int sideToMove, int args[9]) {
    args[0] = sideToMove == kWhite ? 0 : 1;
    args[1] = pos.kingSquare[kWhite];
    args[2] = pos.kingSquare[kBlack];
    std::fill(args + 3, args + 9, 0);
    int* pair = args + 3;
    for (int colour = kWhite; colour >= kBlack; --colour)
        for (const ProbePiece& piece : kProbeOrder)
            for (Bitboard set = pos.pieces[pieceCode(piece.type, colour)]; set; set &= set - 1) {
                // Tested before the write, so a fourth man ends the listing instead of running
                // past args[8]. A white rook on a1 gives the pair 3, 0 and a black one 9, 0.
                if (pair == args + 9) return false;
                *pair++ = piece.number + (colour == kBlack ? 6 : 0);
                *pair++ = std::countr_zero(set);
            }
    return true;
}

bool probeBitbase(const Position& pos, int sideToMove, int32_t& score, int32_t& hits) {
    if (!bitbasesReady) return false;
    int a[9];
    if (!probeArguments(pos, sideToMove, a)) return false;
    int result = probe_egbb_5men(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    if (result == kEgbbNotFound) return false;
    score = result;
    if (hits < INT32_MAX) ++hits;  // a long analysis must not overflow the count
    return true;
}
