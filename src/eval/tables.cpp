/*
 * Fills the evaluation's lookup arrays from small base tables and formulas, so that scoring a
 * position needs only array reads. Base values are written once from a single side's view, and the
 * other colour gets them with the rank flipped (square ^ 56 or rank 7 - r). initEvalTables runs
 * the helpers one after another on shared arrays with no locking, so it must finish before another
 * thread reads them. Entries no helper writes, such as masks for harmless squares, rely on static
 * zero initialisation.
 */
#include "eval/tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

uint8_t relativeSquare[2][64];
int32_t pieceSquare[12][64];
int32_t kingEndgame[64];
int32_t knightMobility[9];
int32_t bishopMobility[15];
int32_t rookMobility[15];
int32_t queenMobility[29];
int32_t passedRank[2][8];
int32_t passerKingWeight[2][8];
uint8_t distance[64][64];
int32_t outpostTable[2][64];
Bitboard outpostRegion[2];
Bitboard trappedBishopMask[2][64];
Bitboard blockedBishopMask[2][64];
Bitboard shutInRookMask[2][64];
int32_t kingAttackScale[16];

// The two rows are complementary: index 4 gives 4 and 4, indexes 0 to 2 give the endgame all 8,
// and from 7 on the middlegame has all 8. Change both together or the sum breaks.
const int32_t midPhaseWeight[24] = {0, 0, 0, 2, 4, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
const int32_t endPhaseWeight[24] = {8, 8, 8, 6, 4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Base tables by relative square (row 0 = the enemy's back rank).
constexpr int32_t kKingBase[64] = {
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -7,  -15, -15, -15, -15, -15, -15, -7,   //
    -5,  -5,  -15, -15, -15, -15, -5,  -5,   //
    8,   10,  8,   -15, 0,   -15, 10,  10,
};
constexpr int32_t kQueenFile[8] = {-9, -4, 0, 0, 0, 0, -4, -9};
constexpr int32_t kRookFile[8] = {-4, 0, 1, 2, 2, 1, 0, -4};
constexpr int32_t kBishopBase[64] = {
    0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   4,   4,   4,   4,   4,   4,   0,    //
    0,   4,   6,   8,   8,   6,   4,   0,    //
    0,   4,   6,   8,   8,   6,   4,   0,    //
    0,   4,   6,   8,   8,   6,   4,   0,    //
    0,   4,   6,   8,   8,   6,   4,   0,    //
    0,   7,   5,   5,   5,   5,   7,   0,    //
    -12, -12, -12, -12, -12, -12, -12, -12,
};
// Row 6 is the pawns' starting rank, so advancing a centre pawn two squares from there goes from
// -10 to 10, a gain of 20.
constexpr int32_t kPawnBase[64] = {
    0, 0, 0, 0,   0,   0, 0, 0,  //
    0, 0, 0, 0,   0,   0, 0, 0,  //
    0, 0, 0, 0,   0,   0, 0, 0,  //
    0, 0, 0, 7,   7,   0, 0, 0,  //
    0, 0, 5, 10,  10,  5, 0, 0,  //
    0, 0, 0, 0,   0,   0, 0, 0,  //
    2, 2, 2, -10, -10, 2, 2, 2,  //
    0, 0, 0, 0,   0,   0, 0, 0,
};

constexpr int32_t kKnightMobility[9] = {-197, -147, -98, -49, 0, 49, 98, 147, 197};
constexpr int32_t kBishopMobility[15] = {-400, -343, -286, -229, -171, -114, -57, 0,
                                         57,   114,  171,  229,  286,  343,  400};
constexpr int32_t kRookMobility[15] = {-202, -176, -151, -126, -101, -75, -50, -25, 0, 25, 50, 75, 101, 126, 151};

constexpr int32_t kPassedRankRow[8] = {0, 30, 23, 13, 8, 6, 4, 0};
constexpr int32_t kPasserKingWeightRow[8] = {32, 26, 20, 14, 8, 4, 0, 0};

// Outpost values of relative ranks 1 to 4, files c to f.
constexpr int32_t kOutpostRows[4][4] = {{3, 5, 5, 3}, {5, 7, 7, 5}, {5, 7, 7, 5}, {2, 5, 5, 2}};

constexpr int32_t kKingAttackScale[16] = {0, 80, 240, 400, 560, 640, 640, 640,
                                          640, 640, 640, 640, 640, 640, 640, 640};

// Squares of files fileFrom..fileTo and rank indexes rankFrom..rankTo.
Bitboard boxOf(int fileFrom, int fileTo, int rankFrom, int rankTo) {
    Bitboard box = 0;
    for (int rank = rankFrom; rank <= rankTo; ++rank)
        for (int file = fileFrom; file <= fileTo; ++file) box |= squareBit(squareAt(file, rank));
    return box;
}

// trunc(6 * (3 - |f - 3.5| - |(7 - r) - centre|)) in single precision.
int32_t centralisation(int relSquare, float centre) {
    float file = float(fileOf(relSquare)), rank = float(7 - rankOf(relSquare));
    return int32_t(6.0f * (3.0f - std::fabs(file - 3.5f) - std::fabs(rank - centre)));
}

Bitboard mirrorRanks(Bitboard set) {
    Bitboard mirrored = 0;
    // The loop test also keeps zero away from __builtin_ctzll, whose result is undefined there.
    for (; set; set &= set - 1) mirrored |= squareBit(__builtin_ctzll(set) ^ 56);
    return mirrored;
}

void initKingEndgame() {
    for (int s = 0; s < 64; ++s) kingEndgame[s] = centralisation(s, 3.5f);
}

void initMobility() {
    for (int i = 0; i < 9; ++i) knightMobility[i] = kKnightMobility[i];
    for (int i = 0; i < 15; ++i) bishopMobility[i] = kBishopMobility[i];
    for (int i = 0; i < 15; ++i) rookMobility[i] = kRookMobility[i];
    // The cast truncates towards zero: index 0 gives -224 (from -224.64), 13 gives 0 and 28 gives
    // 259.
    for (int i = 0; i < 29; ++i) queenMobility[i] = int32_t(float(i - 13) * 17.28f);
}

void initPasserRows() {
    for (int r = 0; r < 8; ++r) {
        // Fractions are dropped, so 23 becomes 34, not 34.5.
        passedRank[kBlack][r] = int32_t(float(kPassedRankRow[r]) * 1.5f);
        passerKingWeight[kBlack][r] = kPasserKingWeightRow[r];
    }
    // Needs its own loop: white's rank 0 reads black's rank 7, which must already be filled.
    // White's rank 6 thus gets black's rank 1 value, 45.
    for (int r = 0; r < 8; ++r) {
        passedRank[kWhite][r] = passedRank[kBlack][7 - r];
        passerKingWeight[kWhite][r] = passerKingWeight[kBlack][7 - r];
    }
}

// Also fills relativeSquare, which initRookMasks and initOutposts read, so it must run before
// them.
void initPieceSquare(const int32_t (&knightBase)[64]) {
    for (int s = 0; s < 64; ++s) {
        relativeSquare[kBlack][s] = uint8_t(s);
        relativeSquare[kWhite][s] = uint8_t(s ^ 56);
    }
    for (int s = 0; s < 64; ++s) {
        // The order must match the type numbers pieceCode takes: king, queen, rook, bishop,
        // knight, pawn.
        const int32_t base[6] = {kKingBase[s], kQueenFile[fileOf(s)], kRookFile[fileOf(s)],
                                 kBishopBase[s], knightBase[s],      kPawnBase[s]};
        for (int type = 0; type < 6; ++type) {
            pieceSquare[pieceCode(type, kBlack)][s] = base[type];
            // White's values keep the same sign as black's. A white king on g1 (6) gets base entry
            // 62, which is 10.
            pieceSquare[pieceCode(type, kWhite)][s ^ 56] = base[type];
        }
    }
}

void initDistance() {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            distance[a][b] = uint8_t(std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b))));
}

void initBishopMasks() {
    trappedBishopMask[kWhite][A7] = squareBit(B6) | squareBit(C7);
    trappedBishopMask[kWhite][H7] = squareBit(G6) | squareBit(F7);
    blockedBishopMask[kWhite][F1] = squareBit(E2) | squareBit(G2);
    blockedBishopMask[kWhite][C1] = squareBit(B2) | squareBit(D2);
    blockedBishopMask[kWhite][A1] = squareBit(B2);
    blockedBishopMask[kWhite][H1] = squareBit(G2);
    // Visits all squares, since empty masks mirror to empty ones. White's a7 entry (b6, c7)
    // becomes black's a2 entry (b3, c2).
    for (int s = 0; s < 64; ++s) {
        trappedBishopMask[kBlack][s ^ 56] = mirrorRanks(trappedBishopMask[kWhite][s]);
        blockedBishopMask[kBlack][s ^ 56] = mirrorRanks(blockedBishopMask[kWhite][s]);
    }
}

// Relative squares: the own back rank's a ... h squares are A8 ... H8.
bool rookShutIn(int rook, int king) {
    // Rook and king may name the same square here, so the mask for a white king on b1 holds a1 and
    // b1; the extra bit is harmless because no rook can stand on the king's square.
    return ((rook == A8 || rook == B8) && (king == B8 || king == C8)) ||
           ((rook == G8 || rook == H8) && (king == F8 || king == G8));
}

void initRookMasks() {
    for (int c = 0; c < 2; ++c)
        for (int king = 0; king < 64; ++king)
            for (int rook = 0; rook < 64; ++rook)
                if (rookShutIn(relativeSquare[c][rook], relativeSquare[c][king]))
                    shutInRookMask[c][king] |= squareBit(rook);
}

void initOutposts() {
    // relativeSquare is its own inverse, so it also turns a relative square into a real one:
    // relative rank 1 on file c is c2 for black and c7 for white, both worth 3. These bounds and
    // the two boxes below describe the same squares and must change together.
    for (int rank = 1; rank <= 4; ++rank)
        for (int file = 2; file <= 5; ++file)
            for (int c = 0; c < 2; ++c)
                outpostTable[c][relativeSquare[c][squareAt(file, rank)]] = kOutpostRows[rank - 1][file - 2];
    outpostRegion[kBlack] = boxOf(2, 5, 1, 4);
    outpostRegion[kWhite] = boxOf(2, 5, 3, 6);
}

}  // namespace

void initEvalTables() {
    initKingEndgame();
    // Knight values are only an input to initPieceSquare, so they stay local, whereas the king's
    // endgame values keep a table of their own beside its middlegame ones.
    int32_t knightBase[64];
    for (int s = 0; s < 64; ++s) knightBase[s] = centralisation(s, 4.5f);
    initMobility();
    initPasserRows();
    initPieceSquare(knightBase);
    initDistance();
    initBishopMasks();
    initRookMasks();
    initOutposts();
    for (int i = 0; i < 16; ++i) kingAttackScale[i] = kKingAttackScale[i];
}
