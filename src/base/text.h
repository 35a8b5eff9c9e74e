#pragma once

#include <cstddef>
#include <cstdint>

// Splits text in place into blank-separated tokens (blanks only; tabs and
// carriage returns are ordinary characters). Keeps at most `capacity` tokens
// and returns how many it kept.
int splitTokens(char* text, char** tokens, int capacity);

// The number of blank-separated tokens of text, as splitTokens finds them.
int countTokens(const char* text);

// Copies text into a buffer of `size` bytes, cutting it to fit; always terminates.
void copyText(char* buffer, size_t size, const char* text);

// Keeps a number (a product of clock arithmetic, say) within the 32-bit range.
int32_t clampToInt32(long value);

// A decimal number as strtol reads it, kept within the 32-bit range.
long readNumber(const char* text);

// Whether text is longer than `ending` and ends with it (so a file name that
// is nothing but the ending does not count).
bool endsWith(const char* text, const char* ending);
