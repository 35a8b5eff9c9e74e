/*
 * Looks up the root position in a Polyglot book and picks or lists its moves, reading entries from
 * the open file as they are needed. bookKey hashes the position, findPosition finds its first
 * entry by binary search, and forEachBookMove walks the entries that follow, turns each into an
 * engine move with bookToMove and hands the legal ones to bookMove or showBook. All reads share
 * the file position in Book, so each entry is sought before it is read. bookInit must come before
 * the first book_open, which closes whatever file the Book names.
 */
#include "engine/book.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/output.h"
#include "base/random.h"
#include "board/movegen.h"
#include "engine/book_random.h"
#include "engine/context.h"

// The file pointer is overwritten without being closed, so this belongs before any book is opened.
void bookInit(Book& book) { book = Book{nullptr, 0, randomSeed()}; }

// The pointer is cleared even when fclose reports an error, because the stream may not be used
// after that call either way. The random state is kept for the next book.
void book_close(Book& book) {
    if (!book.file) return;
    book.count = 0;
    if (fclose(book.file) != 0) guiNote("book_close(): fclose(): %s\n", systemErrorText(errno));
    book.file = nullptr;
}

void book_open(Book& book, const char* name) {
    book_close(book);
    // A GUI may start the engine in any folder: a relative name is also
    // looked for beside the executable and in the data folder, as kpk.bit is.
    // A failure is reported for the name as given.
    const std::vector<std::string> places = dataFilePlaces(name);
    // The old book is closed by now, so a failure here leaves none open.
    OpenedFile opened = openRegularFile(name);
    for (size_t i = 1; !opened.file && i < places.size(); ++i) {
        // Each further try has its own result, so a failed one does not replace the reason
        // reported for the name as given. After a success, name points into places, which must
        // therefore live until the last message.
        if (OpenedFile next = openRegularFile(places[i].c_str()); next.file) {
            opened = next;
            name = places[i].c_str();
        }
    }
    book.file = opened.file;
    if (!book.file) {
        guiNote("book_open(): can't open file \"%s\": %s\n", name, opened.failure);
        return;
    }
    // If the seek fails the file stays open with count still 0, which the lookups treat as no
    // book.
    if (fseeko(book.file, 0, SEEK_END) != 0) {
        guiNote("book_open(): fseek(): %s\n", systemErrorText(errno));
        return;
    }
    // The division drops a partial entry: 100 bytes make 6 entries. A failed ftello gives -1,
    // which divides to 0 and is reported as an empty file too.
    book.count = ftello(book.file) / kBookEntrySize;
    if (book.count <= 0) {
        book.count = 0;
        guiNote("book_open(): empty file\n");
    } else {
        guiNote("%lld book positions in %s", static_cast<long long>(book.count), name);
    }
}

int64_t bookEntryCount(const Book& book) { return book.count; }

uint64_t read_integer(Book& book, int byteCount) {
    if (!book.file) return 0;
    uint64_t value = 0;
    for (int i = 0; i < byteCount; ++i) {
        int byte = fgetc(book.file);
        if (byte == EOF) {
            if (feof(book.file))
                guiNote("read_integer(): fgetc(): EOF reached\n");
            else
                guiNote("read_integer(): fgetc(): %s\n", systemErrorText(errno));
            return 0;
        }
        // The first byte read ends up highest, whatever the machine's byte order: 0x12 then 0x34
        // give 0x1234.
        value = value << 8 | static_cast<uint64_t>(byte);
    }
    return value;
}

// Without a book or after a failed seek only move is set, to 0, which forEachBookMove skips; the
// other fields keep their old values.
void read_entry(Book& book, BookEntry* entry, int64_t index) {
    if (!book.file) {
        entry->move = 0;
        return;
    }
    if (fseeko(book.file, static_cast<off_t>(index * kBookEntrySize), SEEK_SET) != 0) {
        guiNote("read_entry(): fseek(): %s\n", systemErrorText(errno));
        entry->move = 0;
        return;
    }
    // The five reads follow each other through the file, so their order and sizes must match the
    // record: 8 + 2 + 2 + 2 + 2 = 16 bytes.
    entry->key = read_integer(book, 8);
    entry->move = static_cast<uint16_t>(read_integer(book, 2));
    entry->weight = static_cast<uint16_t>(read_integer(book, 2));
    entry->n = static_cast<uint16_t>(read_integer(book, 2));
    entry->sum = static_cast<uint16_t>(read_integer(book, 2));
}

uint64_t bookKey(const Position& pos) {
    uint64_t key = 0;
    for (Bitboard occupied = pos.pieces[kOccupied]; occupied; occupied &= occupied - 1) {
        int square = std::countr_zero(occupied);
        int code = pos.board[square];
        // Polyglot orders the types pawn, knight, bishop, rook, queen, king: ours reversed.
        int kind = 2 * (kPawn - pieceType(code)) + pieceColour(code);
        // Each kind owns 64 numbers, one per square: a pawn of colour 1 has kind 1, so on square
        // 12 it takes number 64 + 12 = 76.
        key ^= kBookRandom[64 * kind + square];
    }
    const PlyRecord& root = pos.ply[0];
    for (int right = 0; right < 4; ++right)
        if (root.castleRights & (1 << right)) key ^= kBookRandom[kBookRandomCastle + right];
    // An epSquare of 0 means none, and only the file of the square enters the key.
    if (root.epSquare) key ^= kBookRandom[kBookRandomEnPassant + fileOf(root.epSquare)];
    if (root.side == kWhite) key ^= kBookRandom[kBookRandomWhiteToMove];
    return key;
}

namespace {

// CastlingForm: a castling move as the book writes it (king takes own rook)
// and the king's destination.
struct CastlingForm {
    int from;
    int rookSquare;
    int kingTo;
};

constexpr CastlingForm kCastlingForms[4] = {{E1, H1, G1}, {E1, A1, C1}, {E8, H8, G8}, {E8, A8, C8}};

// Neither the side nor the piece on from is checked here; a castling that is not possible in the
// position is turned away later by isListed. Any pair of squares outside the table gives 0.
Move castlingMove(int from, int to, int side) {
    for (const CastlingForm& form : kCastlingForms)
        if (form.from == from && form.rookSquare == to) return packMove(from, form.kingTo, kBlackCastles | side, 0);
    return 0;
}

}  // namespace

Move bookToMove(uint16_t bookMoveWord, const Position& pos) {
    const PlyRecord& root = pos.ply[0];
    int side = root.side;
    // For e2e4 the word is 12 * 64 + 28 = 796, which splits into to 28, from 12 and promotion 0.
    int to = bookMoveWord & 63;
    int from = (bookMoveWord >> 6) & 63;
    int promotion = (bookMoveWord >> 12) & 7;
    Bitboard toBit = Bitboard(1) << to;
    int captured = (pos.pieces[kOccupied] & toBit) ? pos.board[to] : 0;

    if (promotion > kBookQueenPromotion) return 0;  // no piece has that code: a damaged entry
    // The book counts promotions up from knight to queen while packMove takes them the other way
    // round: queen 4 becomes 0, rook 1, bishop 2 and knight 3.
    if (promotion != 0) return packMove(from, to, kBlackPromotes | side, captured, kBookQueenPromotion - promotion);
    if (pos.pieces[colourSet(side)] & toBit) return castlingMove(from, to, side);
    int mover = pos.board[from];
    // The target square is empty in an en passant capture, so captured is still 0 here. It needs
    // its special code because isListed compares whole packed moves.
    if (mover == pieceCode(kPawn, side) && root.epSquare && to == root.epSquare)
        captured = kEpTakesWhitePawn | side;
    return packMove(from, to, mover, captured);
}

namespace {

// Index of the first entry of the position with this key, left in entry; -1
// when no book is open or the position is not in it.
int64_t findPosition(Book& book, uint64_t key, BookEntry* entry) {
    if (!book.file || book.count < 1) return -1;
    int64_t low = 0;
    int64_t high = book.count - 1;
    // Narrows down to the first entry whose key is not below the wanted one, so equal keys move
    // high and never end the search early. For key 20 among 10, 20, 20, 30 it probes index 1, then
    // 0, and stops at 1.
    while (low < high) {
        int64_t middle = (low + high) / 2;
        read_entry(book, entry, middle);
        if (entry->key < key)
            low = middle + 1;
        else
            high = middle;
    }
    // The last probe may have read another entry, index 0 in that example, so the one at low is
    // read again before its key is compared.
    read_entry(book, entry, low);
    return entry->key == key ? low : -1;
}

bool isListed(Move move, const MoveEntry* list, const MoveEntry* end) {
    for (; list != end; ++list)
        if (list->move == move) return true;
    return false;
}

// Calls visit(entry, move) for every entry of the root position whose move is
// legal there, in file order.
template <typename Visit>
void forEachBookMove(Book& book, Position& pos, PlyRecord* root, Visit visit) {
    uint64_t key = bookKey(pos);
    BookEntry entry{};
    int64_t index = findPosition(book, key, &entry);
    if (index < 0) return;
    // The legal moves are generated only once the position is found, and one list serves all its
    // entries.
    const MoveEntry* legalEnd = genAllMoves(pos, root);
    // The first entry is already loaded, so it is handled before the next is read. An unusable
    // move is passed over without ending the walk, which stops at another key or at the end of the
    // book.
    while (true) {
        Move move = entry.move ? bookToMove(entry.move, pos) : 0;
        if (move && isListed(move, root->listStart, legalEnd)) visit(entry, move);
        if (++index >= book.count) break;
        read_entry(book, &entry, index);
        if (entry.key != key) break;
    }
}

}  // namespace

bool bookMove(EngineContext& ctx, Move* move) {
    int64_t total = 0;
    int64_t threshold = 0;
    Move chosen = 0;
    forEachBookMove(ctx.book, ctx.worker.pos, &ctx.worker.pos.ply[0], [&](const BookEntry& entry, Move candidate) {
        // The first legal entry with a weight sets the bar: moves below a third of it are never
        // chosen, though their weight still counts in total.
        if (total == 0) threshold = entry.weight / 3;
        total += entry.weight;
        double draw = unitRandom(ctx.book.random);
        auto randomScore = static_cast<int64_t>(std::floor(static_cast<double>(total) * draw));
        char text[kMoveTextSize];
        guiDebugPrint("# %s score=%8d rand_score(%lld)=%8lld\n", moveToText(candidate, text), entry.weight,
                 static_cast<long long>(total), static_cast<long long>(randomScore));
        // Each candidate replaces the earlier choice with a chance of about its weight over the
        // total so far, so one pass is enough. Weights 60, 30 and 10 give a threshold of 20: the
        // second wins with 30/90, the third is barred, and the first keeps 2/3. A weight of 0
        // never wins.
        if (entry.weight >= threshold && entry.weight > randomScore) chosen = candidate;
    });
    if (!chosen) return false;
    *move = chosen;
    return true;
}

void showBook(EngineContext& ctx, PlyRecord* root) {
    if (!ctx.book.file || ctx.book.count < 1) return;
    int listed = 0;
    forEachBookMove(ctx.book, ctx.worker.pos, root, [&](const BookEntry& entry, Move move) {
        ++listed;
        char text[kMoveTextSize];
        char percent[32] = "";  // the score of the entry's games in per cent, when it counts any
        // sum counts half points, hence the 50: 13 half points from 10 games print as 65.0.
        // Testing n first avoids dividing by zero.
        if (entry.n > 0) std::snprintf(percent, sizeof percent, "\t %3.1f", 50.0f * entry.sum / entry.n);
        guiPrint(" %s \tcount=%8d\t n=%8d\t sum=%8d%s\n", moveToText(move, text), entry.weight, entry.n, entry.sum,
                 percent);
    });
    guiPrint("%d moves\n", listed);
}
