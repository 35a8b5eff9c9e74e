// Where a data file is looked for: an absolute name only as it is; a
// relative one in the working folder, beside the executable, then in the
// data folder the build installs into.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/files.h"

TEST(DataFilePlaces, AnAbsoluteNameIsTriedAsItIs) {
    EXPECT_EQ(dataFilePlaces("/usr/share/games/gnuchess/book.bin"),
              std::vector<std::string>{"/usr/share/games/gnuchess/book.bin"});
}

TEST(DataFilePlaces, ARelativeNameIsTriedHereThenBesideTheEngineThenInTheDataFolder) {
    const std::vector<std::string> places = dataFilePlaces("kpk.bit");
    // The places are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], "kpk.bit");
    // Nothing is put between folder and name, so executableFolder() must end with a slash for this
    // place to lie beside the executable.
    EXPECT_EQ(places[1], executableFolder() + "kpk.bit");
    // The front of the data folder depends on where the build installs, so only its being absolute
    // and its tail are checked.
    EXPECT_TRUE(places[2].starts_with('/')) << places[2];
    EXPECT_TRUE(places[2].ends_with("/share/games/quillon/kpk.bit")) << places[2];
}

TEST(ListFolder, NamesEveryEntryButTheDots) {
    // mkdtemp writes the unique name over the X's, which takes a writable array.
    char folder[] = "/tmp/quillon-list-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base = folder;
    for (const char* name : {"kqk.gtb.cp4", "krk.gtb.cp4", ".hidden"})
        std::fclose(std::fopen((base + "/" + name).c_str(), "w"));
    mkdir((base + "/sub").c_str(), 0700);
    // The stale entry shows that listFolder replaces what the vector held.
    std::vector<std::string> names{"left over"};
    ASSERT_TRUE(listFolder(folder, names));
    // A folder's entries come in no set order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "kqk.gtb.cp4", "krk.gtb.cp4", "sub"}));
    // rmdir removes only an empty folder, so the contents go first.
    for (const char* name : {"kqk.gtb.cp4", "krk.gtb.cp4", ".hidden"}) std::remove((base + "/" + name).c_str());
    rmdir((base + "/sub").c_str());
    rmdir(folder);
}

TEST(ListFolder, AFolderThatCannotBeReadSaysWhy) {
    std::vector<std::string> names;
    errno = 0;
    EXPECT_FALSE(listFolder("/nonexistent/quillon", names));
    EXPECT_EQ(errno, ENOENT);
    // A regular file in the folder's place gives ENOTDIR, so this needs /etc/hostname to exist.
    EXPECT_FALSE(listFolder("/etc/hostname", names));
    EXPECT_EQ(errno, ENOTDIR);
}
