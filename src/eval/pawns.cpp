#include "eval/pawns.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "base/output.h"
#include "eval/evaluate.h"
#include "eval/ranks.h"
#include "eval/tables.h"

// Start-up tables, built by initPawnMasks and shared by every worker.
Bitboard fileMask[8];
Bitboard adjacentFilesMask[8];
Bitboard frontFileSpan[2][64];
Bitboard passageSpan[2][64];

namespace {

constexpr int32_t kPawnFileMid[8] = {-10, -5, 0, 5, 5, 0, -5, -10};
constexpr int32_t kCandidateFileBonus[8] = {1, 1, 2, 3, 3, 2, 1, 1};
constexpr int32_t kShelterFileWeight[8] = {9, 6, 6, 6, 6, 2, 6, 9};

// Structure penalties, middlegame and endgame.
constexpr int32_t kDoubledMid = 15, kDoubledEnd = 20;                  // a pawn sharing its file with an own pawn
constexpr int32_t kIsolatedMid = 10, kIsolatedEnd = 10;                // no own pawn on an adjacent file
constexpr int32_t kOpenIsolatedMid = 10, kOpenIsolatedEnd = 5;         // isolated, no pawn ahead on its file, more
constexpr int32_t kBackwardMid = 10, kBackwardEnd = 10;                // backward
constexpr int32_t kOpenBackwardMid = 20;                               // backward, no pawn ahead on its file

constexpr int64_t kDefaultPawnHashBytes = 1048576;
constexpr int64_t kMaxPawnHashBytes = 268435456;
constexpr int32_t kFallbackEntries = 1024;
constexpr int32_t kEntryBytes = sizeof(PawnHashEntry);
constexpr int kCacheLineBytes = 64;  // the table starts on a line, so an entry fills two

// Start-up tables like the masks above, shared by every worker.
Bitboard centreRegion[2];
Bitboard centralBlock;

// Squares of the ranks strictly ahead of `rank` for the colour.
Bitboard ranksAhead(int colour, int rank) {
    Bitboard ahead = 0;
    for (int r = 0; r < 8; ++r)
        if (colour == kWhite ? r > rank : r < rank) ahead |= rankMask(r);
    return ahead;
}

// The squares of `set` and all squares ahead of them on their files.
Bitboard fillAhead(Bitboard set, int colour) {
    for (int step = 8; step <= 32; step *= 2) set |= colour == kWhite ? set << step : set >> step;
    return set;
}

// The squares of `set` moved one rank ahead (or back) for the colour.
Bitboard oneAhead(Bitboard set, int colour) { return colour == kWhite ? set << 8 : set >> 8; }
Bitboard oneBack(Bitboard set, int colour) { return colour == kWhite ? set >> 8 : set << 8; }

// The squares strictly ahead of (or behind) those of `set` on their files, for the colour.
Bitboard spanAhead(Bitboard set, int colour) { return fillAhead(oneAhead(set, colour), colour); }
Bitboard spanBehind(Bitboard set, int colour) { return fillAhead(oneBack(set, colour), colour ^ 1); }

// The squares beside those of `set` on their ranks.
Bitboard besideSquares(Bitboard set) { return ((set << 1) & kNotFileA) | ((set >> 1) & kNotFileH); }

// Most advanced own pawns with no enemy pawn ahead on their own or an adjacent file.
Bitboard passedPawns(Bitboard own, Bitboard enemy, int colour) {
    const Bitboard enemySpan = spanAhead(enemy, colour ^ 1);
    return own & ~(enemySpan | besideSquares(enemySpan)) & ~spanBehind(own, colour);
}

// Free squares behind the colour's pawns: on each file, the empty squares from
// its second rank up to the first pawn of either colour (six on a file without
// one), one fewer where that pawn is its own and blocked by an enemy pawn.
int rearSpace(Bitboard own, Bitboard enemy, int colour) {
    const Bitboard area = ~(rankMask(rankIndex(colour, 1)) | rankMask(rankIndex(colour, 8)));
    const Bitboard pawns = (own | enemy) & area;
    const Bitboard shadow = fillAhead(pawns, colour);
    const Bitboard first = pawns & ~oneAhead(shadow, colour);
    return std::popcount(area & ~shadow) - std::popcount(first & own & oneBack(enemy, colour));
}

// The colour's k-th rank (1 ... 8) of `set` as a byte: bit f for file f.
unsigned rankByte(Bitboard set, int colour, int k) { return unsigned(set >> (8 * rankIndex(colour, k))) & 0xFF; }

// The files holding a square of `set` as a byte: bit f for file f.
unsigned fileByte(Bitboard set) {
    set |= set >> 32;
    set |= set >> 16;
    set |= set >> 8;
    return unsigned(set) & 0xFF;
}

// Eight 16-bit lanes, lane f for file f: the shelter's costs of all files at once.
using FileLanes = int16_t __attribute__((vector_size(16)));

// The lanes of the files whose bit is set in `byte` hold `cost`, the others 0.
FileLanes costOnFiles(unsigned byte, FileLanes cost) {
    const FileLanes fileBit = {1, 2, 4, 8, 16, 32, 64, 128};
    const FileLanes bytes = FileLanes{} + int16_t(byte);
    return (bytes & fileBit) != 0 ? cost : FileLanes{};
}

FileLanes sameOnAllFiles(int16_t cost) { return FileLanes{} + cost; }

// Shelter penalties of a king of `colour` on each file.
void computeShelter(Bitboard own, Bitboard enemy, int colour, int16_t shelter[8]) {
    const unsigned own2 = rankByte(own, colour, 2), own3 = rankByte(own, colour, 3), own4 = rankByte(own, colour, 4);
    const unsigned enemy2 = rankByte(enemy, colour, 2), enemy3 = rankByte(enemy, colour, 3),
                   enemy4 = rankByte(enemy, colour, 4), enemy5 = rankByte(enemy, colour, 5);
    const unsigned enemyFiles = fileByte(enemy);
    // Files by the own pawn nearest the king's rank (third, fourth or none
    // up to the fourth) and by the storming enemy pawn nearest it; a pawn on
    // the second rank costs nothing.
    const unsigned ownThird = own3 & ~own2, ownFourth = own4 & ~(own2 | own3), ownNone = ~(own2 | own3 | own4);
    const unsigned stormThird = enemy3 & ~enemy2, stormFourth = enemy4 & ~(enemy2 | enemy3),
                   stormFifth = enemy5 & ~(enemy2 | enemy3 | enemy4), noEnemy = ~enemyFiles;
    const FileLanes w = {kShelterFileWeight[0], kShelterFileWeight[1], kShelterFileWeight[2], kShelterFileWeight[3],
                         kShelterFileWeight[4], kShelterFileWeight[5], kShelterFileWeight[6], kShelterFileWeight[7]};
    const FileLanes ownCost = costOnFiles(ownThird, sameOnAllFiles(12)) + costOnFiles(ownFourth, w + 14) +
                              costOnFiles(ownNone, 2 * w + 14);
    const FileLanes fileCost = ownCost + costOnFiles(stormThird, sameOnAllFiles(25)) +
                               costOnFiles(stormFourth, sameOnAllFiles(15)) +
                               costOnFiles(stormFifth, sameOnAllFiles(5)) + costOnFiles(noEnemy, w);
    // The king's file and its neighbours (none beyond the board's edges), the
    // own pawns of its own file twice.
    const FileLanes none{};
    const FileLanes left = __builtin_shufflevector(fileCost, none, 8, 0, 1, 2, 3, 4, 5, 6);
    const FileLanes right = __builtin_shufflevector(fileCost, none, 1, 2, 3, 4, 5, 6, 7, 8);
    const FileLanes total = -(left + fileCost + right + ownCost);
    std::memcpy(shelter, &total, sizeof total);
}

// A pawn that has no own pawn beside or behind it is backward when, on its
// way ahead, an enemy pawn controls a square before an own pawn does: the
// first controlled square of its path is the enemy's alone.
bool isBackward(int s, int colour, const PawnSide& own, const PawnSide& enemy) {
    const Bitboard controlled = frontFileSpan[colour][s] & (own.pawnAttacks | enemy.pawnAttacks);
    if (!controlled) return false;
    const int first = colour == kWhite ? std::countr_zero(controlled) : 63 - std::countl_zero(controlled);
    return !(own.pawnAttacks & squareBit(first));
}

// Scores of the colour's pawns; returns its queen-side candidate flag.
bool scorePawns(const Position& pos, int colour, PawnHashEntry& entry) {
    PawnSide& side = entry.side[colour];
    const PawnSide& other = entry.side[colour ^ 1];
    Bitboard own = pos.pieces[kBlackPawn + colour], enemy = pos.pieces[kBlackPawn + (colour ^ 1)];
    Bitboard all = own | enemy;
    int32_t mid = 0, end = 0;
    bool queenSideCandidate = false;

    // Candidates: pawns not passed with no enemy pawn ahead on their file, an
    // own pawn beside or behind them on an adjacent file and at most one enemy
    // pawn ahead on the adjacent files.
    const Bitboard enemySpan = spanAhead(enemy, colour ^ 1), supported = besideSquares(own | spanAhead(own, colour));
    for (Bitboard set = own & ~side.passed & ~enemySpan & supported; set; set &= set - 1) {
        int s = std::countr_zero(set);
        if (std::popcount(passageSpan[colour][s] & enemy) > 1) continue;
        side.candidates |= squareBit(s);
        if (side.pawnAttacks & squareBit(s)) mid += 3, end += 3;
        mid += passedRank[colour][rankOf(s)] / 2;
        end += passedRank[colour][rankOf(s)] / 2;
        if (fileOf(s) <= 2) queenSideCandidate = true;
    }

    side.pawnFiles = uint8_t(fileByte(own));
    side.passedFiles = uint8_t(fileByte(side.passed));

    for (Bitboard set = own; set; set &= set - 1) {
        int s = std::countr_zero(set);
        mid += pieceSquare[kBlackPawn + colour][s] + kPawnFileMid[fileOf(s)];
        end += passedRank[colour][rankOf(s)] / 2;
    }
    for (Bitboard set = side.passed; set; set &= set - 1) {
        int32_t half = passedRank[colour][rankOf(std::countr_zero(set))] / 2;
        mid += half, end += half;
    }

    // The structure by sets of pawns: doubled and isolated pawns pay; the
    // others gain beside an own pawn of their rank, or may be backward when
    // no own pawn stands beside or behind them (on the second rank or above).
    const Bitboard fileMates = spanAhead(own, colour) | spanBehind(own, colour);
    const Bitboard doubled = own & fileMates;
    const Bitboard isolated = own & ~besideSquares(own | fileMates);
    const Bitboard open = own & ~spanBehind(all, colour);
    const Bitboard sound = own & ~doubled & ~isolated;
    const Bitboard phalanx = sound & besideSquares(own);
    const Bitboard supporters = own & ~rankMask(rankIndex(colour, 1));
    const Bitboard unsupported = sound & ~phalanx & ~besideSquares(spanAhead(supporters, colour));
    mid -= kDoubledMid * std::popcount(doubled), end -= kDoubledEnd * std::popcount(doubled);
    mid -= kIsolatedMid * std::popcount(isolated), end -= kIsolatedEnd * std::popcount(isolated);
    mid -= kOpenIsolatedMid * std::popcount(isolated & open), end -= kOpenIsolatedEnd * std::popcount(isolated & open);
    for (Bitboard set = phalanx; set; set &= set - 1) {
        int f = fileOf(std::countr_zero(set));
        mid += kCandidateFileBonus[f], end += kCandidateFileBonus[f];
    }
    for (Bitboard set = unsupported; set; set &= set - 1) {
        int s = std::countr_zero(set);
        if (!isBackward(s, colour, side, other)) continue;
        mid -= open & squareBit(s) ? kOpenBackwardMid : kBackwardMid;
        end -= kBackwardEnd;
        if (fileOf(s) <= 2) queenSideCandidate = false;
    }
    side.midPawns = int16_t(mid);
    side.endPawns = int16_t(end);
    side.rearSpace = int8_t(rearSpace(own, enemy, colour));
    side.centreAttacks = uint8_t(std::popcount(side.pawnAttacks & centreRegion[colour]));
    computeShelter(own, enemy, colour, side.shelter);
    return queenSideCandidate;
}

void computeEntry(const Position& pos, PawnHashEntry& entry) {
    std::memset(&entry, 0, sizeof entry);
    Bitboard pawns[2] = {pos.pieces[kBlackPawn], pos.pieces[kWhitePawn]};
    for (int c = 0; c < 2; ++c) {
        entry.side[c].passed = passedPawns(pawns[c], pawns[c ^ 1], c);
        entry.side[c].pawnAttacks = pawnAttackSet(pawns[c], c);
    }
    entry.centralPawns = uint8_t(std::popcount((pawns[0] | pawns[1]) & centralBlock));
    bool queenSide[2] = {scorePawns(pos, kBlack, entry), scorePawns(pos, kWhite, entry)};
    if (queenSide[0] != queenSide[1]) {
        PawnSide& side = entry.side[queenSide[1] ? kWhite : kBlack];
        side.midPawns = int16_t(side.midPawns + 7);
        side.endPawns = int16_t(side.endPawns + 10);
    }
}

}  // namespace

void initPawnMasks() {
    for (int f = 0; f < 8; ++f) fileMask[f] = Bitboard(0x0101010101010101ull) << f;
    for (int f = 0; f < 8; ++f)
        adjacentFilesMask[f] = (f > 0 ? fileMask[f - 1] : 0) | (f < 7 ? fileMask[f + 1] : 0);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 64; ++s) {
            Bitboard ahead = ranksAhead(c, rankOf(s));
            frontFileSpan[c][s] = fileMask[fileOf(s)] & ahead;
            passageSpan[c][s] = adjacentFilesMask[fileOf(s)] & ahead;
        }
    centreRegion[kBlack] = outpostRegion[kBlack];
    centreRegion[kWhite] = outpostRegion[kWhite];
    centralBlock = 0;
    for (int rank = 2; rank <= 5; ++rank)
        for (int file = 2; file <= 5; ++file) centralBlock |= squareBit(squareAt(file, rank));
}

int allocatePawnHash(PawnHashTable& pawnHash, int64_t bytes) {
    if (bytes < 1 || bytes > kMaxPawnHashBytes) bytes = kDefaultPawnHashBytes;
    int32_t entries = 1;
    if (bytes >= 256)
        while (int64_t(entries) * 2 * kEntryBytes <= bytes) entries *= 2;
    std::free(pawnHash.entries);
    pawnHash.entries = nullptr;
    guiDebug("%d Kbytes pawn hash memory (%d entries of %d bytes)", entries * kEntryBytes / 1024, entries,
             kEntryBytes);
    auto* table = static_cast<PawnHashEntry*>(std::aligned_alloc(kCacheLineBytes, size_t(entries) * kEntryBytes));
    if (!table) {
        guiNote("Can't allocate pawn hash memory: %d bytes", entries * kEntryBytes);
        guiNote("%d Kbytes pawn hash memory", kFallbackEntries * kEntryBytes / 1024);
        entries = kFallbackEntries;
        table = static_cast<PawnHashEntry*>(std::aligned_alloc(kCacheLineBytes, size_t(entries) * kEntryBytes));
        if (!table) {
            guiNote("Can't allocate pawn hash memory: %d bytes", entries * kEntryBytes);
            return 0;
        }
    }
    pawnHash.entries = table;
    pawnHash.mask = uint32_t(entries - 1);
    clearPawnHash(pawnHash);
    return 1;
}

void clearPawnHash(PawnHashTable& pawnHash) {
    if (pawnHash.entries) std::memset(pawnHash.entries, 0, size_t(pawnHash.mask + 1) * kEntryBytes);
}

namespace {

PawnHashEntry& slotOf(const PawnHashTable& pawnHash, const PlyRecord& record) {
    return pawnHash.entries[uint32_t(record.pawnKey) & pawnHash.mask];
}

}  // namespace

void pawnHashPrefetch(const PawnHashTable& pawnHash, const PlyRecord& record) {
    const char* entry = reinterpret_cast<const char*>(&slotOf(pawnHash, record));
    __builtin_prefetch(entry);
    __builtin_prefetch(entry + kCacheLineBytes);
}

const PawnHashEntry& evaluatePawns(EvalWorker& eval, const Position& pos, const PlyRecord& record) {
    ++eval.stats.pawnProbes;
    PawnHashEntry& entry = slotOf(eval.pawnHash, record);
    if (entry.key != record.pawnKey || !entry.filled) {
        computeEntry(pos, entry);
        entry.key = record.pawnKey;
        entry.filled = 1;
    }
    return entry;
}
