#pragma once

#include <cstddef>

#include "base/child.h"

// The check of a Gaviota tables folder before its first probe. The library
// trusts its files: a damaged block crashes its decoder, and a damaged or
// swapped file that decodes gives wrong results. So a child process loads
// the folder and probes every table there, checking each result against the
// rules of the game and against the results after its moves; whatever
// happens to the child leaves the engine standing.

// Checks the tables of compression scheme `scheme` (tb_UNCOMPRESSED ...
// tb_CP4), whose file names end in `ending`, in the folder `path`: passed
// when every table is sound; failed for a table file that crashed, gave a
// wrong result or no answer in time (its path in `culprit`); not run when
// no child process could be started (the reason in errno). Safe to call
// while other threads run: the child uses nothing the other threads may hold.
ChildVerdict checkTablesFolder(const char* path, int scheme, const char* ending, char* culprit, size_t culpritSize);
