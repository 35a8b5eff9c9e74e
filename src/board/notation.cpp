/*
 * Converts moves to text and applies text moves to the game. For SAN, prepareSan gathers the
 * facts, trying the move on the board to see check or mate, and sanToText then only formats them.
 * FAdvance matches a text against the legal moves and hands the match to playGameMove, which moves
 * the root forward and extends the game record. undoLastMove rebuilds the position from that
 * record through the same helper.
 */
#include "board/notation.h"

#include <cctype>
#include <strings.h>

#include "base/output.h"
#include "board/makemove.h"
#include "board/movegen.h"

void prepareSan(Position& pos, PlyRecord* rec, const MoveEntry* entry, SanRecord& san) {
    const Move move = entry->move;
    const int kind = moveKind(move);
    san.from = moveFrom(move);
    san.to = moveTo(move);
    san.move = move;
    san.piece = kind;
    san.moveFlags = moveCaptureField(move) ? kSanCapture : 0;
    san.textFlags = 0;
    // Promotion kinds lie above castling kinds, which lie above plain piece codes, so the highest
    // range must be tested first.
    if (kind >= kBlackPromotes) {
        san.piece = pieceCode(kPawn, pieceColour(kind));
        san.moveFlags |= movePromotion(move) + 1;
    } else if (kind >= kBlackCastles) {
        san.piece = pieceCode(kKing, pieceColour(kind));
        san.moveFlags |= kSanCastle;
    }
    if (san.from == 0 && san.to == 0) return;

    bool ambiguous = false;
    // The list ends where the next record's begins. It holds legal moves only, so a pinned piece
    // that cannot reach the square causes no ambiguity.
    for (const MoveEntry* other = rec->listStart; other < (rec + 1)->listStart; ++other) {
        const Move m = other->move;
        if (moveTo(m) != san.to || moveFrom(m) == san.from || moveKind(m) != kind) continue;
        ambiguous = true;
        // A rival on the same rank calls for the file letter, one on the same file for the rank
        // digit. Queens on a1, a3 and c1 that all reach b2 set both: Qa1b2.
        if (rankOf(moveFrom(m)) == rankOf(san.from)) san.textFlags |= kSanFile;
        if (fileOf(moveFrom(m)) == fileOf(san.from)) san.textFlags |= kSanRank;
    }
    // Rivals sharing neither line, such as knights on b1 and f3 going to d2, are told apart by
    // file: Nbd2.
    if (ambiguous && !(san.textFlags & (kSanFile | kSanRank))) san.textFlags |= kSanFile;

    // The check test lists the replies two records down; the last records have no room for it.
    if (rec - pos.ply >= kMaxPly - 2) return;
    makeMove(pos, rec, move);
    PlyRecord* next = rec + 1;
    if (next->checkCount) {
        san.textFlags |= kSanCheck;
        // Replies are written from the end of the current list, so its entries survive. In check
        // with no reply is mate.
        if (genEvasions(pos, next, next->listStart) == next->listStart) san.textFlags |= kSanMate;
    }
    unmakeMove(pos, rec, move);
}

char* sanToText(const SanRecord& san, char* buffer) {
    char* out = buffer;
    auto square = [&](int s) {
        *out++ = char('a' + fileOf(s));
        *out++ = char('1' + rankOf(s));
    };
    if (san.from == 0 && san.to == 0) {
        out = buffer + 4;
        buffer[0] = buffer[1] = buffer[2] = buffer[3] = '0';
        *out = '\0';
        return buffer;
    }
    if (san.moveFlags & kSanCastle) {
        const char* text = castlesKingSide(san.move) ? "O-O" : "O-O-O";
        while (*text) *out++ = *text++;
    } else if (pieceType(san.piece) == kPawn) {
        *out++ = char('a' + fileOf(san.from));
        // A capturing pawn shows its file and the full target (exd5); a push keeps its file, so
        // only the rank follows.
        if (san.moveFlags & kSanCapture) {
            *out++ = 'x';
            square(san.to);
        } else {
            *out++ = char('1' + rankOf(san.to));
        }
    } else {
        *out++ = kPieceLetter[pieceType(san.piece)];
        if (san.textFlags & kSanFile) *out++ = char('a' + fileOf(san.from));
        if (san.textFlags & kSanRank) *out++ = char('1' + rankOf(san.from));
        if (san.moveFlags & kSanCapture) *out++ = 'x';
        square(san.to);
    }
    if (san.moveFlags & 15) {
        *out++ = '=';
        *out++ = kPromotionLetter[(san.moveFlags & 15) - 1];
    }
    // Mate is tested first because a mating move carries the check flag too.
    if (san.textFlags & kSanMate)
        *out++ = '#';
    else if (san.textFlags & kSanCheck)
        *out++ = '+';
    *out = '\0';
    return buffer;
}

char* uciMoveText(const char* text, char* buffer, size_t size) {
    size_t i = 0;
    // Stops one short of size to leave room for the zero; size 0 writes nothing.
    for (; text[i] && i + 1 < size; ++i)
        buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (size > 0) buffer[i] = '\0';
    return buffer;
}

namespace {

// Doubles both lists of the record when the next game move would fill them.
void makeRoomForMove(GameRecord& game) {
    const size_t moves = static_cast<size_t>(game.historyLength) + 1;
    if (moves <= game.gameMoves.size()) return;
    game.gameMoves.resize(2 * moves);
    game.keyHistory.resize(2 * moves + kKeyHistoryMargin);
}

// Makes the move the new root and records it as the next game move.
void playGameMove(Position& pos, const MoveEntry& played) {
    PlyRecord* root = pos.ply;
    makeRoomForMove(pos.game);
    makeMove(pos, root, played.move);
    // makeMove leaves the result in the second record. It must be copied down before
    // resetPlyStack, which derives the later records' sides from the root.
    pos.ply[0] = pos.ply[1];
    resetPlyStack(pos);
    // The length already counts this move: the first goes to index 0 and its key to index 1, after
    // the set-up position's key.
    pos.game.gameMoves[pos.game.historyLength - 1] = played;
    pos.game.keyHistory[pos.game.historyLength] = root->key;
}

// Whether a GUI's text names the move. Standard castling may be written
// "O-O" and "O-O-O"; Chess960 castling as those or as the king taking its
// own rook, in either protocol.
bool namesMove(Move move, const char* given) {
    char buffer[kMoveTextSize];
    if (strcasecmp(moveToText(move, buffer), given) == 0) return true;
    if (!isCastling(move)) return false;
    if (strcasecmp(given, castlesKingSide(move) ? "o-o" : "o-o-o") == 0) return true;
    // A Chess960 castling move holds the rook's square as its target, so these coordinates read
    // king takes rook, like e1h1.
    if (!(move & kChess960Castle)) return false;
    const int from = moveFrom(move), to = moveTo(move);
    const char coordinates[5] = {char('a' + fileOf(from)), char('1' + rankOf(from)), char('a' + fileOf(to)),
                                 char('1' + rankOf(to)), '\0'};
    return strcasecmp(given, coordinates) == 0;
}

}  // namespace

int FAdvance(Position& pos, const char* text) {
    PlyRecord* root = pos.ply;
    const char* given = text ? text : "";
    const MoveEntry* chosen = nullptr;
    MoveEntry* end = genAllMoves(pos, root);
    for (const MoveEntry* entry = root->listStart; entry < end && !chosen; ++entry)
        if (namesMove(entry->move, given)) chosen = entry;
    if (!chosen) {
        guiDebug("we have a problem FAdvance failed for %s", given);
        return 0;
    }
    playGameMove(pos, *chosen);
    return 1;
}

void undoLastMove(Position& pos) {
    // A copy is needed because setBoard zeroes the length and the replay writes into the live
    // lists.
    const GameRecord saved = pos.game;
    if (saved.historyLength == 0) return;
    setBoard(pos, saved.setupFen, saved.setupRules);
    // Stops before the last move: of five, indices 0 to 3 are replayed.
    for (int k = 0; k < saved.historyLength - 1; ++k) playGameMove(pos, saved.gameMoves[k]);
}
