#pragma once

// Output to the GUI. Every line is formatted first and then written with a
// single write under a lock, so lines of the two threads never interleave.
// Under UCI only UCI lines reach the GUI: any other line (comment "# "
// lines, results, errors) goes out as "info string" with the same text,
// without its "# " or "tellusererror " mark; an empty line is left out.
// Debug text (the engine's own diagnostics: time budgets, statistics, the
// book's candidates, memory sizes) is written under xboard as it is, and
// under UCI only after "debug on" (guiLink.debugText).

// Formats one line (cut at 1023 characters), writes it with a newline.
void guiSend(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Debug text: "# " followed by the formatted text (cut at 255 characters).
void guiDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A comment line that every GUI gets, debug or not (errors, refusals,
// what became of a file or folder the GUI named): "# " and the text.
void guiNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes printf-style text as it is (no newline added), whole and flushed;
// for the multi-part outputs such as tables.
void guiPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for debug text made of whole lines (the statistics).
void guiDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's text for an error number, worded so that a GUI never takes it
// for a failed engine start: xboard ends an engine whose output contains
// "No such file", "Permission denied" or "not found", even in a comment line.
const char* systemErrorText(int errnum);
