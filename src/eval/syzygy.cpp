#include "eval/syzygy.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <tbprobe.h>
#include <vector>

#include "base/output.h"

namespace {

// The library's root score of a move that wins within the 50-move rule (or
// at all, with the rule off); the losing side's is its negation. Scores in
// between are cursed wins and blessed losses.
constexpr int32_t kLibraryWinScore = TB_VALUE_MATE - TB_MAX_MATE_PLY - 1;
constexpr int kMostMen = 7;  // the largest Syzygy tables there are

constexpr const char* kWdlEnding = ".rtbw";
constexpr const char* kDtzEnding = ".rtbz";

// A table file name: "K", the white men, "v", "K", the black men, then the
// ending of its kind, at most kMostMen men in all.
bool isTableName(const char* name, const char* ending) {
    size_t length = std::strlen(name), endingLength = std::strlen(ending);
    if (length <= endingLength || std::strcmp(name + length - endingLength, ending) != 0) return false;
    size_t men = length - endingLength - 1;  // the "v" is no man
    if (name[0] != 'K' || men > kMostMen) return false;
    int sides = 1;
    for (size_t i = 1; i < length - endingLength; ++i) {
        if (name[i] == 'v' && sides == 1 && name[i + 1] == 'K') {
            ++sides;
            ++i;
        } else if (!std::strchr("QRBNP", name[i]) || name[i] == '\0') {
            return false;
        }
    }
    return sides == 2;
}

// The folders of a ':'-separated list, empty ones left out.
std::vector<std::string> splitFolders(const char* paths) {
    std::vector<std::string> folders;
    std::string folder;
    for (const char* c = paths;; ++c) {
        if (*c != ':' && *c != '\0') {
            folder += *c;
            continue;
        }
        if (!folder.empty()) folders.push_back(folder);
        folder.clear();
        if (*c == '\0') return folders;
    }
}

// The table file names of the folders, each once: the library reads a name
// from the first folder that holds it. A folder that cannot be read is named.
std::vector<std::string> tableFiles(const std::vector<std::string>& folders) {
    std::vector<std::string> names;
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) {
            guiNote("Syzygy tables: cannot read the folder %s (%s)", folder.c_str(), systemErrorText(errno));
            continue;
        }
        while (const dirent* entry = readdir(dir)) {
            if (!isTableName(entry->d_name, kWdlEnding) && !isTableName(entry->d_name, kDtzEnding)) continue;
            bool seen = false;
            for (const std::string& name : names) seen = seen || name == entry->d_name;
            if (!seen) names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

int countEnding(const std::vector<std::string>& names, const char* ending) {
    int count = 0;
    for (const std::string& name : names) count += isTableName(name.c_str(), ending);
    return count;
}

// Gaviota's library exports a tb_init of its own, and the link binds this
// program's calls of that name to it; Fathom's is looked up in Fathom's own
// library, found by one of its functions. Null when it cannot be found.
using FathomInit = bool (*)(const char*);
FathomInit fathomInit() {
    Dl_info library;
    if (!dladdr(reinterpret_cast<void*>(&tb_probe_wdl_impl), &library) || !library.dli_fname) return nullptr;
    void* handle = dlopen(library.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    auto init = reinterpret_cast<FathomInit>(dlsym(handle, "tb_init"));
    dlclose(handle);  // the library stays: the program is linked with it
    return init;
}

// The position in the library's terms.
struct LibraryPosition {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool whiteToMove;
};

LibraryPosition libraryPosition(const Position& pos, const PlyRecord& record) {
    auto both = [&pos](int type) { return pos.pieces[pieceCode(type, kWhite)] | pos.pieces[pieceCode(type, kBlack)]; };
    return {pos.pieces[kWhitePieces], pos.pieces[kBlackPieces], both(kKing), both(kQueen), both(kRook),
            both(kBishop), both(kKnight), both(kPawn), record.epSquare, record.side == kWhite};
}

bool probeable(const Position& pos, const PlyRecord& record) {
    return record.castleRights == 0 && std::popcount(pos.pieces[kOccupied]) <= syzygyLargest();
}

TableWdl wdlOfLibraryScore(int32_t score) {
    if (score >= kLibraryWinScore) return TableWdl::kWin;
    if (score > 0) return TableWdl::kCursedWin;
    if (score == 0) return TableWdl::kDraw;
    return score > -kLibraryWinScore ? TableWdl::kBlessedLoss : TableWdl::kLoss;
}

}  // namespace

SyzygyFiles loadSyzygy(const char* paths) {
    std::vector<std::string> folders = splitFolders(paths);
    if (folders.empty()) {
        tb_free();
        return {};
    }
    std::vector<std::string> names = tableFiles(folders);
    SyzygyFiles files = {countEnding(names, kWdlEnding), countEnding(names, kDtzEnding), 0};
    FathomInit init = fathomInit();
    if (!init || !init(paths)) {
        tb_free();
        guiNote("Syzygy tables: cannot load %s", paths);
        return {};
    }
    files.largest = syzygyLargest();
    guiNote("Syzygy tables: %d WDL and %d DTZ files in %s, up to %d men", files.wdl, files.dtz, paths,
            files.largest);
    return files;
}

int syzygyLargest() { return int(TB_LARGEST); }

bool probeSyzygyWdl(const Position& pos, const PlyRecord& record, TableWdl& wdl) {
    if (!probeable(pos, record)) return false;
    LibraryPosition p = libraryPosition(pos, record);
    unsigned result = tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, 0, 0,
                                   p.ep, p.whiteToMove);
    if (result == TB_RESULT_FAILED) return false;
    wdl = TableWdl(result);
    return true;
}

uint16_t tableMoveKey(Move move) {
    int promotion = isPromotion(move) ? movePromotion(move) + 1 : 0;
    return uint16_t(moveFrom(move) | moveTo(move) << 6 | promotion << 12);
}

bool rankSyzygyRoot(const Position& pos, const PlyRecord& root, bool rule50, bool repeated, SyzygyRanking& ranking) {
    ranking.count = 0;
    if (!probeable(pos, root)) return false;
    LibraryPosition p = libraryPosition(pos, root);
    TbRootMoves moves;  // some 100 kB: the engine thread's stack holds it
    unsigned clock = unsigned(root.halfmoveClock);
    ranking.byDtz = tb_probe_root_dtz(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                                      clock, 0, p.ep, p.whiteToMove, repeated, rule50, &moves) != 0;
    if (!ranking.byDtz && !tb_probe_root_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights,
                                             p.pawns, clock, 0, p.ep, p.whiteToMove, rule50, &moves))
        return false;
    for (unsigned i = 0; i < moves.size && ranking.count < kMaxRankedMoves; ++i) {
        const TbRootMove& move = moves.moves[i];
        int from = TB_MOVE_FROM(move.move), to = TB_MOVE_TO(move.move), promotion = TB_MOVE_PROMOTES(move.move);
        ranking.moves[ranking.count++] = {uint16_t(from | to << 6 | promotion << 12), move.tbRank,
                                          wdlOfLibraryScore(move.tbScore)};
    }
    return ranking.count > 0;
}
