#include "protocol/frontend.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "base/options.h"
#include "base/output.h"
#include "base/text.h"
#include "engine/mailbox.h"
#include "protocol/handlers.h"

// Starts zeroed, so mode means analyze until main sets it, and editBoard holds pawns until feEdit
// empties it.
FrontEndState frontEnd;

namespace {

constexpr size_t kMaxLineLength = size_t(4) << 20;  // longest GUI line read: some 800,000 moves of a position line
constexpr int32_t kAnyTokens = INT32_MAX;            // token maximum of a row that takes any number of them

// Handlers index their tokens relying on minTokens: the 4 of setoption is what lets feSetoption
// read tokens[3]. The row with a null name ends the search in findRow.
const FrontEndEntry frontEndTable[] = {
    {"protover", 0, 2, 2, feProtover},
    {"xboard", 0, 1, 1, feXboard},
    {"accepted", 1, 0, 256, nullptr},
    {"rejected", 1, 0, 256, nullptr},
    {"new", 1, 1, 1, feNew},
    {"variant", 1, 0, 256, feVariant},
    {"quit", 1, 1, 1, feQuit},
    {"random", 1, 0, 256, nullptr},
    {"force", 1, 1, 1, feForce},
    {"playother", 1, 0, 256, feUnimplemented},
    {"white", 1, 1, 1, feWhite},
    {"black", 1, 1, 1, feBlack},
    {"level", 1, 4, 4, feLevel},
    {"st", 1, 2, 2, feSt},
    {"sd", 1, 2, 2, feSd},
    {"time", 1, 2, 2, feTime},
    {"otim", 1, 2, 256, feOtim},
    {"usermove", 1, 0, 256, feUnimplemented},
    {"?", 1, 1, 1, feRelay},
    {".", 1, 1, 1, feDot},
    {"c", 1, 1, 1, feToggleColour},
    {"#", 1, 0, 256, nullptr},
    {"ping", 1, 2, 2, fePing},
    {"draw", 1, 1, 1, feRelay},
    {"result", 1, 0, 256, fePassLine},
    {"setboard", 1, 5, 7, feSetboard},
    {"edit", 1, 1, 1, feEdit},
    {"hint", 1, 1, 1, feRelay},
    {"bk", 1, 1, 1, feRelay},
    {"undo", 1, 1, 1, feUndo},
    {"remove", 1, 1, 1, feRelay},
    {"hard", 1, 1, 1, feRelay},
    {"easy", 1, 1, 1, feRelay},
    {"post", 1, 1, 1, feRelay},
    {"nopost", 1, 1, 1, feRelay},
    {"analyze", 1, 1, 1, feAnalyze},
    {"exit", 1, 1, 1, feExit},
    {"name", 1, 2, 256, fePassLine},
    {"rating", 1, 3, 3, feRating},
    {"computer", 1, 1, 1, feRelay},
    {"pause", 1, 0, 256, feUnimplemented},
    {"resume", 1, 0, 256, feUnimplemented},
    {"ics", 1, 2, 2, fePassLine},
    {"perft", 1, 1, 2, fePerft},
    {"showbook", 1, 1, 1, feRelay},
    {"uci", 1, 1, 1, feUci},
    {"debug", 1, 1, 2, feDebug},
    {"isready", 1, 1, 1, feRelay},
    {"setoption", 1, 4, kAnyTokens, feSetoption},
    {"register", 1, 1, 1, feNothing},
    {"ucinewgame", 1, 1, 1, feUcinewgame},
    {"position", 1, 1, kAnyTokens, fePosition},
    {"go", 1, 1, kAnyTokens, feGo},
    {"stop", 1, 1, 1, feRelay},
    {"ponderhit", 1, 1, 1, fePonderhit},
    {"sn", 1, 2, 2, feSn},
    {"nps", 1, 2, 2, feNps},
    {"eval", 1, 1, 1, feRelay},
    {"option", 1, 2, kAnyTokens, feOption},
    {"memory", 1, 2, 2, feMemory},
    {"cores", 1, 2, 2, feCores},
    {"egtpath", 1, 3, kAnyTokens, feEgtpath},
    {nullptr, 0, 0, 0, nullptr},
};

// Castling as xboard writes it in Chess960, where it is no king's step.
bool isXboardCastling(const char* token) {
    if (strcasecmp(token, "O-O") != 0 && strcasecmp(token, "O-O-O") != 0) return false;
    return guiLink.protocol != kUci && optionCheck(Option::kChess960);
}

// A token like "e2e4" or "a7a8q": at least four characters, digits second
// and fourth; in xboard's Chess960 also "O-O" and "O-O-O".
bool looksLikeMove(const char* token) {
    if (isXboardCastling(token)) return true;
    return std::strlen(token) >= 4 && std::isdigit(static_cast<unsigned char>(token[1])) &&
           std::isdigit(static_cast<unsigned char>(token[3]));
}

void forwardMove(const char* move) {
    if (frontEnd.force)
        sendCommand("move %s", move);
    else if (frontEnd.mode == FrontEndMode::kAnalyze)
        sendCommand("analyze %s", move);
    else
        sendCommand("think %s", move);
}

// An edit-mode placement such as "Pe4", "pe4" or "xd5": the piece letter in
// either case (the colour is the edit colour, which "c" switches).
bool placePiece(const char* token) {
    static const char kLetters[] = "pnbrqkx";
    if (std::strlen(token) != 3 || token[1] < 'a' || token[1] > 'h' || token[2] < '1' || token[2] > '8')
        return false;
    const char* letter = std::strchr(kLetters, std::tolower(static_cast<unsigned char>(token[0])));
    if (!letter) return false;
    EditCell& cell = frontEnd.editBoard[(token[2] - '1') * 8 + (token[1] - 'a')];
    cell.kind = static_cast<uint8_t>(letter - kLetters);
    cell.colour = static_cast<uint8_t>(frontEnd.editColour);
    return true;
}

const FrontEndEntry* findRow(const char* name) {
    for (const FrontEndEntry* row = frontEndTable; row->name; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

// Reads one line without its newline; false at the end of input. Of a line
// longer than kMaxLineLength only the first kMaxLineLength + 1 characters are kept.
bool readLine(std::string& line) {
    line.clear();
    int c;
    // An overlong line is still consumed to its newline, so its tail is not taken for the next
    // command; the one extra character kept lets frontEndLoop detect it.
    while ((c = std::getc(stdin)) != EOF && c != '\n')
        if (line.size() <= kMaxLineLength) line.push_back(static_cast<char>(c));
    // A last line without a newline still counts, and an empty line is not the end of input.
    return c != EOF || !line.empty();
}

// The engine command a set option posts at once, by what its change does:
// an idle engine takes the change on then, a searching one once it has answered.
struct EffectCommand {
    OptionEffect effect;
    const char* command;
};

constexpr EffectCommand kEffectCommands[] = {
    {OptionEffect::kHashSize, "hash"},
    {OptionEffect::kSyzygyTables, "syzygy"},
    {OptionEffect::kCastlingRules, "chess960"},
};

}  // namespace

const char* restOfLine(const char* line, char** tokens, int from) {
    // With "  option Hash=64" and from 1, this is 2 leading blanks plus a token distance of 7,
    // offset 9.
    return line + std::strspn(line, " ") + (tokens[from] - tokens[0]);
}

void postOptionChange(Option option) {
    for (const EffectCommand& row : kEffectCommands)
        if (row.effect == optionEffect(option)) sendCommand("%s", row.command);
}

void sendSetboard(char** fields, int count) {
    // Callers guarantee the first four fields: setboard by its table minimum, position by its own
    // count.
    const char* halfmoves = count > 4 ? fields[4] : "0";
    const char* fullmoves = count > 5 ? fields[5] : "1";
    sendCommand("setboard %s %s %s %s %s %s", fields[0], fields[1], fields[2], fields[3], halfmoves, fullmoves);
}

bool frontEndLine(char* line) {
    size_t length = std::strcspn(line, "\n");
    while (length > 0 && line[length - 1] == '\r') --length;  // a CRLF line end
    line[length] = '\0';
    std::replace(line, line + length, '\t', ' ');  // a tab parts words as a blank does
    std::string split(line);  // the tokens point into this copy; handlers get the line whole as well
    std::vector<char*> tokens(static_cast<size_t>(countTokens(line)) + 1);
    int count = splitTokens(split.data(), tokens.data(), static_cast<int>(tokens.size()));
    if (count == 0) return true;

    if (looksLikeMove(tokens[0])) {
        forwardMove(tokens[0]);
        return true;
    }
    if (const FrontEndEntry* row = findRow(tokens[0])) {
        if (!row->handler) return true;
        if (count < row->minTokens) {
            guiSend("Error (%s): %s", "too few parameters", line);
            return true;
        }
        if (count > row->maxTokens) {
            guiSend("Error (%s): %s", "too many parameters", line);
            return true;
        }
        return row->handler(line, tokens.data(), count, *row) != 0;
    }
    if (frontEnd.editMode && placePiece(tokens[0])) return true;
    guiSend("Error (%s): %s", "Unknown command", tokens[0]);
    return true;
}

void frontEndLoop() {
    std::string line;
    while (readLine(line)) {
        // The whole line is dropped, since a cut position command would lack its last moves.
        if (line.size() > kMaxLineLength)
            guiSend("Error (%s): %.64s", "line too long", line.c_str());
        else if (!frontEndLine(line.data()))
            return;
    }
    // Reached only at end of input; after quit the loop has returned, and feQuit makes this call
    // itself under UCI.
    endOfInput();
}
