// Compares the answers of two folders of Gaviota 3-man tables: every
// placement of each table's men (either side to move, distinct squares, no
// pawn on the first or last rank) is
// probed in both, and of the placements that INTACT holds as positions
// (it answers all others tb_FORBID: the side not to move in check) those
// whose result or distance differ are counted. The library is used as it is, with no check of the files: a
// damaged table may crash it, and the tool then dies with the library.
//
//   quillon-tablediff INTACT OTHER     one line per table of INTACT, then the total
//
// Exit status 0 after a comparison, 2 for bad arguments or a folder the
// library cannot use.

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <gtb-probe.h>
#include <string>
#include <vector>

namespace {

constexpr int kSchemeCount = 5;
constexpr const char* kSchemeEnding[kSchemeCount] = {".gtb", ".gtb.cp1", ".gtb.cp2", ".gtb.cp3", ".gtb.cp4"};
constexpr size_t kCacheBytes = 4194304;
constexpr int kWdlFraction = 32;
constexpr int kSquares = 64;
constexpr int kInfoShift = 16;  // an answer is the result above the distance

// A probe's answer: result and distance in one number.
unsigned probeAnswer(unsigned sideToMove, unsigned whiteKing, unsigned blackKing, unsigned char type, unsigned square) {
    unsigned whiteSquares[3] = {whiteKing, square, tb_NOSQUARE}, blackSquares[2] = {blackKing, tb_NOSQUARE};
    unsigned char whiteTypes[3] = {tb_KING, type, tb_NOPIECE}, blackTypes[2] = {tb_KING, tb_NOPIECE};
    unsigned info = tb_UNKNOWN, plies = 0;
    if (!tb_probe_hard(sideToMove, tb_NOSQUARE, tb_NOCASTLE, whiteSquares, blackSquares, whiteTypes, blackTypes,
                       &info, &plies))
        return ~0u;
    return info << kInfoShift | plies;
}

// Every placement's answer for a table of the white king and `type` against the black king.
std::vector<unsigned> answers(unsigned char type) {
    std::vector<unsigned> all;
    for (unsigned whiteKing = 0; whiteKing < kSquares; ++whiteKing)
        for (unsigned blackKing = 0; blackKing < kSquares; ++blackKing)
            for (unsigned square = 0; square < kSquares; ++square)
                for (unsigned side = tb_WHITE_TO_MOVE; side <= tb_BLACK_TO_MOVE; ++side) {
                    bool pawnOffRank = type == tb_PAWN && (square < 8 || square >= 56);
                    if (whiteKing == blackKing || square == whiteKing || square == blackKing || pawnOffRank) continue;
                    all.push_back(probeAnswer(side, whiteKing, blackKing, type, square));
                }
    return all;
}

// The 3-man tables of `folder` whose file names end in `ending`.
std::vector<std::string> tableNames(const char* folder, const char* ending) {
    std::vector<std::string> names;
    if (DIR* directory = opendir(folder)) {
        while (const dirent* entry = readdir(directory)) {
            const char* dot = std::strchr(entry->d_name, '.');
            if (dot && dot - entry->d_name == 3 && std::strcmp(dot, ending) == 0) names.push_back(entry->d_name);
        }
        closedir(directory);
    }
    return names;
}

int schemeOf(const char* folder) {
    for (int scheme = kSchemeCount - 1; scheme >= 0; --scheme)
        if (!tableNames(folder, kSchemeEnding[scheme]).empty()) return scheme;
    return -1;
}

unsigned char typeOf(char letter) {
    switch (letter) {
    case 'q': return tb_QUEEN;
    case 'r': return tb_ROOK;
    case 'b': return tb_BISHOP;
    case 'n': return tb_KNIGHT;
    case 'p': return tb_PAWN;
    default: return tb_NOPIECE;
    }
}

// Every answer of each table, in the order of `names`; false when the
// library does not take the folder.
bool folderAnswers(const char* folder, int scheme, const std::vector<std::string>& names,
                   std::vector<std::vector<unsigned>>& out) {
    const char** paths = tbpaths_add(tbpaths_init(), folder);
    tb_init(0, scheme, paths);
    bool usable = tb_is_initialized() && tbcache_init(kCacheBytes, kWdlFraction);
    for (const std::string& name : names) out.push_back(usable ? answers(typeOf(name[1])) : std::vector<unsigned>{});
    tbcache_done();
    tb_done();
    tbpaths_done(paths);
    return usable;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillon-tablediff INTACT OTHER\n");
        return 2;
    }
    int scheme = schemeOf(argv[1]);
    if (scheme < 0) {
        std::fprintf(stderr, "quillon-tablediff: no 3-man tables in %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> names = tableNames(argv[1], kSchemeEnding[scheme]);
    std::vector<std::vector<unsigned>> intact, other;
    if (!folderAnswers(argv[1], scheme, names, intact) || !folderAnswers(argv[2], scheme, names, other)) {
        std::fprintf(stderr, "quillon-tablediff: the library cannot use %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    long total = 0;
    for (size_t table = 0; table < names.size(); ++table) {
        long differ = 0;
        for (size_t i = 0; i < intact[table].size(); ++i)
            differ += intact[table][i] >> kInfoShift != tb_FORBID && intact[table][i] != other[table][i];
        std::printf("%s %ld\n", names[table].c_str(), differ);
        total += differ;
    }
    std::printf("total %ld\n", total);
    return 0;
}
