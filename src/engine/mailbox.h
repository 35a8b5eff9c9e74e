#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct EngineContext;

// One side of the single-slot mailbox: the flag carries the state, the
// condition variable only wakes a waiter. The flag is read and written with
// the mutex held.
struct MailboxEvent {
    std::condition_variable condition;
    std::mutex mutex;
    bool flag = false;
};

// Engine command handler: context, whole command text, tokens, token count and
// whether a search is running. Returns 0 when done (the slot has been
// released), non-zero to have the command repeated after the search stopped.
using EngineHandler = int (*)(EngineContext& ctx, const char* text, char** tokens, int count, bool fthinking);

// One row of an engine command table; a table ends with a row whose name is null.
struct CommandEntry {
    const char* name;
    int minTokens;
    int maxTokens;
    EngineHandler handler;
};

constexpr int kCommandTextSize = 1024;
constexpr int kCommandTokens = 256;

// The one slot between the front end and the engine thread. The text, and
// the move list of a "moves" command (any number of moves, blank-separated),
// are written only by the thread that has just claimed the slot (cleared
// slotFree) and stay stable until a handler releases it.
struct CommandMailbox {
    MailboxEvent commandReady;
    MailboxEvent slotFree;
    char text[kCommandTextSize] = {};
    std::string moves;
};

void setEvent(MailboxEvent& event);

// Resets the mailbox to a free slot and names the table commands are dispatched through.
void mailboxInit(const CommandEntry* table);

// Main thread: posts one internal command, blocking while the slot is taken.
void sendCommand(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Main thread: posts "moves" with a whole move list (blank-separated, of
// any length) as one command.
void sendMoves(const char* moves);

// Engine thread, in the handler of "moves": the list posted with it, valid
// until the slot is released.
const std::string& postedMoves();

// Handlers call this once they no longer need the command text.
void releaseSlot();

// Engine thread: waits for a command and dispatches it outside any search.
void receiveCommand(EngineContext& ctx);

// Engine thread, inside a search: dispatches a waiting command, never waits.
void pollCommand(EngineContext& ctx);

// Engine thread, while a finished search holds its answer: waits for one
// command and dispatches it as inside the search.
void waitCommand(EngineContext& ctx);

// The same for at most `milliseconds`; returns without dispatching when none came.
void waitCommandFor(EngineContext& ctx, int32_t milliseconds);

// Main thread, at the end of the GUI's input: has the engine answer the
// search in progress and waits until it has.
void endOfInput();

// The engine thread's body: receives commands for ever.
[[noreturn]] void engineThreadMain(EngineContext* ctx);
