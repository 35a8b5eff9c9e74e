#include "base/output.h"

#include "base/gui_link.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unistd.h>

GuiLink guiLink;

namespace {

std::mutex outputLock;

constexpr size_t kLineSize = 1024;  // characters of one line, its newline not counted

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

// The first words of the lines a UCI GUI reads.
constexpr std::string_view kUciWords[] = {"id",       "option", "uciok",          "readyok",
                                          "bestmove", "info",   "copyprotection", "registration"};

// Marks that tell an xboard GUI what kind of line follows; under UCI
// "info string" takes their place.
constexpr std::string_view kXboardMarks[] = {"# ", "tellusererror "};

constexpr std::string_view kInfoString = "info string ";

bool isUciLine(std::string_view line) {
    for (std::string_view word : kUciWords)
        if (line.starts_with(word) && (line.size() == word.size() || line[word.size()] == ' ')) return true;
    return false;
}

// Writes one line (given without its newline) in a form UCI allows: UCI
// lines as they are, any other text as an info string without its xboard
// mark and the blanks after it, and a line left empty not at all.
void writeUciLine(std::string_view line) {
    char buffer[kInfoString.size() + kLineSize + 1];
    size_t length = 0;
    auto put = [&](std::string_view part) {
        size_t room = sizeof buffer - 1 - length;
        part = part.substr(0, room);
        std::memcpy(buffer + length, part.data(), part.size());
        length += part.size();
    };
    if (!isUciLine(line)) {
        for (std::string_view mark : kXboardMarks) {
            if (!line.starts_with(mark)) continue;
            line.remove_prefix(mark.size());
            break;
        }
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        if (line.empty()) return;
        put(kInfoString);
    }
    put(line);
    buffer[length] = '\n';
    writeAll(buffer, length + 1);
}

// Writes text made of whole lines. Under UCI each line goes out on its own in
// the form UCI allows, debug text only when the GUI asked for it; a last
// piece without its newline counts as a line.
void writeText(const char* text, size_t length, bool debug = false) {
    if (guiLink.protocol != kUci) {
        writeAll(text, length);
        return;
    }
    if (debug && !guiLink.debugText) return;
    std::string_view rest(text, length);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        writeUciLine(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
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
    char line[kLineSize + 1];
    size_t length = formatInto(line, kLineSize, format, args);
    line[length] = '\n';
    writeText(line, length + 1);
}

constexpr size_t kCommentSize = 256;  // a comment line's text, its "# " mark and newline not counted
constexpr size_t kPrintSize = 8192;   // text of one guiPrint

// A "# " comment line of formatted text.
void sendComment(bool debug, const char* format, va_list args) {
    char line[kCommentSize + 3] = "# ";
    size_t length = 2 + formatInto(line + 2, kCommentSize, format, args);
    line[length] = '\n';
    writeText(line, length + 1, debug);
}

void printText(bool debug, const char* format, va_list args) {
    char text[kPrintSize];
    size_t length = formatInto(text, sizeof text, format, args);
    writeText(text, length, debug);
}

}  // namespace

void guiSend(const char* format, ...) {
    va_list args;
    va_start(args, format);
    sendLine(format, args);
    va_end(args);
}

void guiDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    sendComment(true, format, args);
    va_end(args);
}

void guiNote(const char* format, ...) {
    va_list args;
    va_start(args, format);
    sendComment(false, format, args);
    va_end(args);
}

void guiPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printText(false, format, args);
    va_end(args);
}

void guiDebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printText(true, format, args);
    va_end(args);
}

const char* systemErrorText(int errnum) {
    switch (errnum) {
        case ENOENT: return "no file or folder of that name";
        case EACCES: return "access refused";
        case EPERM: return "operation refused";
        default: return std::strerror(errnum);
    }
}
