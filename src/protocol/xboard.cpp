// Front-end handlers of the xboard protocol.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/options.h"
#include "base/output.h"
#include "base/text.h"
#include "base/version.h"
#include "board/position.h"
#include "engine/mailbox.h"
#include "protocol/handlers.h"

namespace {

const char* const kFeatures[] = {
    "done=0", "ping=1", "setboard=1", "sigint=0", "sigterm=0", "colors=0",
    "name=1", "draw=1", "time=1", "reuse=1", "analyze=1", "ics=1",
    "smp=1", "variants=\"normal,fischerandom\"",
};

// The variants the engine plays: the name xboard gives and whether it is Chess960.
struct Variant {
    const char* name;
    bool chess960;
};

constexpr Variant kVariants[] = {{"normal", false}, {"fischerandom", true}};

// The button of the settings dialog that empties the hash tables.
constexpr const char* kClearHashButton = "Clear Hash";

// The kinds of endgame tables whose folders xboard passes on with egtpath,
// and the option each folder goes to.
struct TableKind {
    const char* name;
    const char* option;
};
constexpr TableKind kTableKinds[] = {{"gaviota", "egbb_dir"}, {"syzygy", "SyzygyPath"}};
constexpr const char* kTableKindList = "gaviota,syzygy";

void resumeAnalysis() {
    if (frontEnd.mode == FrontEndMode::kAnalyze) sendCommand("analyze");
}

// Reads "MM", "MM:SS", ":SS" or "MM:" into milliseconds; returns the error
// kind when a character does not fit.
const char* parseBaseTime(const char* text, long* milliseconds) {
    long minutes = 0, seconds = 0;
    bool inSeconds = false;
    for (const char* c = text; *c; ++c) {
        if (*c == ':' && !inSeconds) {
            inSeconds = true;
        } else if (*c >= '0' && *c <= '9') {
            long& part = inSeconds ? seconds : minutes;
            if (part < 100000000) part = part * 10 + (*c - '0');
        } else {
            return inSeconds ? "bad 'seconds' value" : "bad 'minutes' value";
        }
    }
    *milliseconds = inSeconds ? (minutes * 60 + seconds) * 1000 : minutes * 60000;
    return nullptr;
}

// The edit board as a FEN's placement and the castling rights that it
// allows; the engine adds its side to move.
void buildEditBoard(char* fen, size_t size) {
    static const char kLetters[] = "PNBRQK";
    size_t length = 0;
    auto put = [&](char c) {
        if (length + 1 < size) fen[length++] = c;
    };
    auto holds = [&](int square, int kind, int colour) {
        return frontEnd.editBoard[square].kind == kind && frontEnd.editBoard[square].colour == colour;
    };
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const EditCell& cell = frontEnd.editBoard[rank * 8 + file];
            if (cell.kind >= 6) {
                ++empty;
                continue;
            }
            if (empty) put(static_cast<char>('0' + empty));
            empty = 0;
            char letter = kLetters[cell.kind];
            put(cell.colour == 1 ? letter : static_cast<char>(letter - 'A' + 'a'));
        }
        if (empty) put(static_cast<char>('0' + empty));
        if (rank) put('/');
    }
    put(' ');
    size_t rightsStart = length;
    for (const CastlingHome& right : kCastlingHomes)
        if (holds(right.kingSquare, 5, right.colour) && holds(right.rookSquare, 3, right.colour)) put(right.letter);
    if (length == rightsStart) put('-');
    fen[length] = '\0';
}

}  // namespace

QUILLON_FE_HANDLER(feProtover) {
    if (readNumber(tokens[1]) == 1) {
        guiLink.protocol = kXboard1;
        return 1;
    }
    guiLink.protocol = kXboard2;
    for (const char* feature : kFeatures) guiSend("feature %s", feature);
    char name[256];
    std::snprintf(name, sizeof name, "%s", kEngineName);
    guiSend("feature myname=\"%s\"", name);
    guiSend("feature memory=1");
    guiSend("feature egt=\"%s\"", kTableKindList);
    printXboardOptions();
    guiSend("feature option=\"%s -button\"", kClearHashButton);
    guiSend("feature done=1");
    return 1;
}

QUILLON_FE_HANDLER(feXboard) { return 1; }

namespace {

// GUI commands that only pass on one internal command of their own.
struct Relay {
    const char* guiCommand;
    const char* engineCommand;
};

const Relay kRelays[] = {
    {"?", "movenow"},   {"draw", "draw"},         {"hint", "hint"},         {"bk", "bk"},
    {"remove", "remove"}, {"hard", "ponder"},     {"easy", "noponder"},     {"post", "post"},
    {"nopost", "nopost"}, {"computer", "computer"}, {"showbook", "showbook"}, {"eval", "eval"},
    {"isready", "isready"}, {"stop", "abort"},
};

}  // namespace

QUILLON_FE_HANDLER(feRelay) {
    for (const Relay& relay : kRelays)
        if (std::strcmp(relay.guiCommand, row.name) == 0) sendCommand("%s", relay.engineCommand);
    return 1;
}

// A new game is standard chess until a variant command says otherwise.
QUILLON_FE_HANDLER(feNew) {
    frontEnd.force = false;
    setOptionCheck(Option::kChess960, false);
    sendCommand("chess960");
    sendCommand("setboard %s", kStartFen);
    sendCommand("sd 0");
    sendCommand("newclocks");
    resumeAnalysis();
    return 1;
}

// "variant NAME" after new: the rules of the game (xboard sends the start
// position of a Chess960 game with setboard next); an unknown name is refused.
QUILLON_FE_HANDLER(feVariant) {
    for (const Variant& variant : kVariants)
        if (count > 1 && std::strcmp(tokens[1], variant.name) == 0) {
            setOptionCheck(Option::kChess960, variant.chess960);
            sendCommand("chess960");
            return 1;
        }
    guiSend("Error (%s): %s", "unsupported variant", count > 1 ? tokens[1] : "");
    return 1;
}

// Under UCI a search in progress answers its bestmove before the engine
// ends, as at the end of input; xboard expects nothing more after quit.
QUILLON_FE_HANDLER(feQuit) {
    if (guiLink.protocol == kUci) endOfInput();
    return 0;
}

QUILLON_FE_HANDLER(feForce) {
    frontEnd.force = true;
    sendCommand("abort");
    return 1;
}

QUILLON_FE_HANDLER(feUnimplemented) {
    guiSend("Error (%s): %s", "Unimplemented", tokens[0]);
    return 1;
}

QUILLON_FE_HANDLER(feWhite) {
    if (frontEnd.editMode) frontEnd.editColour = 1;
    return 1;
}

QUILLON_FE_HANDLER(feBlack) {
    if (frontEnd.editMode) frontEnd.editColour = 0;
    return 1;
}

QUILLON_FE_HANDLER(feLevel) {
    long base = 0;
    if (const char* error = parseBaseTime(tokens[2], &base)) {
        guiSend("Error (%s): %s", error, line);
        return 1;
    }
    long increment = clampToInt32(readNumber(tokens[3]) * 1000);
    sendCommand("level %d %ld %ld", static_cast<int>(readNumber(tokens[1])), static_cast<long>(clampToInt32(base)),
                increment);
    return 1;
}

QUILLON_FE_HANDLER(feSt) {
    long seconds = readNumber(tokens[1]);
    sendCommand("st %lu", static_cast<unsigned long>(clampToInt32(seconds < 0 ? 0 : seconds * 1000)));
    return 1;
}

QUILLON_FE_HANDLER(feSd) {
    long depth = readNumber(tokens[1]);
    sendCommand("sd %d", depth < 1 ? 1 : static_cast<int>(depth));
    return 1;
}

QUILLON_FE_HANDLER(feTime) {
    sendCommand("time %d", clampToInt32(readNumber(tokens[1]) * 10));
    return 1;
}

QUILLON_FE_HANDLER(feOtim) {
    sendCommand("otim %d", clampToInt32(readNumber(tokens[1]) * 10));
    return 1;
}

QUILLON_FE_HANDLER(feDot) {
    if (!frontEnd.editMode) {
        sendCommand("status");
        return 1;
    }
    char board[128];
    buildEditBoard(board, sizeof board);
    frontEnd.editMode = false;
    sendCommand("editboard %s", board);
    resumeAnalysis();
    return 1;
}

QUILLON_FE_HANDLER(feToggleColour) {
    if (frontEnd.editMode) frontEnd.editColour = 1 - frontEnd.editColour;
    return 1;
}

QUILLON_FE_HANDLER(fePing) {
    guiSend("pong %s", tokens[1]);
    return 1;
}

QUILLON_FE_HANDLER(fePassLine) {
    sendCommand("%s", line);
    return 1;
}

QUILLON_FE_HANDLER(feSetboard) {
    sendSetboard(tokens + 1, count - 1);
    resumeAnalysis();
    return 1;
}

QUILLON_FE_HANDLER(feEdit) {
    frontEnd.editColour = 1;
    frontEnd.editMode = true;
    for (EditCell& cell : frontEnd.editBoard) cell = {6, 2};
    return 1;
}

QUILLON_FE_HANDLER(feUndo) {
    sendCommand("undo");
    resumeAnalysis();
    return 1;
}

QUILLON_FE_HANDLER(feAnalyze) {
    frontEnd.mode = FrontEndMode::kAnalyze;
    frontEnd.force = false;
    sendCommand("analyze");
    return 1;
}

QUILLON_FE_HANDLER(feExit) {
    frontEnd.mode = FrontEndMode::kThink;
    sendCommand("abort");
    return 1;
}

QUILLON_FE_HANDLER(feRating) {
    sendCommand("rating %ld %ld", readNumber(tokens[1]), readNumber(tokens[2]));
    return 1;
}

QUILLON_FE_HANDLER(fePerft) {
    long depth = count > 1 ? readNumber(tokens[1]) : 4;
    sendCommand("perft %d", depth < 1 ? 1 : static_cast<int>(depth));
    return 1;
}


namespace {

// Sets an option by the name xboard's settings dialog gave; a new number of
// lines also restarts an analysis, to show them.
void setXboardOption(const char* name, const char* value, const char* line) {
    OptionResult result = applyXboardOption(name, value);
    if (result == OptionResult::kUnknown) guiSend("Error (%s): %s", "unknown option", line);
    if (result != OptionResult::kSet) return;
    const Option option = *findOption(name);
    postOptionChange(option);
    if (optionEffect(option) == OptionEffect::kLineCount) resumeAnalysis();
}

}  // namespace

// "option NAME=VALUE" (NAME may hold blanks), or "option NAME" for a button.
QUILLON_FE_HANDLER(feOption) {
    const char* text = restOfLine(line, tokens, 1);
    const char* equals = std::strchr(text, '=');
    std::string name(text, equals ? static_cast<size_t>(equals - text) : std::strlen(text));
    name.erase(name.find_last_not_of(' ') + 1);
    if (equals) setXboardOption(name.c_str(), equals + 1, line);
    else if (strcasecmp(name.c_str(), kClearHashButton) == 0) clearHashTables();
    else guiSend("Error (%s): %s", "no option value", line);
    return 1;
}

// "cores N": the search threads, as the "Threads" option (taken at the next search).
QUILLON_FE_HANDLER(feCores) {
    setXboardOption("Threads", tokens[1], line);
    return 1;
}

// The memory xboard allows in MB becomes the hash size, brought within the Hash range.
QUILLON_FE_HANDLER(feMemory) {
    char size[16];
    std::snprintf(size, sizeof size, "%d", clampToSpinRange(Option::kHash, readNumber(tokens[1])));
    setXboardOption("Hash", size, line);
    return 1;
}

// "egtpath KIND PATH" gives the folder of the Gaviota tables or the folders
// of the Syzygy tables; other kinds are not read.
QUILLON_FE_HANDLER(feEgtpath) {
    for (const TableKind& kind : kTableKinds)
        if (std::strcmp(tokens[1], kind.name) == 0) {
            setXboardOption(kind.option, restOfLine(line, tokens, 2), line);
            return 1;
        }
    guiDebug("no tables of kind '%s' are read", tokens[1]);
    return 1;
}
