// Finds the multiplier pairs of the slider lookup and prints them as the
// source of src/board/magics.cpp. The rows given as fixed are checked and kept.
//
//   build/quillon-magics > src/board/magics.cpp

#include <bit>
#include <cstdio>
#include <random>
#include <vector>

#include "board/geometry.h"

namespace {

// Lists the attack set of every subset of a square's slider mask, then seeks two 32-bit
// multipliers that never send subsets with different attacks to one index. printTable asks findRow
// for each square's row, and findRow has separates judge each candidate pair. One random generator
// runs through the rook table and then the bishop table, so changing a fixed row or the order can
// alter later rows. Errors go to stderr because stdout is the generated source.
struct FixedRow {
    int square;
    uint32_t low, high;
};

constexpr FixedRow kFixedRook[] = {{A1, 0xC88002C0, 0xD7445CDE},
                                    {B1, 0xF2001722, 0xD0A505C1},
                                    {D4, 0xD116DA06, 0x1DC012A9},
                                    {H8, 0x35370479, 0x5AC08A47}};
constexpr FixedRow kFixedBishop[] = {{A1, 0xC6A22981, 0x54142844},
                                      {B1, 0xEA25C19E, 0x710358A6},
                                      {D4, 0x3064080B, 0x0880A440},
                                      {H8, 0xA4BEBBDC, 0xDC01F6DC}};

// True when no two subsets with different attack sets share an index.
bool separates(const std::vector<Bitboard>& subsets, const std::vector<Bitboard>& attacks, const uint32_t magic[2],
               uint32_t shift, std::vector<Bitboard>& seen, std::vector<uint32_t>& stamp, uint32_t round) {
    for (size_t i = 0; i < subsets.size(); ++i) {
        uint32_t index = magicIndex(subsets[i], magic, shift);
        // A slot is filled only if its stamp equals this round, which saves clearing the arrays
        // between tries. Each call needs a new, nonzero round, as stamps start at 0.
        if (stamp[index] != round) {
            stamp[index] = round;
            seen[index] = attacks[i];
        } else if (seen[index] != attacks[i]) {
            return false;
        }
    }
    return true;
}

bool findRow(int square, bool bishop, const FixedRow* fixed, size_t fixedCount, std::mt19937& random,
             uint32_t result[2]) {
    Bitboard mask = sliderMask(square, bishop);
    int bits = std::popcount(mask);
    // A mask of 12 squares gives 4096 subsets and a shift of 20, leaving 12 bits of a 32-bit
    // value.
    uint32_t shift = 32 - bits;
    std::vector<Bitboard> subsets, attacks;
    for (uint32_t i = 0; i < (1u << bits); ++i) {
        subsets.push_back(maskSubset(mask, i));
        attacks.push_back(slowSliderAttacks(square, subsets.back(), bishop));
    }
    std::vector<Bitboard> seen(size_t(1) << bits);
    std::vector<uint32_t> stamp(size_t(1) << bits, 0);
    uint32_t round = 0;
    for (size_t f = 0; f < fixedCount; ++f) {
        if (fixed[f].square != square) continue;
        result[0] = fixed[f].low;
        result[1] = fixed[f].high;
        if (separates(subsets, attacks, result, shift, seen, stamp, ++round)) return true;
        std::fprintf(stderr, "fixed row of square %d does not separate\n", square);
        // Failing here, without a search, keeps a fixed row from being silently replaced.
        return false;
    }
    // A bit survives three draws with chance 1/8, so about four of 32 are set.
    auto sparse = [&] { return uint32_t(random() & random() & random()); };
    for (long tries = 0; tries < 100000000; ++tries) {
        result[0] = sparse();
        result[1] = sparse();
        // Cheap rejection before the full test: the whole mask's combined product needs at least 5
        // of its top 8 bits set.
        if (std::popcount(uint32_t(uint32_t(mask) * result[0] ^ uint32_t(mask >> 32) * result[1]) >> 24) < 5)
            continue;
        if (separates(subsets, attacks, result, shift, seen, stamp, ++round)) return true;
    }
    std::fprintf(stderr, "no multipliers found for square %d\n", square);
    return false;
}

bool printTable(const char* name, bool bishop, const FixedRow* fixed, size_t fixedCount, std::mt19937& random) {
    std::printf("const uint32_t %s[64][2] = {\n", name);
    for (int square = 0; square < 64; ++square) {
        uint32_t row[2];
        // Earlier rows are already printed by now, so only exit status 0 marks complete output.
        if (!findRow(square, bishop, fixed, fixedCount, random, row)) return false;
        std::printf("%s{0x%08X, 0x%08X},%s", square % 4 ? " " : "    ", row[0], row[1], square % 4 == 3 ? "\n" : "");
    }
    std::printf("};\n");
    return true;
}

}  // namespace

int main() {
    // The constant seed makes every run draw the same sequence.
    std::mt19937 random(20240601);
    std::printf("// Multiplier pairs (low half, high half) of the slider lookup, by square.\n");
    std::printf("// Made by tools/magics.cpp (build/quillon-magics > src/board/magics.cpp).\n\n");
    std::printf("#include \"board/attacks.h\"\n\n");
    if (!printTable("RookMagic", false, kFixedRook, std::size(kFixedRook), random)) return 1;
    std::printf("\n");
    if (!printTable("BishopMagic", true, kFixedBishop, std::size(kFixedBishop), random)) return 1;
    return 0;
}
