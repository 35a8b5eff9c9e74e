/*
 * Hands text commands from the front end to the engine thread through one slot guarded by two
 * events. A sender claims slotFree, writes the text and sets commandReady; the engine thread takes
 * commandReady, looks the first word up in the table and runs its handler, which releases the
 * slot. The same dispatch serves an idle engine and a running search, told apart by fthinking.
 * mailboxInit has to come first, since it supplies the table and frees the slot.
 */
#include "engine/mailbox.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "base/text.h"
#include "engine/context.h"

namespace {

CommandMailbox mailbox;
MailboxEvent inputAnswered;  // set once the engine is idle after the end of input
const CommandEntry* commandTable = nullptr;

void waitAndClear(MailboxEvent& event) {
    std::unique_lock<std::mutex> lock(event.mutex);
    // The predicate is tested before sleeping, so an event set before the wait began is not lost.
    event.condition.wait(lock, [&] { return event.flag; });
    event.flag = false;
}

// Waits at most `milliseconds` for the event; true (and cleared) when it came.
bool waitAndClearFor(MailboxEvent& event, int32_t milliseconds) {
    std::unique_lock<std::mutex> lock(event.mutex);
    if (!event.condition.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return event.flag; })) return false;
    event.flag = false;
    return true;
}

bool takeIfSet(MailboxEvent& event) {
    std::lock_guard<std::mutex> guard(event.mutex);
    if (!event.flag) return false;
    event.flag = false;
    return true;
}

const CommandEntry* findCommand(const char* name) {
    for (const CommandEntry* row = commandTable; row->name; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

// Reports a command the table cannot run; the slot is released so that the
// front end is not blocked for ever by a faulty command.
void rejectCommand(const char* kind, const char* text) {
    guiSend("Error (%s): %s", kind, text);
    releaseSlot();
}

void dispatch(EngineContext& ctx, bool fthinking) {
    char whole[kCommandTextSize];
    char split[kCommandTextSize];
    // Handlers work on private copies because some release the slot first and read their tokens
    // afterwards, when the next command may already be overwriting the mailbox.
    std::memcpy(whole, mailbox.text, kCommandTextSize);
    std::memcpy(split, mailbox.text, kCommandTextSize);

    char* tokens[kCommandTokens];
    int count = splitTokens(split, tokens, kCommandTokens);
    if (count == 0) {
        releaseSlot();
        return;
    }
    const CommandEntry* row = findCommand(tokens[0]);
    if (!row) return rejectCommand("internal error #3", whole);
    if (count < row->minTokens) return rejectCommand("internal error #1", whole);
    if (count > row->maxTokens) return rejectCommand("internal error #2", whole);

    if (row->handler(ctx, whole, tokens, count, fthinking) != 0) {
        // The handler has kept the slot, so the text is still in place: raising commandReady again
        // delivers the same command once more, after the stop request has ended the search.
        ctx.stop.stopRequest = true;
        setEvent(mailbox.commandReady);
    }
}

}  // namespace

void setEvent(MailboxEvent& event) {
    std::lock_guard<std::mutex> guard(event.mutex);
    event.flag = true;
    event.condition.notify_one();
}

void mailboxInit(const CommandEntry* table) {
    commandTable = table;
    {
        std::lock_guard<std::mutex> guard(mailbox.commandReady.mutex);
        mailbox.commandReady.flag = false;
    }
    setEvent(mailbox.slotFree);
}

void sendCommand(const char* format, ...) {
    waitAndClear(mailbox.slotFree);

    char text[2048];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) text[0] = '\0';
    // Only the first line is sent; a newline would otherwise end up inside the last token.
    text[std::strcspn(text, "\n")] = '\0';

    copyText(mailbox.text, kCommandTextSize, text);
    setEvent(mailbox.commandReady);
}

void sendMoves(const char* moves) {
    waitAndClear(mailbox.slotFree);
    // Written before commandReady is set, so the engine thread finds the list complete when it
    // wakes.
    mailbox.moves.assign(moves);
    copyText(mailbox.text, kCommandTextSize, "moves");
    setEvent(mailbox.commandReady);
}

const std::string& postedMoves() { return mailbox.moves; }

void releaseSlot() { setEvent(mailbox.slotFree); }

void receiveCommand(EngineContext& ctx) {
    waitAndClear(mailbox.commandReady);
    dispatch(ctx, false);
}

void pollCommand(EngineContext& ctx) {
    if (takeIfSet(mailbox.commandReady)) dispatch(ctx, true);
}

void waitCommand(EngineContext& ctx) {
    waitAndClear(mailbox.commandReady);
    dispatch(ctx, true);
}

void waitCommandFor(EngineContext& ctx, int32_t milliseconds) {
    if (waitAndClearFor(mailbox.commandReady, milliseconds)) dispatch(ctx, true);
}

void endOfInput() {
    sendCommand("eof");
    waitAndClear(inputAnswered);
}

void engineThreadMain(EngineContext* ctx) {
    for (;;) {
        receiveCommand(*ctx);
        // Tested after every command, because a search may have taken "eof" itself while polling;
        // the front end is then woken only when that search's handler has returned.
        if (ctx->inputEnded) setEvent(inputAnswered);
    }
}
