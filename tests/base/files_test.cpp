// Where a data file is looked for: an absolute name only as it is; a
// relative one in the working folder, beside the executable, then in the
// data folder the build installs into.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"

TEST(DataFilePlaces, AnAbsoluteNameIsTriedAsItIs) {
    EXPECT_EQ(dataFilePlaces("/usr/share/games/gnuchess/book.bin"),
              std::vector<std::string>{"/usr/share/games/gnuchess/book.bin"});
}

TEST(DataFilePlaces, ARelativeNameIsTriedHereThenBesideTheEngineThenInTheDataFolder) {
    const std::vector<std::string> places = dataFilePlaces("kpk.bit");
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], "kpk.bit");
    EXPECT_EQ(places[1], executableFolder() + "kpk.bit");
    EXPECT_TRUE(places[2].starts_with('/')) << places[2];
    EXPECT_TRUE(places[2].ends_with("/share/games/quillon/kpk.bit")) << places[2];
}
