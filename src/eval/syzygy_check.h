#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/child.h"

// The checks of Syzygy table files before the engine probes them. The
// library trusts its files: a file cut short or damaged inside can crash
// its decoder or give wrong verdicts. So each file is first looked at
// whole (a file, readable, its kind's first bytes, a length the format can
// have), and then a child process loads the files and probes a sample of
// positions of every table, checking each verdict against the verdicts
// after its moves; whatever happens to the child leaves the engine standing.

// The endings of the two kinds of table files: WDL and DTZ.
constexpr const char* kWdlEnding = ".rtbw";
constexpr const char* kDtzEnding = ".rtbz";

// SyzygyFile: one table file: its name ("KQvKR.rtbw") and where it is.
struct SyzygyFile {
    std::string name;
    std::string path;
};

// Why the file cannot be a table of its kind (a text for the GUI's line),
// or null when it may be one.
const char* syzygyFileFault(const SyzygyFile& file);

// Probes a position of each WDL table of `files`, loaded and checked, so
// that the library opens every one of them before the search threads probe
// it: its first probe of a table is not safe while another thread probes
// (Debian's Fathom, where helpers crashed in their first probes). The
// engine thread, between searches.
void openSyzygyTables(const std::vector<SyzygyFile>& files);

// Probes a sample of every table of `files` with the library loaded from
// `paths` in a child process, smaller tables first: passed when every
// verdict agrees; failed for a file that gave a wrong verdict, crashed or
// did not answer in time (its name in `culprit`, "" when the library did
// not load); not run when no child could be started (the reason in errno).
// A check that runs long stops probing: it passes, and `unprobed` names the
// first file it left unprobed ("" when it probed all). Safe to call while
// other threads run: the child uses nothing they may hold.
ChildVerdict checkSyzygySample(const char* paths, const std::vector<SyzygyFile>& files, char* culprit,
                               size_t culpritSize, std::string& unprobed);
