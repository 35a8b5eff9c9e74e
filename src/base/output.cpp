#include "base/output.h"

#include "base/gui_link.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

GuiLink guiLink;

namespace {

std::mutex outputLock;

// Writes the whole buffer; when the GUI has closed our output there is
// nobody left to talk to, so the process ends quietly.
void writeAll(const char* data, size_t length) {
    std::lock_guard<std::mutex> guard(outputLock);
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            _exit(1);
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
}

// Formats into the buffer, cutting the text at the buffer's size; returns its length.
size_t formatInto(char* buffer, size_t size, const char* format, va_list args) {
    int length = vsnprintf(buffer, size, format, args);
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(length) < size ? static_cast<size_t>(length) : size - 1;
}

void sendLine(const char* format, va_list args) {
    char line[1024 + 1];
    size_t length = formatInto(line, 1024, format, args);
    line[length] = '\n';
    writeAll(line, length + 1);
}

}  // namespace

void guiSend(const char* format, ...) {
    va_list args;
    va_start(args, format);
    sendLine(format, args);
    va_end(args);
}

void guiDebug(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    formatInto(text, sizeof text, format, args);
    va_end(args);
    guiSend("# %s", text);
}

void guiPrint(const char* format, ...) {
    char text[8192];
    va_list args;
    va_start(args, format);
    size_t length = formatInto(text, sizeof text, format, args);
    va_end(args);
    writeAll(text, length);
}

const char* systemErrorText(int errnum) {
    switch (errnum) {
        case ENOENT: return "no file or folder of that name";
        case EACCES: return "access refused";
        case EPERM: return "operation refused";
        default: return std::strerror(errnum);
    }
}
