// The option registry: options found by name in any case, values taken or
// refused by each protocol's rules, and the effects of the changes waiting
// for the next think.

#include <gtest/gtest.h>

#include <string>

#include "base/options.h"

namespace {

class OptionsTest : public testing::Test {
protected:
    // Building the options leaves the file options waiting, so their effects are taken here; each
    // test then starts from the defaults and sees only the changes it makes itself.
    void SetUp() override {
        buildOptions();
        takeChangedEffects();
    }
    // The registry outlives the fixture, so it is rebuilt to keep one test's values from reaching
    // the next test in the same process.
    void TearDown() override { buildOptions(); }
};

TEST_F(OptionsTest, NamesAreFoundInAnyCaseAndOnlyWhole) {
    EXPECT_EQ(findOption("Hash"), Option::kHash);
    EXPECT_EQ(findOption("hASH"), Option::kHash);
    EXPECT_EQ(findOption("use scorpio BITBASES"), Option::kUseBitbases);
    EXPECT_EQ(findOption("UCI_Chess960"), Option::kChess960);
    // The near misses are an empty name, a beginning cut inside a word, a trailing blank, a
    // beginning that ends at a word, and a full name with more text after it.
    for (const char* other : {"", "Has", "Hash ", "Use Scorpio", "Threads of doom"})
        EXPECT_FALSE(findOption(other)) << other;
}

// One name and value with the result expected from each protocol.
struct ValueCase {
    const char* name;
    const char* value;
    OptionResult uci;
    OptionResult xboard;
};

// Each protocol's spelling of a check, the ends of a spin's range, a string's
// limits, and the blanks around a value.
const ValueCase kValueCases[] = {
    {"OwnBook", "true", OptionResult::kSet, OptionResult::kRefused},
    {"OwnBook", "1", OptionResult::kSet, OptionResult::kSet},  // under UCI: off
    {"OwnBook", "maybe", OptionResult::kSet, OptionResult::kRefused},
    {"Hash", "8", OptionResult::kSet, OptionResult::kSet},
    {"Hash", "1024", OptionResult::kSet, OptionResult::kSet},
    {"Hash", "7", OptionResult::kRefused, OptionResult::kRefused},
    {"Hash", "1025", OptionResult::kRefused, OptionResult::kRefused},
    {"Hash", "16x", OptionResult::kRefused, OptionResult::kRefused},
    {"Hash", "", OptionResult::kRefused, OptionResult::kRefused},
    {"Threads", " 2 \t", OptionResult::kSet, OptionResult::kSet},
    {"UCI_Elo", "999", OptionResult::kRefused, OptionResult::kRefused},
    {"BookName", "a \"quoted\" name", OptionResult::kRefused, OptionResult::kRefused},
    {"Nothing", "1", OptionResult::kUnknown, OptionResult::kUnknown},
};

TEST_F(OptionsTest, ValuesAreTakenOrRefusedByEachProtocolsRules) {
    for (const ValueCase& row : kValueCases) {
        // The rows share one registry that is not rebuilt between them, and UCI's value goes in
        // before xboard's. Only the result is compared, not the value stored.
        EXPECT_EQ(applyOption(row.name, row.value), row.uci) << "UCI " << row.name << "=" << row.value;
        EXPECT_EQ(applyXboardOption(row.name, row.value), row.xboard) << "xboard " << row.name << "=" << row.value;
    }
}

TEST_F(OptionsTest, ARefusedValueKeepsTheOldOneAndWaitsForNothing) {
    ASSERT_EQ(applyOption("Hash", "64"), OptionResult::kSet);
    // Taking the change clears its flag, so the check after the refused 2000 can find only a flag
    // that the refusal itself raised. The spin still reads 64.
    ASSERT_TRUE(takeOptionChange(Option::kHash));
    EXPECT_EQ(applyOption("Hash", "2000"), OptionResult::kRefused);
    EXPECT_EQ(optionSpin(Option::kHash), 64);
    EXPECT_FALSE(takeOptionChange(Option::kHash));
    // The check is turned off first, so that a "true" wrongly accepted would show.
    EXPECT_EQ(applyXboardOption("OwnBook", "0"), OptionResult::kSet);
    EXPECT_EQ(applyXboardOption("OwnBook", "true"), OptionResult::kRefused);
    EXPECT_FALSE(optionCheck(Option::kOwnBook));
    // This many characters leave no room for the ending zero in a buffer of kOptionTextSize.
    std::string longName(kOptionTextSize, 'b');
    EXPECT_EQ(applyOption("BookName", longName.c_str()), OptionResult::kRefused);
    char name[kOptionTextSize];
    optionString(Option::kBookName, name, sizeof name);
    EXPECT_STREQ(name, kDefaultBookFile);
}

TEST_F(OptionsTest, ChangesAreTakenByTheirEffectOnce) {
    EXPECT_EQ(applyOption("egbb_dir", "/tables"), OptionResult::kSet);
    EXPECT_EQ(applyOption("Use Scorpio bitbases", "true"), OptionResult::kSet);
    EXPECT_EQ(applyOption("MultiPV", "3"), OptionResult::kSet);
    EffectSet effects = takeChangedEffects();
    EXPECT_TRUE(effects.has(OptionEffect::kBitbases));
    EXPECT_TRUE(effects.has(OptionEffect::kLineCount));
    EXPECT_FALSE(effects.has(OptionEffect::kHashSize));
    // This holds only because SetUp took the effects that wait after a build, the book file's
    // among them.
    EXPECT_FALSE(effects.has(OptionEffect::kBookFile));
    EXPECT_EQ(takeChangedEffects().bits, 0u) << "every flag was cleared";
    // Taking the effects also clears the flag of each option behind them, so asking for a single
    // option afterwards finds nothing.
    EXPECT_FALSE(takeOptionChange(Option::kEgbbDir));
}

TEST_F(OptionsTest, TheFileOptionsWaitFromTheStartSoThatTheFirstThinkOpensThem) {
    // SetUp has already taken the effects of its own build, so a second build is needed to see
    // them waiting.
    buildOptions();
    EffectSet effects = takeChangedEffects();
    EXPECT_TRUE(effects.has(OptionEffect::kBookFile));
    EXPECT_TRUE(effects.has(OptionEffect::kBitbases));
    EXPECT_FALSE(effects.has(OptionEffect::kHashSize));
}

TEST_F(OptionsTest, SpinRangesBringNumbersWithin) {
    EXPECT_TRUE(fitsSpinRange(Option::kHash, 8));
    EXPECT_FALSE(fitsSpinRange(Option::kHash, 1025));
    EXPECT_EQ(clampToSpinRange(Option::kHash, -5), 8);
    // The number needs a 64-bit long. Whatever lies above the range comes back as its top, 1024,
    // just as -5 comes back as its bottom, 8.
    EXPECT_EQ(clampToSpinRange(Option::kHash, 99999999999L), 1024);
    EXPECT_EQ(clampToSpinRange(Option::kElo, 1500), 1500);
}

}  // namespace
