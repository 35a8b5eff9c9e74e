// Carrying out option changes on the engine thread at the start of a think.

#include <sys/resource.h>

#include "base/options.h"
#include "engine/apply_options.h"
#include "engine/book.h"
#include "engine/context.h"
#include "eval/bitbase.h"
#include "eval/evalcache.h"
#include "eval/pawns.h"
#include "search/tt.h"

namespace {

// The -p switch asks for a lower process priority; lowering it once is enough.
void lowerPriority() {
    static bool lowered = false;
    if (lowered) return;
    lowered = true;
    setpriority(PRIO_PROCESS, 0, 10);
}

}  // namespace

CastlingRules castlingRules() {
    return optionCheck("UCI_Chess960") ? CastlingRules::kChess960 : CastlingRules::kStandard;
}

BitbaseSettings bitbaseSettings() {
    BitbaseSettings settings{};
    settings.enabled = optionCheck("Use Scorpio bitbases");
    optionString("egbb_dir", settings.folder, sizeof settings.folder);
    return settings;
}

void reloadBitbases(EngineContext& ctx) {
    evalCacheClear(ctx.worker.eval.cache);
    clearHelperEvalCaches(ctx.pool);
    loadBitbases(bitbaseSettings());
}

void applyHashChange() {
    if (takeOptionChange("Hash")) ttAllocateMegabytes(optionSpin("Hash"));
}

void applyOptionChanges(EngineContext& ctx) {
    if (ctx.lowPriority) lowerPriority();
    applyHashChange();
    if (takeHashClearRequest()) {
        ttClear();
        clearPawnHash(ctx.worker.eval.pawnHash);
        clearHelperPawnHashes(ctx.pool);
    }
    if (takeOptionChange("Threads")) setSearchThreads(ctx.pool, ctx.worker, optionSpin("Threads"));
    if (takeOptionChange("BookName")) {
        char name[256];
        optionString("BookName", name, sizeof name);
        book_open(name);
    }
    bool tablesSwitched = takeOptionChange("Use Scorpio bitbases");
    bool folderChanged = takeOptionChange("egbb_dir");  // taken whether or not the switch changed too
    if (tablesSwitched || folderChanged) reloadBitbases(ctx);
    ctx.settings.showCurrLine = optionCheck("UCI_ShowCurrLine");
    ctx.settings.moveOverhead = optionSpin("Move Overhead");
    ctx.settings.multiPv = optionSpin("MultiPV");
    ctx.settings.strength = StrengthSettings{optionCheck("UCI_LimitStrength"), optionSpin("UCI_Elo")};
}
