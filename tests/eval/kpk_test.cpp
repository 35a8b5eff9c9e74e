// The generated kpk.bit against the Gaviota KPK table, position by position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "eval/kpk.h"
#include "eval/kpk_rules.h"
#include "eval/recognizers.h"
#include "helpers.h"

#ifdef QUILLON_HAVE_GAVIOTA
#include <gtb-probe.h>
#endif

namespace {

// Asks for one byte more than the table holds, so that a file that is too long shows up as a wrong
// size instead of being cut to fit. A missing file gives an empty vector.
std::vector<uint8_t> readGeneratedTable() {
    std::vector<uint8_t> bytes(kKpkBytes + 1);
    FILE* file = std::fopen(QUILLON_BUILD_DIR "/kpk.bit", "rb");
    if (!file) return {};
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

// File and rank are tested apart because square numbers run on from rank to rank: h1 is 7 and a2
// is 8, yet they lie seven files apart.
bool adjacentOrSame(int a, int b) { return std::abs((a & 7) - (b & 7)) <= 1 && std::abs((a >> 3) - (b >> 3)) <= 1; }

// The pawn is white and attacks up the board: from e4 (28) it checks a king on d5 (35) or f5 (37).
bool pawnChecks(int pawn, int king) {
    return (king >> 3) == (pawn >> 3) + 1 && std::abs((king & 7) - (pawn & 7)) == 1;
}

TEST(KpkBitbase, FileHasTheBitLayoutSize) { EXPECT_EQ(readGeneratedTable().size(), size_t(kKpkBytes)); }

// A short or missing file leaves the table unloaded, says why, and the rule is skipped.
TEST(KpkBitbase, ShortOrMissingFileIsNotLoaded) {
    char home[4096];
    // The loader looks in the current folder, so the test has to move away and must return here
    // before the table can be loaded again.
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/quillon-kpk-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    FILE* file = std::fopen("kpk.bit", "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(std::string(100, '\xff').data(), 1, 100, file);
    std::fclose(file);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(loadKpkTable());
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("***** could not load file kpk.bit\n"), std::string::npos) << output;
    EXPECT_NE(output.find("only 100 of 65536 bytes"), std::string::npos) << output;
    int32_t kind = -1;
    // Without the table this pawn ending falls through to the ordinary evaluation. A KPK win found
    // in the table scores above 700 and is reported as a bound, as with the 727 in the recognizer
    // tests.
    EXPECT_LT(evalFen("4k3/8/8/4K3/4P3/8/8/8 w - - 0 1", &kind), 700);
    EXPECT_EQ(kind, kEvalPlain);

    std::remove("kpk.bit");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loadKpkTable());
    output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("no file or folder of that name"), std::string::npos) << output;

    ASSERT_EQ(chdir(home), 0);
    rmdir(folder);
    testing::internal::CaptureStdout();
    // Reloads the table for the tests that run later, since the recognizer tests require
    // kpkLoaded. A successful load prints nothing.
    EXPECT_TRUE(loadKpkTable());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The generated table follows the rules of KPK bit by bit; a copy with any
// one bit flipped, or a run of bytes zeroed or set, does not.
TEST(KpkBitbase, TheRulesAcceptTheGeneratedTableAndNoDamagedCopy) {
    std::vector<uint8_t> table = readGeneratedTable();
    ASSERT_EQ(table.size(), size_t(kKpkBytes));
    EXPECT_TRUE(kpkFollowsTheRules(table.data()));
    constexpr uint32_t kFlipStride = 16381;  // prime: the flips fall on every kind of position
    // The table has 524288 bits, so starting at bit 7 this makes 33 damaged copies, the last with
    // bit 524199 flipped.
    for (uint32_t bit = 7; bit < uint32_t(kKpkBytes) * 8; bit += kFlipStride) {
        std::vector<uint8_t> flipped = table;
        flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
        EXPECT_FALSE(kpkFollowsTheRules(flipped.data())) << "bit " << bit << " flipped";
    }
    // The 16 bytes cover 128 positions and must hold both wins and other results. If they were all
    // alike, one of the two fills would leave the table unchanged and the rules would accept it.
    for (uint8_t fill : {0x00, 0xFF}) {
        std::vector<uint8_t> overwritten = table;
        std::fill(overwritten.begin() + 40000, overwritten.begin() + 40016, fill);
        EXPECT_FALSE(kpkFollowsTheRules(overwritten.data())) << "16 bytes of " << int(fill);
    }
}

#ifdef QUILLON_HAVE_GAVIOTA
TEST(KpkBitbase, MatchesGaviotaEverywhereLegal) {
    const char* folder = "/usr/share/gaviotatb/gtb1";
    FILE* probe = std::fopen("/usr/share/gaviotatb/gtb1/kpk.gtb.cp1", "rb");
    if (!probe) GTEST_SKIP() << "Gaviota tables not installed (Debian package gaviotatb)";
    std::fclose(probe);
    std::vector<uint8_t> table = readGeneratedTable();
    ASSERT_EQ(table.size(), size_t(kKpkBytes));

    const char** paths = tbpaths_add(tbpaths_init(), folder);
    tb_init(0, tb_CP1, paths);
    tbcache_init(4 * 1024 * 1024, 96);
    ASSERT_TRUE(tb_is_initialized());

    int compared = 0, mismatches = 0, wins = 0;
    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int pawn = 8; pawn < 56; ++pawn)
                for (int whiteToMove = 0; whiteToMove < 2; ++whiteToMove) {
                    uint32_t bit = kpkIndex(wk, bk, pawn, whiteToMove);
                    bool ours = table[bit / 8] >> (bit % 8) & 1;
                    // A pawn check on the black king is illegal only with white to move; with
                    // black to move it is an ordinary position and is compared.
                    bool legal = wk != bk && pawn != wk && pawn != bk && !adjacentOrSame(wk, bk) &&
                                 !(whiteToMove && pawnChecks(pawn, bk));
                    // Illegal positions are not just skipped: their bits must be clear. They do
                    // not count towards compared.
                    if (!legal) {
                        EXPECT_FALSE(ours) << "illegal position marked as a win, bit " << bit;
                        continue;
                    }
                    // Squares and pieces are parallel lists, king first, each closed by its own
                    // end marker.
                    unsigned ws[3] = {unsigned(wk), unsigned(pawn), tb_NOSQUARE};
                    unsigned bs[2] = {unsigned(bk), tb_NOSQUARE};
                    unsigned char wp[3] = {tb_KING, tb_PAWN, tb_NOPIECE};
                    unsigned char bp[2] = {tb_KING, tb_NOPIECE};
                    unsigned info = 0, plies = 0;
                    unsigned stm = whiteToMove ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE;
                    // The hard probe may read from disk, where a soft one looks only in the cache.
                    // One failed probe ends the whole test.
                    ASSERT_TRUE(tb_probe_hard(stm, tb_NOSQUARE, tb_NOCASTLE, ws, bs, wp, bp, &info, &plies))
                        << "probe failed, bit " << bit;
                    // The bitbase has one bit per position, so a draw counts as not won.
                    bool theirs = info == tb_WMATE;
                    ++compared;
                    wins += theirs;
                    if (ours != theirs && ++mismatches <= 10)
                        ADD_FAILURE() << "wk " << wk << " bk " << bk << " pawn " << pawn << " wtm " << whiteToMove
                                      << ": ours " << ours << ", Gaviota " << info;
                }
    tbcache_done();
    tb_done();
    tbpaths_done(paths);
    EXPECT_EQ(mismatches, 0);
    // These floors keep the test from passing on too few positions, or on tables that agree only
    // because neither shows wins.
    EXPECT_GT(compared, 300000);
    EXPECT_GT(wins, 100000);
}
#endif

}  // namespace
