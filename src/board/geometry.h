#pragma once

#include <cstdint>

#include "board/position.h"

// Slow slider geometry, used only where tables are built: at start-up and by
// the magic-multiplier generator.

// Ray steps as (file, rank) pairs: rook steps first, then bishop steps.
constexpr int kRookSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
constexpr int kBishopSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

inline bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Attack set of a slider on the square: each ray up to and including the
// first occupied square or the edge.
inline Bitboard slowSliderAttacks(int square, Bitboard occupied, bool bishop) {
    const int(*steps)[2] = bishop ? kBishopSteps : kRookSteps;
    Bitboard attacks = 0;
    for (int d = 0; d < 4; ++d) {
        int file = fileOf(square) + steps[d][0], rank = rankOf(square) + steps[d][1];
        for (; onBoard(file, rank); file += steps[d][0], rank += steps[d][1]) {
            Bitboard bit = Bitboard(1) << squareAt(file, rank);
            attacks |= bit;
            if (occupied & bit) break;
        }
    }
    return attacks;
}

// Relevant occupancy: the rays without their last square on the board edge.
inline Bitboard sliderMask(int square, bool bishop) {
    const int(*steps)[2] = bishop ? kBishopSteps : kRookSteps;
    Bitboard mask = 0;
    for (int d = 0; d < 4; ++d) {
        int file = fileOf(square) + steps[d][0], rank = rankOf(square) + steps[d][1];
        for (; onBoard(file + steps[d][0], rank + steps[d][1]); file += steps[d][0], rank += steps[d][1])
            mask |= Bitboard(1) << squareAt(file, rank);
    }
    return mask;
}

// Subset number `index` of the mask: bit j of the index selects the j-th lowest square.
inline Bitboard maskSubset(Bitboard mask, uint32_t index) {
    Bitboard subset = 0;
    for (int j = 0; mask; ++j, mask &= mask - 1)
        if (index >> j & 1) subset |= mask & -mask;
    return subset;
}

// The magic index of a masked occupancy, multiplied on the two 32-bit halves.
inline uint32_t magicIndex(Bitboard masked, const uint32_t magic[2], uint32_t shift) {
    uint32_t low = uint32_t(masked), high = uint32_t(masked >> 32);
    return (low * magic[0] ^ high * magic[1]) >> shift;
}
