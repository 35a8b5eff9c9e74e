/*
 * Opens regular files, lists folders and builds the paths where a data file may lie. Failures come
 * back as text, an errno value, or an empty string. dataFilePlaces only joins names, with
 * executableFolder supplying one of the folders, and does not check that a file exists.
 */
#include "base/files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/output.h"

OpenedFile openRegularFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {nullptr, systemErrorText(errno)};
    struct stat status;
    // fstat asks about the descriptor, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    const char* failure = fstat(fd, &status) != 0    ? systemErrorText(errno)
                          : S_ISDIR(status.st_mode)  ? std::strerror(EISDIR)
                          : !S_ISREG(status.st_mode) ? "not a regular file"
                                                     : nullptr;
    FILE* file = failure ? nullptr : fdopen(fd, "rb");
    if (!file && !failure) failure = systemErrorText(errno);
    // After a successful fdopen the stream owns fd, so only failures close it here; errno was
    // turned into text first because close may change it.
    if (!file) close(fd);
    return {file, failure};
}

bool listFolder(const char* path, std::vector<std::string>& names) {
    DIR* folder = opendir(path);
    if (!folder) return false;
    names.clear();
    while (const dirent* entry = readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    closedir(folder);
    return true;
}

std::string executableFolder() {
    char buffer[4096];
    // readlink writes no terminating null, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    std::string path(buffer, size_t(length));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::vector<std::string> dataFilePlaces(const std::string& name) {
    if (name.starts_with('/')) return {name};
    std::vector<std::string> places{name};
    for (const std::string& folder : {executableFolder(), std::string(QUILLON_DATA_DIR "/")}) {
        std::string place = folder + name;
        if (!folder.empty() && std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    }
    return places;
}
