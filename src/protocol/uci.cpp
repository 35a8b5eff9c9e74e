// Front-end handlers of the UCI protocol.

#include <cstdio>
#include <cstring>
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

void sendStartPosition() {
    sendCommand("setboard %s", kStartFen);
    guiLink.sideToMove = 1;
}

void sendLimitsAndThink(int movesToGo, long increment, int depth, int nodes) {
    sendCommand("level %d %d %ld", movesToGo, static_cast<int>(frontEnd.myTime), increment);
    sendCommand("sd %d", depth);
    sendCommand("sn %d", nodes);
    frontEnd.mode = 1;
    sendCommand("think %ld %ld", static_cast<long>(frontEnd.myTime), static_cast<long>(frontEnd.oppTime));
}

}  // namespace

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

QUILLON_FE_HANDLER(feSetoption) {
    if (!is(tokens[1], "name")) return 1;
    if (is(tokens[2], "clear") && is(tokens[3], "hash")) {
        guiSend("# clearing hash");
        requestHashClear();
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
    const char* value = index + 1 < count ? tokens[index + 1] : "";
    applyOption(name, value);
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
        if (count < 8) {
            guiSend("Error (%s): %s", "not enought data after 'fen'", "position");
            return 1;
        }
        sendCommand("setboard %s %s %s %s %s %s", tokens[2], tokens[3], tokens[4], tokens[5], tokens[6], tokens[7]);
        guiLink.sideToMove = tokens[3][0] == 'w' ? 1 : 0;
        movesAt = 8;
    }
    if (movesAt < count && is(tokens[movesAt], "moves")) {
        for (int i = movesAt + 1; i < count; ++i) {
            sendCommand("move %s", tokens[i]);
            guiLink.sideToMove ^= 1;  // atomic: the engine thread flips it too
        }
    }
    return 1;
}

QUILLON_FE_HANDLER(feGo) {
    bool uci = guiLink.protocol == kUci;
    frontEnd.force = uci;
    long increment = uci ? 0 : frontEnd.increment;
    if (count == 1) {
        sendLimitsAndThink(0, increment, 0, 0);
        return 1;
    }
    long depth = 0, nodes = 0, movesToGo = 0;
    bool ponder = false;
    bool white = guiLink.sideToMove == 1;
    for (int i = 1; i < count; ++i) {
        const char* key = tokens[i];
        bool hasValue = i + 1 < count;
        const char* value = hasValue ? tokens[i + 1] : "0";
        if (is(key, "infinite")) {
            frontEnd.mode = 0;
            sendCommand("analyze");
            return 1;
        }
        if (is(key, "ponder")) {
            ponder = true;
            continue;
        }
        if (is(key, "wtime")) {
            (white ? frontEnd.myTime : frontEnd.oppTime) = clampToInt32(readNumber(value));
        } else if (is(key, "btime")) {
            (white ? frontEnd.oppTime : frontEnd.myTime) = clampToInt32(readNumber(value));
        } else if (is(key, "winc")) {
            if (white) increment = readNumber(value);
        } else if (is(key, "binc")) {
            if (!white) increment = readNumber(value);
        } else if (is(key, "depth")) {
            depth = readNumber(value);
        } else if (is(key, "nodes")) {
            nodes = readNumber(value);
        } else if (is(key, "movestogo")) {
            movesToGo = readNumber(value);
        } else {
            guiSend("Error (%s): %s", "'go' parameter not recognized", key);
            return 1;
        }
        if (hasValue) ++i;
    }
    if (depth != 0 || nodes != 0) {
        frontEnd.myTime = 999000;
        increment = 999000;
    }
    if (ponder) {
        sendCommand("level %d %d %ld", static_cast<int>(movesToGo), static_cast<int>(frontEnd.myTime), increment);
        sendCommand("sd %d", static_cast<int>(depth));
        sendCommand("sn %d", static_cast<int>(nodes));
        frontEnd.mode = 0;
        sendCommand("analyze");
        return 1;
    }
    sendLimitsAndThink(static_cast<int>(movesToGo), increment, static_cast<int>(depth), static_cast<int>(nodes));
    return 1;
}

QUILLON_FE_HANDLER(fePonderhit) {
    sendCommand("think %ld %ld XXXX", static_cast<long>(frontEnd.myTime), static_cast<long>(frontEnd.oppTime));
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
