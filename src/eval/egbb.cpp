#include "eval/egbb.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtb-probe.h>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/output.h"
#include "base/text.h"
#include "eval/table_check.h"

namespace {

// File-name endings of the Gaviota compression schemes, by scheme number
// (tb_UNCOMPRESSED, tb_CP1 ... tb_CP4).
constexpr int kSchemeCount = 5;
constexpr const char* kSchemeEnding[kSchemeCount] = {".gtb", ".gtb.cp1", ".gtb.cp2", ".gtb.cp3", ".gtb.cp4"};
constexpr const char* kSchemeName[kSchemeCount] = {"uncompressed", "cp1", "cp2", "cp3", "cp4"};

// Share of the cache given to the win/draw/loss part (out of 128); the
// probes ask for distances to mate, which take the rest.
constexpr int kWdlFraction = 32;
constexpr int kMinCacheSize = 65536;

// Shared, like the Gaviota library's own state: its folder list, kept alive
// while its tables are in use; changed only between searches.
const char** tablePaths = nullptr;

// Counts the table files of each scheme in `path`; false when it cannot be read.
bool countTableFiles(const char* path, int counts[kSchemeCount]) {
    std::vector<std::string> names;
    if (!listFolder(path, names)) return false;
    for (const std::string& name : names)
        for (int scheme = 0; scheme < kSchemeCount; ++scheme)
            if (endsWith(name.c_str(), kSchemeEnding[scheme])) ++counts[scheme];
    return true;
}

// Reads a little-endian 32-bit word; false at the end of the file.
bool readWord(FILE* file, uint32_t* word) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4) return false;
    *word = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
    return true;
}

// A compressed table starts with a 40-byte header whose word 8 is the offset
// of its first block; the block offsets follow from byte 40 up to there,
// rising, the last one the file's size. The library trusts that index, and a
// file that breaks it (empty, cut short, not a table) crashes the first probe.
bool blockIndexSound(FILE* file) {
    uint32_t header[10];
    for (uint32_t& word : header)
        if (!readWord(file, &word)) return false;
    uint32_t first = header[8], previous = first, offset = 0;
    if (first < 48 || (first - 40) % 4 != 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
    long size = std::ftell(file);
    if (size < long(first) || std::fseek(file, 40, SEEK_SET) != 0) return false;
    for (uint32_t position = 40; position < first; position += 4) {
        if (!readWord(file, &offset) || offset < previous || long(offset) > size) return false;
        if (position == 40 && offset != first) return false;
        previous = offset;
    }
    return long(offset) == size;
}

// The first table file of `scheme` in `path` whose block index is not sound,
// written into `damaged`; false when there is none.
bool findDamagedTable(const char* path, int scheme, char* damaged, size_t size) {
    std::vector<std::string> names;
    if (scheme == tb_UNCOMPRESSED || !listFolder(path, names)) return false;
    for (const std::string& name : names) {
        if (!endsWith(name.c_str(), kSchemeEnding[scheme])) continue;
        std::snprintf(damaged, size, "%s%s%s", path, endsWith(path, "/") ? "" : "/", name.c_str());
        FILE* file = openRegularFile(damaged).file;
        bool found = !file || !blockIndexSound(file);
        if (file) std::fclose(file);
        if (found) return true;
    }
    return false;
}

// The scheme with the most files; ties go to the lower scheme number.
int dominantScheme(const int counts[kSchemeCount]) {
    return int(std::max_element(counts, counts + kSchemeCount) - counts);
}

// Gaviota piece type and colour of a kit piece number; false for a number
// that names no piece besides a king.
bool decodePiece(int number, unsigned char* type, bool* white) {
    *white = number >= 2 && number <= 6;
    int kind = *white ? number : number - 6;
    if (kind < 2 || kind > 6) return false;
    *type = static_cast<unsigned char>(tb_KING - kind + 1);
    return true;
}

bool onBoard(int square) { return square >= 0 && square < 64; }
bool onPawnRank(int square) { return square >= 8 && square < 56; }

}  // namespace

void unload_egbb() {
    if (!tablePaths) return;
    tbcache_done();
    tb_done();
    tablePaths = tbpaths_done(tablePaths);
}

int load_egbb_5men(const char* path, int cacheSize, int) {
    unload_egbb();
    int counts[kSchemeCount] = {};
    if (!countTableFiles(path, counts)) {
        guiNote("no endgame tables: cannot read %s (%s)", path, systemErrorText(errno));
        return 0;
    }
    int scheme = dominantScheme(counts);
    if (counts[scheme] == 0) {
        guiNote("no endgame tables in %s", path);
        return 0;
    }
    char damaged[1024];
    ChildVerdict check = ChildVerdict::kFailed;
    if (!findDamagedTable(path, scheme, damaged, sizeof damaged))
        check = checkTablesFolder(path, scheme, kSchemeEnding[scheme], damaged, sizeof damaged);
    if (check == ChildVerdict::kNotRun) {
        guiNote("no endgame tables: cannot check %s (%s)", path, systemErrorText(errno));
        return 0;
    }
    if (check == ChildVerdict::kFailed) {
        guiNote("no endgame tables: %s is damaged or unreadable", damaged);
        return 0;
    }
    tablePaths = tbpaths_add(tbpaths_init(), path);
    tb_init(0, scheme, tablePaths);
    tbcache_init(size_t(std::max(cacheSize, kMinCacheSize)), kWdlFraction);
    if (!tb_is_initialized() || !tbcache_is_on() || tb_availability() == 0) {
        unload_egbb();
        guiNote("no usable endgame tables in %s", path);
        return 0;
    }
    guiNote("%d endgame tables (Gaviota %s) in %s, cache %d bytes", counts[scheme], kSchemeName[scheme], path,
             std::max(cacheSize, kMinCacheSize));
    return counts[scheme];
}

int probe_egbb_5men(int player, int whiteKing, int blackKing, int piece1, int square1, int piece2, int square2,
                    int piece3, int square3) {
    if (!tablePaths || (player != 0 && player != 1) || !onBoard(whiteKing) || !onBoard(blackKing) ||
        whiteKing == blackKing)
        return kEgbbNotFound;
    // Square lists and piece lists of each side, kings first, ended by the
    // library's terminators.
    unsigned whiteSquares[5] = {unsigned(whiteKing)}, blackSquares[5] = {unsigned(blackKing)};
    unsigned char whitePieces[5] = {tb_KING}, blackPieces[5] = {tb_KING};
    int whiteCount = 1, blackCount = 1;
    uint64_t occupied = (1ULL << whiteKing) | (1ULL << blackKing);
    const int pairs[3][2] = {{piece1, square1}, {piece2, square2}, {piece3, square3}};
    for (const auto& [number, square] : pairs) {
        if (number == 0) continue;
        unsigned char type;
        bool white;
        if (!decodePiece(number, &type, &white) || !onBoard(square) || (occupied >> square & 1) ||
            (type == tb_PAWN && !onPawnRank(square)))
            return kEgbbNotFound;
        occupied |= 1ULL << square;
        if (white) {
            whiteSquares[whiteCount] = unsigned(square);
            whitePieces[whiteCount++] = type;
        } else {
            blackSquares[blackCount] = unsigned(square);
            blackPieces[blackCount++] = type;
        }
    }
    whiteSquares[whiteCount] = blackSquares[blackCount] = tb_NOSQUARE;
    whitePieces[whiteCount] = blackPieces[blackCount] = tb_NOPIECE;

    unsigned info = tb_UNKNOWN, plies = 0;
    unsigned stm = player == 0 ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE;
    if (!tb_probe_hard(stm, tb_NOSQUARE, tb_NOCASTLE, whiteSquares, blackSquares, whitePieces, blackPieces, &info,
                       &plies))
        return kEgbbNotFound;
    if (info == tb_DRAW) return 0;
    if (info != tb_WMATE && info != tb_BMATE) return kEgbbNotFound;
    int win = kEgbbWinScore - int(std::min(plies, unsigned(kEgbbLongestWin)));
    bool whiteWins = info == tb_WMATE;
    return whiteWins == (player == 0) ? win : -win;
}
