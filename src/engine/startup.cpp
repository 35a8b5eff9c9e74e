#include "engine/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <sys/resource.h>

#include "base/clock.h"
#include "base/options.h"
#include "base/output.h"
#include "base/random.h"
#include "base/text.h"
#include "board/attacks.h"
#include "board/perft.h"
#include "board/position.h"
#include "engine/book.h"
#include "engine/commands.h"
#include "engine/context.h"
#include "engine/mailbox.h"
#include "engine/validate.h"
#include "eval/endgame.h"
#include "eval/evalcache.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "engine/think.h"
#include "engine/time_control.h"
#include "engine/apply_options.h"

namespace {

const char* const kUsage[] = {
    "Usage: %s [flags]",
    "  -?        | Usage",
    "  -b<B>     | {0 | 1} disable or enable the use of an opening book",
    "  -bf<F>    | name of the opening book to use",
    "  -bs<D>    | folder of the endgame bitbases",
    "  -hp<N>    | size of the pawn hash table in bytes",
    "  -ht<N>    | size of the transposition table in megabytes (8 to 1024)",
    "  -p        | Tell the engine to reduce its system priority.",
    "  -r<B>     | {0 | 1} disable or enable the auto resign feature",
    "  -t<F> <N> | Profile a position for N seconds, F is the FEN string",
};

void printUsage(const char* program) {
    for (const char* line : kUsage) guiDebug(line, program);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSwitch(const char* arg) { return arg[0] == '-' || arg[0] == '/'; }

// Cursor over the arguments: an option's value is the rest of its own
// argument or, when that is empty, the next argument.
struct ArgCursor {
    int argc;
    char** argv;
    int index;

    const char* value(const char* attached) {
        if (*attached) return attached;
        if (index + 1 >= argc) return nullptr;
        return argv[++index];
    }
};

bool readNumberValue(ArgCursor& args, const char* attached, long* out) {
    const char* text = args.value(attached);
    if (!text || !isDigit(text[0])) return false;
    *out = std::strtol(text, nullptr, 10);
    return true;
}

// A name given to the switch: refused when it starts like a switch (given
// apart), or when it would be cut short.
bool readNameValue(ArgCursor& args, const char* attached, char* out, size_t size) {
    bool separate = !*attached;
    const char* text = args.value(attached);
    if (!text || (separate && isSwitch(text))) return false;
    if (std::strlen(text) >= size) return false;
    std::snprintf(out, size, "%s", text);
    return true;
}

// A file or folder name for a string option: refused as well when the
// option could not hold it.
bool readOptionName(ArgCursor& args, const char* attached, char* out, size_t size) {
    return readNameValue(args, attached, out, size) && fitsStringOption(out);
}

bool readProfile(ArgCursor& args, const char* attached, StartupSettings& settings) {
    if (!readNameValue(args, attached, settings.profileFen, sizeof settings.profileFen)) return false;
    long seconds = 0;
    if (!readNumberValue(args, "", &seconds)) return false;
    settings.profileTime = seconds > INT32_MAX / 1000 ? INT32_MAX : seconds * 1000;
    return true;
}

bool parseArgument(ArgCursor& args, StartupSettings& settings) {
    const char* arg = args.argv[args.index];
    if (!isSwitch(arg)) return false;
    const char* option = arg + 1;
    if (std::strncmp(option, "bf", 2) == 0)
        return readOptionName(args, option + 2, settings.bookFile, sizeof settings.bookFile);
    if (std::strncmp(option, "bs", 2) == 0)
        return readOptionName(args, option + 2, settings.egbbDir, sizeof settings.egbbDir);
    if (std::strncmp(option, "dc", 2) == 0 || std::strncmp(option, "df", 2) == 0) return true;
    if (std::strncmp(option, "hp", 2) == 0) return readNumberValue(args, option + 2, &settings.maxPawnHash);
    if (std::strncmp(option, "ht", 2) == 0) return readNumberValue(args, option + 2, &settings.maxHash);
    switch (option[0]) {
        case 'b': return readNumberValue(args, option + 1, &settings.useBook);
        case 'p': settings.lowPriority = true; return true;
        case 'r': return readNumberValue(args, option + 1, &settings.resign);
        case 't': return readProfile(args, option + 1, settings);
        default: return false;
    }
}

[[noreturn]] void runProfile(EngineContext& ctx, const StartupSettings& settings) {
    ctx.drawOffered = false;
    if (!setValidatedBoard(ctx, settings.profileFen)) {
        guiDebug("Can't initialize profile FEN.");
        std::exit(1);
    }
    setFixedMoveTime(ctx.timeControl, static_cast<int32_t>(settings.profileTime));
    ctx.settings.showThinking = false;
    ctx.ponderEnabled = false;
    guiDebug("Profile for %ld sec", settings.profileTime / 1000);
    thinkDriver(ctx, SearchKind::kPlay);
    std::exit(1);
}

void* engineThreadEntry(void* ctx) { engineThreadMain(static_cast<EngineContext*>(ctx)); }

void pollEngine(void* ctx) { pollCommand(*static_cast<EngineContext*>(ctx)); }

// A zero-filled context connected to its worker; null (after a debug line)
// when the memory cannot be had.
EngineContext* newEngineContext() {
    auto* ctx = new (std::nothrow) EngineContext{};  // zero-filled, the game record's lists built
    if (!ctx) {
        guiNote("not enough memory for the engine");
        return nullptr;
    }
    connectEngine(*ctx);
    return ctx;
}

// The start-up tables every worker shares, in the order they depend on each
// other: attacks before keys, the evaluation tables before the pawn masks.
void buildSharedTables() {
    initAttackTables();
    initHashKeys();
    initEvalTables();
    initPawnMasks();
}

// The tables a worker owns: its evaluation cache and its pawn hash.
bool buildWorkerTables(SearchWorker& worker, int64_t pawnHashBytes) {
    bool ready = allocateEvalCache(worker.eval.cache);
    return allocatePawnHash(worker.eval.pawnHash, pawnHashBytes) && ready;
}

// A new context with the shared start-up tables and its worker's own; null
// when memory is short. The endgame tables follow, once the options that
// choose them are set.
EngineContext* buildContextTables(int64_t pawnHashBytes) {
    EngineContext* ctx = newEngineContext();
    if (!ctx) return nullptr;
    buildSharedTables();
    return buildWorkerTables(ctx->worker, pawnHashBytes) ? ctx : nullptr;
}

}  // namespace

void connectEngine(EngineContext& ctx) {
    ctx.worker.limits = &ctx.limits;
    ctx.worker.stop = &ctx.stop;
    ctx.worker.pool = &ctx.pool;
    ctx.worker.main = &ctx.main;
    ctx.main.settings = &ctx.settings;
    ctx.main.hooks = SearchHooks{pollEngine, &ctx};
    ctx.main.strength.random = randomSeed();
}

bool parseCommandLine(int argc, char** argv, StartupSettings& settings) {
    copyText(settings.bookFile, sizeof settings.bookFile, kDefaultBookFile);
    ArgCursor args{argc, argv, 1};
    for (; args.index < argc; ++args.index)
        if (!parseArgument(args, settings)) return false;
    return true;
}

EngineContext* buildEngine(int64_t pawnHashBytes) {
    EngineContext* ctx = buildContextTables(pawnHashBytes);
    if (ctx) initEG(bitbaseSettings());
    return ctx;
}

EngineContext* startupConfigure(int argc, char** argv) {
    buildOptions();
    StartupSettings settings;
    if (!parseCommandLine(argc, argv, settings)) {
        printUsage(argv[0]);
        return nullptr;
    }
    guiDebug("UseBook: %s", settings.useBook ? "Yes" : "No");
    // A size out of the Hash range keeps the default, marked changed all the same.
    const bool hashFits = fitsSpinRange(Option::kHash, settings.maxHash);
    setOptionSpin(Option::kHash, hashFits ? static_cast<int32_t>(settings.maxHash) : optionSpin(Option::kHash));
    EngineContext* ctx = buildContextTables(settings.maxPawnHash);
    if (!ctx) return nullptr;
    ctx->priority = settings.lowPriority ? Priority::kToLower : Priority::kNormal;
    ctx->resign = settings.resign != 0;
    bookInit(ctx->book);
    setOptionCheck(Option::kOwnBook, settings.useBook != 0);
    setOptionString(Option::kBookName, settings.bookFile);
    setOptionString(Option::kEgbbDir, settings.egbbDir);
    if (settings.useBook) {
        takeOptionChange(Option::kBookName);  // opened now, and not once more at the first think
        book_open(ctx->book, settings.bookFile);
    }
    startClock();
    initEG(bitbaseSettings());
    setBoard(ctx->worker.pos, kStartFen);
    ctx->settings.showThinking = ctx->ponderEnabled = false;
    ctx->limits.nodeLimit = 0;
    ctx->limits.depthLimit = 0;
    setFixedMoveTime(ctx->timeControl, kStartMoveTime);
    if (settings.profileFen[0]) runProfile(*ctx, settings);
    perftSuite(ctx->worker.pos, &ctx->worker.pos.ply[0]);
    setBoard(ctx->worker.pos, kStartFen);
    return ctx;
}

bool engineStart(int argc, char** argv) {
    mailboxInit(engineCommands);
    EngineContext* ctx = startupConfigure(argc, argv);
    if (!ctx) return false;

    // The engine thread runs the main worker's search: it gets a search's stack.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kSearchStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, engineThreadEntry, ctx);
    pthread_attr_destroy(&attributes);
    if (failed) {
        guiNote("cannot start the engine thread");
        return false;
    }
    return true;
}
