/*
 * Works on C strings in buffers the caller owns: nothing here allocates, and the tokens point into
 * the text they were cut from.
 */
#include "base/text.h"

#include <cstdlib>
#include <cstring>

int splitTokens(char* text, char** tokens, int capacity) {
    int count = 0;
    char* cursor = text;
    while (*cursor && count < capacity) {
        while (*cursor == ' ') ++cursor;
        if (!*cursor) break;
        tokens[count++] = cursor;
        while (*cursor && *cursor != ' ') ++cursor;
        // The blank becomes the token's terminator; at the end of the text the cursor stays put,
        // so the scan does not pass the final zero.
        if (*cursor) *cursor++ = '\0';
    }
    return count;
}

int countTokens(const char* text) {
    int count = 0;
    for (const char* cursor = text; *cursor; ++cursor)
        if (*cursor != ' ' && (cursor == text || cursor[-1] == ' ')) ++count;
    return count;
}

void copyText(char* buffer, size_t size, const char* text) {
    if (size == 0) return;
    size_t length = std::strlen(text);
    // Size 4 and "abcdef": length falls to 3, and the zero goes to buffer[3].
    if (length >= size) length = size - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

int32_t clampToInt32(long value) {
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

long readNumber(const char* text) { return clampToInt32(std::strtol(text, nullptr, 10)); }

bool endsWith(const char* text, const char* ending) {
    size_t length = std::strlen(text), endingLength = std::strlen(ending);
    return length > endingLength && std::strcmp(text + length - endingLength, ending) == 0;
}
