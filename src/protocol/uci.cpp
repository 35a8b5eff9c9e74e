// Front-end handlers of the UCI protocol.

#include <cstdio>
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

bool is(const char* token, const char* keyword) { return strcasecmp(token, keyword) == 0; }

void sendStartPosition() { sendCommand("setboard %s", kStartFen); }

// One value of a go command and whether the command gave it.
struct GoValue {
    bool given;
    long value;
};

// The parameters of a go command; the searchmoves list is the token range [movesFrom, movesTo).
struct GoRequest {
    GoValue wtime, btime, winc, binc, movestogo, depth, nodes, mate, movetime;
    bool infinite, ponder;
    int movesFrom, movesTo;
};

struct GoKeyword {
    const char* name;
    GoValue GoRequest::*value;  // null for the keywords without a value
};

const GoKeyword kGoKeywords[] = {
    {"wtime", &GoRequest::wtime}, {"btime", &GoRequest::btime}, {"winc", &GoRequest::winc},
    {"binc", &GoRequest::binc},   {"movestogo", &GoRequest::movestogo}, {"depth", &GoRequest::depth},
    {"nodes", &GoRequest::nodes}, {"mate", &GoRequest::mate}, {"movetime", &GoRequest::movetime},
    {"infinite", nullptr},        {"ponder", nullptr},        {"searchmoves", nullptr},
};

constexpr int kSearchMovesPerCommand = 100;  // root moves per internal searchmoves command
constexpr size_t kLongestMove = 5;           // "e7e8q"

constexpr int kLeastFenFields = 4;  // placement, side, castling, en passant; the move counters may be left out
constexpr int kMostFenFields = 6;

// The fields of "position fen ...": up to "moves", at most six.
int fenFieldCount(char** tokens, int count) {
    int fields = 0;
    while (fields < kMostFenFields && 2 + fields < count && !is(tokens[2 + fields], "moves")) ++fields;
    return fields;
}

const GoKeyword* goKeyword(const char* token) {
    for (const GoKeyword& keyword : kGoKeywords)
        if (is(token, keyword.name)) return &keyword;
    return nullptr;
}

// Reads the parameters; a token that is none is reported and skipped, and
// the search starts all the same. The searchmoves list runs to the next
// keyword or the end of the line.
GoRequest readGo(char** tokens, int count) {
    GoRequest request{};
    for (int i = 1; i < count; ++i) {
        const GoKeyword* keyword = goKeyword(tokens[i]);
        if (!keyword) {
            guiSend("Error (%s): %s", "'go' parameter not recognized", tokens[i]);
        } else if (keyword->value) {
            GoValue& value = request.*(keyword->value);
            value.given = true;
            value.value = i + 1 < count ? readNumber(tokens[++i]) : 0;
        } else if (is(tokens[i], "infinite")) {
            request.infinite = true;
        } else if (is(tokens[i], "ponder")) {
            request.ponder = true;
        } else {
            request.movesFrom = i + 1;
            while (i + 1 < count && !goKeyword(tokens[i + 1])) ++i;
            request.movesTo = i + 1;
        }
    }
    return request;
}

// The searchmoves list in commands of a bounded length; tokens too long for a move are left out.
void sendSearchMoves(char** tokens, int from, int to) {
    char text[kSearchMovesPerCommand * (kLongestMove + 1) + 1];
    size_t length = 0;
    int moves = 0;
    for (int i = from; i < to; ++i) {
        if (std::strlen(tokens[i]) > kLongestMove) continue;
        length += static_cast<size_t>(std::snprintf(text + length, sizeof text - length, " %s", tokens[i]));
        if (++moves == kSearchMovesPerCommand) {
            sendCommand("searchmoves%s", text);
            length = 0;
            moves = 0;
        }
    }
    if (moves > 0) sendCommand("searchmoves%s", text);
}

// A clock of a go command, or "-" when the GUI gave none.
std::string clockText(const GoValue& value) {
    return value.given ? std::to_string(clampToInt32(value.value)) : std::string("-");
}

// Whether the go is bounded by depth, nodes or mate rather than by the clock.
bool boundedSearch(const GoRequest& request) {
    return request.depth.value != 0 || request.nodes.value != 0 || request.mate.value != 0;
}

// The limits of one go: time control, depth, nodes, mate, root moves. The
// clocks go to the engine by colour, which the engine's position matches
// with the side to move; a go bounded by depth, nodes or mate is untimed.
void sendLimits(const GoRequest& request, char** tokens) {
    if (boundedSearch(request)) {
        sendCommand("untimed");
    } else {
        sendCommand("clocks %d %s %s %s %s", static_cast<int>(request.movestogo.value), clockText(request.wtime).c_str(),
                    clockText(request.btime).c_str(), clockText(request.winc).c_str(), clockText(request.binc).c_str());
    }
    if (request.movetime.given) sendCommand("movetime %d", clampToInt32(request.movetime.value));
    sendCommand("sd %d", static_cast<int>(request.depth.value));
    sendCommand("sn %d", static_cast<int>(request.nodes.value));
    sendCommand("mate %d", static_cast<int>(request.mate.value));
    sendCommand("searchmoves");
    sendSearchMoves(tokens, request.movesFrom, request.movesTo);
}

// The xboard go: the engine plays the side to move under the time control
// and depth limit in force.
void xboardGo() {
    frontEnd.force = false;
    frontEnd.mode = FrontEndMode::kThink;
    sendCommand("think");
}

}  // namespace

void clearHashTables() {
    guiDebug("clearing hash");
    requestHashClear();
}

QUILLON_FE_HANDLER(feUci) {
    guiLink.protocol = kUci;
    frontEnd.force = true;
    sendCommand("abort");
    sendCommand("uci");
    guiSend("id name %s", kEngineName);
    guiSend("id author Brannoc");
    printOptions();
    guiSend("uciok");
    return 1;
}

QUILLON_FE_HANDLER(feNothing) { return 1; }

// "debug on" lets the engine's debug text through as info strings, "debug off" holds it back.
QUILLON_FE_HANDLER(feDebug) {
    if (count == 2 && (is(tokens[1], "on") || is(tokens[1], "off")))
        guiLink.debugText = is(tokens[1], "on");
    else
        guiSend("Error (%s): %s", "debug takes on or off", line);
    return 1;
}

QUILLON_FE_HANDLER(feSetoption) {
    if (!is(tokens[1], "name")) return 1;
    if (is(tokens[2], "clear") && is(tokens[3], "hash")) {
        clearHashTables();
        return 1;
    }
    char name[512] = "";  // stays empty when "value" comes first
    size_t length = 0;
    int index = 2;
    for (; index < count && !is(tokens[index], "value"); ++index) {
        int written = std::snprintf(name + length, sizeof name - length, "%s%s", length ? " " : "", tokens[index]);
        length += static_cast<size_t>(written);
        if (length >= sizeof name) length = sizeof name - 1;
    }
    // The value is the rest of the line, blanks inside kept.
    const char* value = index + 1 < count ? restOfLine(line, tokens, index + 1) : "";
    if (applyOption(name, value) == OptionResult::kSet) postOptionChange(*findOption(name));
    return 1;
}

QUILLON_FE_HANDLER(feUcinewgame) {
    frontEnd.force = true;
    sendStartPosition();
    sendCommand("sd 0");
    return 1;
}

QUILLON_FE_HANDLER(fePosition) {
    frontEnd.force = true;
    if (count < 2) return 1;
    int movesAt = 1;
    if (is(tokens[1], "startpos")) {
        sendStartPosition();
        movesAt = 2;
    } else if (is(tokens[1], "fen")) {
        int fields = fenFieldCount(tokens, count);
        if (fields < kLeastFenFields) {
            guiSend("Error (%s): %s", "not enought data after 'fen'", "position");
            return 1;
        }
        sendSetboard(tokens + 2, fields);
        movesAt = 2 + fields;
    }
    if (movesAt + 1 < count && is(tokens[movesAt], "moves")) {
        std::string moves;
        for (int i = movesAt + 1; i < count; ++i) (moves += tokens[i]) += ' ';
        sendMoves(moves.c_str());
    }
    return 1;
}

// Every go that UCI sends ends in one bestmove: an infinite or pondering
// search after stop or ponderhit, any other when its limits end it.
QUILLON_FE_HANDLER(feGo) {
    bool uci = guiLink.protocol == kUci;
    if (!uci && count == 1) {
        xboardGo();
        return 1;
    }
    frontEnd.force = uci;
    GoRequest request = readGo(tokens, count);
    sendLimits(request, tokens);
    if (request.infinite || request.ponder) {
        frontEnd.mode = FrontEndMode::kAnalyze;
        sendCommand("analyze");
        return 1;
    }
    frontEnd.mode = FrontEndMode::kThink;
    sendCommand("think");
    return 1;
}

// Under UCI the search goes on under the clocks of its go; xboard has no ponderhit.
QUILLON_FE_HANDLER(fePonderhit) {
    if (guiLink.protocol == kUci)
        sendCommand("ponderhit");
    else
        sendCommand("think XXXX");
    return 1;
}

QUILLON_FE_HANDLER(feSn) {
    long nodes = readNumber(tokens[1]);
    sendCommand("sn %d", nodes < 0 ? 0 : static_cast<int>(nodes));
    return 1;
}

QUILLON_FE_HANDLER(feNps) {
    long nodes = readNumber(tokens[1]);
    sendCommand("nps %d", nodes < 0 ? 0 : static_cast<int>(nodes));
    return 1;
}
