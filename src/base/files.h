#pragma once

#include <cstdio>
#include <string>
#include <vector>

// OpenedFile: a file opened for reading, or why it could not be.
//
//   file     the open file, null on failure
//   failure  on failure: the system's reason, "Is a directory" for a
//            folder, "not a regular file" for a FIFO, device or socket
struct OpenedFile {
    FILE* file;
    const char* failure;
};

// Opens a regular file for reading. The open itself never waits: a FIFO
// without a writer would otherwise block the caller for ever.
OpenedFile openRegularFile(const char* path);

// The names of the entries of the folder `path` ("." and ".." left out), in
// the order the system lists them; false, with errno telling why, when the
// folder cannot be read.
bool listFolder(const char* path, std::vector<std::string>& names);

// The folder of the running executable, with a trailing "/", or "" when it
// cannot be told.
std::string executableFolder();

// The places a data file (kpk.bit, a book) of this name is looked for, in
// order: an absolute name as it is; a relative one in the working folder,
// then beside the executable, then in the data folder the build was
// configured to install into (QUILLON_DATA_DIR), each place once.
std::vector<std::string> dataFilePlaces(const std::string& name);
