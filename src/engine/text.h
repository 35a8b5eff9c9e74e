#pragma once

#include <cstddef>

// Splits text in place into blank-separated tokens (blanks only; tabs and
// carriage returns are ordinary characters). Keeps at most `capacity` tokens
// and returns how many it kept.
int splitTokens(char* text, char** tokens, int capacity);

// Copies text into a buffer of `size` bytes, cutting it to fit; always terminates.
void copyText(char* buffer, size_t size, const char* text);
