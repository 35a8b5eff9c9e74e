#include "eval/syzygy.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <tbprobe.h>
#include <unistd.h>
#include <vector>

#include "base/files.h"
#include "base/options.h"
#include "base/output.h"
#include "eval/syzygy_check.h"

namespace {

// The library's root score of a move that wins within the 50-move rule (or
// at all, with the rule off); the losing side's is its negation. Scores in
// between are cursed wins and blessed losses.
constexpr int32_t kLibraryWinScore = TB_VALUE_MATE - TB_MAX_MATE_PLY - 1;
constexpr const char* kNoTablesPath = "/dev/null";  // no folder: no table is found there

static_assert(kMaxRankedMoves == TB_MAX_MOVES && kMaxDtzVerdicts == TB_MAX_MOVES + 1,
              "room for the library's moves, and the position's own verdict");

// A table file name: "K", the white men, "v", "K", the black men, then the
// ending of its kind, at most kMostSyzygyMen men in all.
bool isTableName(const char* name, const char* ending) {
    size_t length = std::strlen(name), endingLength = std::strlen(ending);
    if (length <= endingLength || std::strcmp(name + length - endingLength, ending) != 0) return false;
    size_t men = length - endingLength - 1;  // the "v" is no man
    if (name[0] != 'K' || men > size_t(kMostSyzygyMen)) return false;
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

// The table files of the folders, each name once: the library reads a name
// from the first folder that holds it. A folder that cannot be read is named.
std::vector<SyzygyFile> tableFiles(const std::vector<std::string>& folders) {
    std::vector<SyzygyFile> files;
    for (const std::string& folder : folders) {
        std::vector<std::string> names;
        if (!listFolder(folder.c_str(), names)) {
            guiNote("Syzygy tables: cannot read the folder %s (%s)", folder.c_str(), systemErrorText(errno));
            continue;
        }
        for (const std::string& name : names) {
            if (!isTableName(name.c_str(), kWdlEnding) && !isTableName(name.c_str(), kDtzEnding)) continue;
            bool seen = false;
            for (const SyzygyFile& file : files) seen = seen || file.name == name;
            if (!seen) files.push_back({name, folder + "/" + name});
        }
    }
    return files;
}

int countEnding(const std::vector<SyzygyFile>& files, const char* ending) {
    int count = 0;
    for (const SyzygyFile& file : files) count += isTableName(file.name.c_str(), ending);
    return count;
}

// Shared with the library's tables: the folders they were loaded from and
// what was found there; and when files of those folders were refused, the
// folder of links to the accepted ones that the library reads, made for the
// load and removed with the next one and at the process's end ("" for none).
struct LoadedTables {
    std::string paths;
    SyzygyFiles files;
    std::string linkFolder;
};
LoadedTables sharedTables;
// Held by a load and by the removal of the links at the process's end, which
// the main thread does while the engine thread may still be loading.
std::mutex sharedTablesLock;

void removeLinkFolder() {
    if (sharedTables.linkFolder.empty()) return;
    std::vector<std::string> names;
    listFolder(sharedTables.linkFolder.c_str(), names);
    for (const std::string& name : names) unlink((sharedTables.linkFolder + "/" + name).c_str());
    rmdir(sharedTables.linkFolder.c_str());
    sharedTables.linkFolder.clear();
}

// Makes the folder of links to `files` in the temporary folder; false (with
// a line saying why) when it cannot.
bool makeLinkFolder(const std::vector<SyzygyFile>& files) {
    const char* temporary = std::getenv("TMPDIR");
    std::string folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/quillon-syzygy-XXXXXX";
    if (!mkdtemp(folder.data())) {
        guiNote("Syzygy tables: cannot make a folder of the accepted files in %s (%s)", folder.c_str(),
                systemErrorText(errno));
        return false;
    }
    sharedTables.linkFolder = folder;
    for (const SyzygyFile& file : files) {
        char* target = realpath(file.path.c_str(), nullptr);
        bool linked = target && symlink(target, (folder + "/" + file.name).c_str()) == 0;
        std::free(target);
        if (!linked) {
            guiNote("Syzygy tables: cannot link %s into %s (%s)", file.path.c_str(), folder.c_str(),
                    systemErrorText(errno));
            removeLinkFolder();
            return false;
        }
    }
    return true;
}

// The files that may be tables: the others are named, with the reason.
std::vector<SyzygyFile> plausibleFiles(const std::vector<SyzygyFile>& files) {
    std::vector<SyzygyFile> kept;
    for (const SyzygyFile& file : files) {
        if (const char* fault = syzygyFileFault(file))
            guiNote("Syzygy tables: %s %s: refused", file.path.c_str(), fault);
        else
            kept.push_back(file);
    }
    return kept;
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

// A move's key (tableMoveKey) from its squares and the library's promotion
// number (0 none, 1 queen ... 4 knight).
uint16_t moveKey(unsigned from, unsigned to, unsigned promotion) { return uint16_t(from | to << 6 | promotion << 12); }

TableWdl wdlOfLibraryScore(int32_t score) {
    if (score >= kLibraryWinScore) return TableWdl::kWin;
    if (score > 0) return TableWdl::kCursedWin;
    if (score == 0) return TableWdl::kDraw;
    return score > -kLibraryWinScore ? TableWdl::kBlessedLoss : TableWdl::kLoss;
}

}  // namespace

void removeSyzygyLinks() {
    std::lock_guard<std::mutex> guard(sharedTablesLock);
    removeLinkFolder();
}

bool initSyzygyLibrary(const char* paths) {
    FathomInit init = fathomInit();
    return init && init(paths);
}

namespace {

// Releases the loaded tables. The library's own release may not be called
// twice, nor its load after it, and its load of "" keeps the tables: a load
// of a path that holds none releases them.
void unloadLibrary() { initSyzygyLibrary(kNoTablesPath); }

void reportFiles(const SyzygyFiles& files, const char* paths) {
    guiNote("Syzygy tables: %d WDL and %d DTZ files in %s, up to %d men", files.wdl, files.dtz, paths, files.largest);
}

// Releases the tables loaded before, then checks and loads those of `paths`.
SyzygyFiles loadAnew(const char* paths) {
    unloadLibrary();
    removeLinkFolder();
    std::vector<std::string> folders = splitFolders(paths);
    if (folders.empty()) return {};
    std::vector<SyzygyFile> all = tableFiles(folders);
    std::vector<SyzygyFile> accepted = plausibleFiles(all);
    // Each file a check finds at fault is refused and the rest checked again.
    for (;;) {
        if (accepted.empty()) {
            guiNote("Syzygy tables: no usable table files in %s", paths);
            return {};
        }
        if (accepted.size() != all.size() && sharedTables.linkFolder.empty() && !makeLinkFolder(accepted)) return {};
        const char* libraryPaths = sharedTables.linkFolder.empty() ? paths : sharedTables.linkFolder.c_str();
        char culprit[kChildReportSize];
        std::string unprobed;
        ChildVerdict verdict = checkSyzygySample(libraryPaths, accepted, culprit, sizeof culprit, unprobed);
        if (verdict == ChildVerdict::kPassed) {
            if (!unprobed.empty())
                guiNote("Syzygy tables: the check ran out of time at %s; it and the files after it are used unprobed",
                        unprobed.c_str());
            if (!initSyzygyLibrary(libraryPaths)) break;
            openSyzygyTables(accepted);
            SyzygyFiles files = {countEnding(accepted, kWdlEnding), countEnding(accepted, kDtzEnding),
                                 syzygyLargest()};
            reportFiles(files, paths);
            return files;
        }
        if (verdict == ChildVerdict::kNotRun) {
            guiNote("Syzygy tables: cannot check the tables of %s (%s)", paths, systemErrorText(errno));
            break;
        }
        auto faulty = std::find_if(accepted.begin(), accepted.end(),
                                   [&](const SyzygyFile& file) { return file.name == culprit; });
        if (faulty == accepted.end()) break;
        guiNote("Syzygy tables: %s gives wrong verdicts or crashes when probed: refused", faulty->path.c_str());
        accepted.erase(faulty);
        removeLinkFolder();
    }
    unloadLibrary();
    removeLinkFolder();
    guiNote("Syzygy tables: cannot load %s", paths);
    return {};
}

}  // namespace

SyzygyFiles loadSyzygy(const char* paths) {
    std::lock_guard<std::mutex> guard(sharedTablesLock);
    if (sharedTables.files.largest > 0 && sharedTables.paths == paths) {
        reportFiles(sharedTables.files, paths);
        return sharedTables.files;
    }
    sharedTables.files = loadAnew(paths);
    sharedTables.paths = paths;
    return sharedTables.files;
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
    int promotion = isPromotion(move) ? movePromotion(move) + TB_PROMOTES_QUEEN : TB_PROMOTES_NONE;
    return moveKey(unsigned(moveFrom(move)), unsigned(moveTo(move)), unsigned(promotion));
}

int probeSyzygyDtz(const Position& pos, const PlyRecord& record, DtzVerdict verdicts[kMaxDtzVerdicts]) {
    if (!probeable(pos, record)) return 0;
    LibraryPosition p = libraryPosition(pos, record);
    unsigned moves[TB_MAX_MOVES];
    unsigned result = tb_probe_root(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, 0,
                                    0, p.ep, p.whiteToMove, moves);
    if (result == TB_RESULT_FAILED) return 0;
    verdicts[0] = {0, TableWdl(TB_GET_WDL(result)), int32_t(TB_GET_DTZ(result))};
    int count = 1;
    if (result == TB_RESULT_CHECKMATE || result == TB_RESULT_STALEMATE) return count;
    for (int i = 0; i < TB_MAX_MOVES && moves[i] != TB_RESULT_FAILED && count < kMaxDtzVerdicts; ++i) {
        unsigned move = moves[i];
        verdicts[count++] = {moveKey(TB_GET_FROM(move), TB_GET_TO(move), TB_GET_PROMOTES(move)),
                             TableWdl(TB_GET_WDL(move)), int32_t(TB_GET_DTZ(move))};
    }
    return count;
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
        ranking.moves[ranking.count++] = {moveKey(TB_MOVE_FROM(move.move), TB_MOVE_TO(move.move),
                                                  TB_MOVE_PROMOTES(move.move)),
                                          move.tbRank, wdlOfLibraryScore(move.tbScore)};
    }
    return ranking.count > 0;
}
