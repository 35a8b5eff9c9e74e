#pragma once

#include <cstdint>
#include <cstdio>

#include "board/position.h"

struct EngineContext;

// The position book: a Polyglot-format file, read entry by entry on the
// engine thread, never loaded into memory and never written.

// BookEntry: one 16-byte record of the book file, whose fields are stored
// big-endian in this order; the file is sorted by key (unsigned, ascending),
// the entries of one position adjacent.
//
//   key     Polyglot key of the position (bookKey)
//   move    bits 0-5 to-square, 6-11 from-square, 12-14 promotion (0 none,
//           1 knight, 2 bishop, 3 rook, 4 queen); castling is written as the
//           king taking its own rook (e1h1, e1a1, e8h8, e8a8); 0 = no move
//   weight  larger = better
//   n       number of games (high half of the Polyglot learn field)
//   sum     score sum of those games in half points (low half)
struct BookEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint16_t n;
    uint16_t sum;
};

constexpr int kBookEntrySize = 16;
constexpr int kBookQueenPromotion = 4;  // the highest promotion code of a move word

// The book is consulted only while fewer plies than this have been made since
// the last set-up (historyLength <= 39).
constexpr int kBookPlyLimit = 40;

// Book: the engine thread's open book, in its EngineContext.
//   file    the open book, null when none is open
//   count   whole 16-byte entries in it (a partial entry at the end does not count)
//   random  state of the move choice's random numbers (base/random.h)
struct Book {
    FILE* file;
    int64_t count;
    uint64_t random;
};

// Start-up: no book open, and the move choice's random numbers seeded.
void bookInit(Book& book);

// Opens the named book for reading, replacing the open one, and reports it.
// A relative name not found in the working folder is looked for beside the
// executable.
void book_open(Book& book, const char* name);

// Closes the open book, if any.
void book_close(Book& book);

// Number of whole entries of the open book (0 when none is open).
int64_t bookEntryCount(const Book& book);

// Reads entry number index of the open book.
void read_entry(Book& book, BookEntry* entry, int64_t index);

// Reads byteCount (at most 8) bytes of the open book at its file position as
// one big-endian number; 0 when they cannot be read.
uint64_t read_integer(Book& book, int byteCount);

// Polyglot key of the root position.
uint64_t bookKey(const Position& pos);

// The engine's move for a book move word in the root position (0 for a move
// onto a piece of the mover's own colour that is no castling, and for a
// promotion code above kBookQueenPromotion, which only a damaged entry holds).
Move bookToMove(uint16_t bookMoveWord, const Position& pos);

// Chooses a weighted random book move of the root position from the
// context's book and writes the candidates; false when the book has none.
bool bookMove(EngineContext& ctx, Move* move);

// The showbook command: lists the legal book moves of the root position.
void showBook(EngineContext& ctx, PlyRecord* root);
