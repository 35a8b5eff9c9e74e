// Builds the KPK bitbase by retrograde analysis (eval/kpk_rules.h) and
// writes it as "kpk.bit": one bit per (strong king, weak king, pawn, strong
// side to move), set when white (king and pawn) wins. Positions that cannot
// occur hold 0.
//
//   quillon-kpkgen [output file]      (default: kpk.bit)

#include <cstdio>
#include <vector>

#include "eval/kpk.h"
#include "eval/kpk_rules.h"

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : kKpkFileName;
    std::vector<uint8_t> bytes(kKpkBytes);
    solveKpk(bytes.data());
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::perror(path);
        return 1;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: write failed\n", path);
        return 1;
    }
    return 0;
}
