#include <gtest/gtest.h>

#include "base/text.h"

namespace {

struct EndingCase {
    const char* text;
    const char* ending;
    bool ends;
};

// A table file's name is longer than its kind's ending; the ending alone is no name.
constexpr EndingCase kEndingCases[] = {
    {"KQvK.rtbw", ".rtbw", true},
    {"KQvK.rtbz", ".rtbw", false},
    {".rtbw", ".rtbw", false},
    {"kqk.gtb.cp4", ".gtb.cp4", true},
    {"kqk.gtb", ".gtb.cp4", false},
    {"/data/tables/", "/", true},
    {"/", "/", false},
    {"", "/", false},
};

TEST(TextHelpers, EndsWithNeedsALongerText) {
    for (const EndingCase& c : kEndingCases) EXPECT_EQ(endsWith(c.text, c.ending), c.ends) << c.text << " " << c.ending;
}

}  // namespace
