/*
 * Fills the shared square tables by slow geometry, so that later queries are lookups. Each slider
 * table gets one entry per subset of a square's relevant occupancy, placed by the same sliderIndex
 * that rookAttacks and bishopAttacks read it with. initAttackTables builds the sliders first, then
 * the leaper, line and pawn tables; its last loop combines finished tables and so has to stay
 * last.
 */
#include "board/attacks.h"

#include <cstdlib>

Bitboard SquareBit[64];
Bitboard KingAttacks[64];
Bitboard KnightAttacks[64];
Bitboard PawnAttacks[2][64];
Bitboard Between[64][64];
Bitboard KingZone[64];
Bitboard KnightReach2[64];
Bitboard RookMask[64];
Bitboard BishopMask[64];
uint32_t RookShift[64];
uint32_t BishopShift[64];
uint32_t RookOffset[64];
uint32_t BishopOffset[64];
Bitboard RookTable[kRookTableSize];
Bitboard BishopTable[kBishopTableSize];
Bitboard RookRays[64];
Bitboard BishopRays[64];

namespace {

// Fills one slider's masks, shifts, offsets, table regions and rays.
void buildSlider(bool bishop, Bitboard* masks, uint32_t* shifts, uint32_t* offsets, const uint32_t (*magics)[2],
                 Bitboard* table, Bitboard* rays) {
    uint32_t offset = 0;
    for (int square = 0; square < 64; ++square) {
        masks[square] = sliderMask(square, bishop);
        // A rook on a1 has 12 mask squares (a2-a7, b1-g1): shift 20 and 4096 entries, so the
        // region of b1 starts at offset 4096.
        int bits = std::popcount(masks[square]);
        shifts[square] = 32 - bits;
        offsets[square] = offset;
        for (uint32_t i = 0; i < (1u << bits); ++i) {
            Bitboard subset = maskSubset(masks[square], i);
            // The index scheme is chosen at compile time, so code that reads the tables must be
            // built with the same choice.
            table[offset + sliderIndex(subset, masks[square], magics[square], shifts[square])] =
                slowSliderAttacks(square, subset, bishop);
        }
        // The empty subset has index 0 under either scheme.
        rays[square] = table[offset];
        offset += 1u << bits;
    }
}

// Targets square + step that lie on the board with file and rank distances
// totalling exactly 3 (knight) or less than 3 (king).
Bitboard leaperTargets(int square, const int* steps, bool knight) {
    Bitboard targets = 0;
    for (int i = 0; i < 8; ++i) {
        int target = square + steps[i];
        if (target < 0 || target > 63) continue;
        // The distance refuses steps that wrap round the edge: from h1 (7), step 1 gives a2 (8), 7
        // files and 1 rank away.
        int distance = std::abs(fileOf(target) - fileOf(square)) + std::abs(rankOf(target) - rankOf(square));
        if (knight ? distance == 3 : distance < 3) targets |= Bitboard(1) << target;
    }
    return targets;
}

Bitboard betweenSquares(int from, int to) {
    int fileStep = fileOf(to) - fileOf(from), rankStep = rankOf(to) - rankOf(from);
    // On no common line the steps below would not lead to `to`.
    if (fileStep && rankStep && std::abs(fileStep) != std::abs(rankStep)) return 0;
    // From a1 to c3 the step is 1 + 8 = 9, and the loop sets b2 alone.
    int step = (fileStep > 0) - (fileStep < 0) + 8 * ((rankStep > 0) - (rankStep < 0));
    Bitboard squares = 0;
    for (int s = from + step; s != to; s += step) squares |= Bitboard(1) << s;
    return squares;
}

Bitboard pawnTargets(int square, int colour) {
    int rank = rankOf(square) + (colour == kWhite ? 1 : -1);
    Bitboard targets = 0;
    if (rank < 0 || rank > 7) return 0;
    if (fileOf(square) > 0) targets |= Bitboard(1) << squareAt(fileOf(square) - 1, rank);
    if (fileOf(square) < 7) targets |= Bitboard(1) << squareAt(fileOf(square) + 1, rank);
    return targets;
}

}  // namespace

void initSliderTables() {
    buildSlider(false, RookMask, RookShift, RookOffset, RookMagic, RookTable, RookRays);
    buildSlider(true, BishopMask, BishopShift, BishopOffset, BishopMagic, BishopTable, BishopRays);
}

void initAttackTables() {
    static constexpr int kKingSteps[8] = {1, -1, 8, -8, 7, -7, 9, -9};
    static constexpr int kKnightSteps[8] = {17, 15, 10, 6, -6, -10, -15, -17};
    initSliderTables();
    for (int s = 0; s < 64; ++s) SquareBit[s] = Bitboard(1) << s;
    for (int s = 0; s < 64; ++s) {
        KingAttacks[s] = leaperTargets(s, kKingSteps, false);
        KnightAttacks[s] = leaperTargets(s, kKnightSteps, true);
        for (int t = 0; t < 64; ++t) Between[s][t] = s == t ? 0 : betweenSquares(s, t);
        PawnAttacks[kWhite][s] = pawnTargets(s, kWhite);
        PawnAttacks[kBlack][s] = pawnTargets(s, kBlack);
    }
    for (int s = 0; s < 64; ++s) {
        KnightReach2[s] = KnightAttacks[s];
        // Reads the jumps of other squares, hence a loop of its own after KnightAttacks is
        // complete.
        for (Bitboard jumps = KnightAttacks[s]; jumps; jumps &= jumps - 1)
            KnightReach2[s] |= KnightAttacks[lsbIndex(jumps)];
        Bitboard x = SquareBit[s] | KingAttacks[s];
        KingZone[s] = x | x >> 8 | x << 8;
    }
}
