// Fuzz target: the position book over arbitrary file contents. The input is
// the whole book file (held in memory, opened by its /proc name like any
// book); the move choice and showbook run for a few positions, with the
// castling, en-passant and promotion forms of the book move word, and entries
// are read past the end of the file.

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "board/movegen.h"
#include "board/notation.h"
#include "engine/book.h"
#include "engine/context.h"
#include "fuzz_support.h"

namespace {

const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "1n2k3/P7/8/8/8/8/7p/4K1N1 w - - 0 1",
    "1n2k3/P7/8/8/8/8/7p/4K1N1 b - - 0 1",
};

EngineContext* engine = nullptr;
int bookFd = -1;
char bookName[64];

bool isLegal(Position& pos, Move move) {
    MoveEntry* end = genAllMoves(pos, pos.ply);
    for (MoveEntry* entry = pos.ply[0].listStart; entry < end; ++entry)
        if (entry->move == move) return true;
    return false;
}

void writeBook(const uint8_t* data, size_t size) {
    if (ftruncate(bookFd, 0) != 0 || pwrite(bookFd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceEngineOutput();
    engine = buildEngine(1 << 20);
    bookInit(engine->book);
    engine->book.random = 1;  // the same move choice for the same input
    bookFd = memfd_create("quillon-fuzz-book", 0);
    if (bookFd < 0) std::abort();
    std::snprintf(bookName, sizeof bookName, "/proc/self/fd/%d", bookFd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeBook(data, size);
    book_open(engine->book, bookName);
    for (const char* fen : kPositions) {
        setBoard(engine->worker.pos, fen);
        Move move = 0;
        if (bookMove((*engine), &move) && !isLegal(engine->worker.pos, move)) std::abort();
        showBook((*engine), &engine->worker.pos.ply[0]);
        char text[8];
        if (move && !FAdvance(engine->worker.pos, moveToText(move, text))) std::abort();
    }
    BookEntry entry{};
    Book& book = engine->book;
    read_entry(book, &entry, bookEntryCount(book));
    read_entry(book, &entry, bookEntryCount(book) + 1000);
    read_integer(book, 8);
    book_close(book);
    return 0;
}
