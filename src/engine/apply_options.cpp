// Carrying out option changes on the engine thread at the start of a think.

#include <sys/resource.h>

#include "base/gui_link.h"
#include "base/options.h"
#include "engine/apply_options.h"
#include "engine/book.h"
#include "engine/context.h"
#include "eval/bitbase.h"
#include "eval/evalcache.h"
#include "eval/pawns.h"
#include "eval/syzygy.h"
#include "search/tt.h"

namespace {

constexpr int kLowPriorityNice = 10;  // the nice value -p asks for

// The -p switch asks for a lower process priority; lowering it once is enough.
void lowerPriority(Priority& priority) {
    if (priority != Priority::kToLower) return;
    priority = Priority::kLowered;
    setpriority(PRIO_PROCESS, 0, kLowPriorityNice);
}

void allocateHash(EngineContext&) { ttAllocateMegabytes(optionSpin(Option::kHash)); }

void resizePool(EngineContext& ctx) { setSearchThreads(ctx.pool, ctx.worker, optionSpin(Option::kThreads)); }

void loadSyzygyPath(EngineContext&) {
    char paths[kOptionTextSize];
    optionString(Option::kSyzygyPath, paths, sizeof paths);
    loadSyzygy(paths);
}

void openBook(EngineContext& ctx) {
    char name[kOptionTextSize];
    optionString(Option::kBookName, name, sizeof name);
    book_open(ctx.book, name);
}

// What the engine thread does for an effect of a change, in the order of the rows.
struct EffectRow {
    OptionEffect effect;
    void (*apply)(EngineContext& ctx);
};

constexpr EffectRow kEngineEffects[] = {
    {OptionEffect::kHashSize, allocateHash},
    {OptionEffect::kSearchThreads, resizePool},
    {OptionEffect::kBookFile, openBook},
    {OptionEffect::kBitbases, reloadBitbases},
    {OptionEffect::kSyzygyTables, loadSyzygyPath},
};

void clearHashTables(EngineContext& ctx) {
    ttClear();
    clearPawnHash(ctx.worker.eval.pawnHash);
    clearHelperPawnHashes(ctx.pool);
}

// What the GUI's protocol asks of the search: UCI's info lines, and a level
// that holds in an analysis too (UCI's go infinite and go ponder are one kind
// of search), or xboard's thinking lines and a level for play alone.
void applyProtocolForms(SearchSettings& settings) {
    const bool uci = guiLink.protocol == kUci;
    settings.form = uci ? ReportForm::kUciInfo : ReportForm::kThinkingLines;
    settings.strength.inAnalysis = uci;
}

}  // namespace

CastlingRules castlingRules() {
    return optionCheck(Option::kChess960) ? CastlingRules::kChess960 : CastlingRules::kStandard;
}

BitbaseSettings bitbaseSettings() {
    BitbaseSettings settings{};
    settings.enabled = optionCheck(Option::kUseBitbases);
    optionString(Option::kEgbbDir, settings.folder, sizeof settings.folder);
    return settings;
}

void reloadBitbases(EngineContext& ctx) {
    evalCacheClear(ctx.worker.eval.cache);
    clearHelperEvalCaches(ctx.pool);
    loadBitbases(bitbaseSettings());
}

void applyChangeNow(EngineContext& ctx, Option option) {
    if (!takeOptionChange(option)) return;
    for (const EffectRow& row : kEngineEffects)
        if (row.effect == optionEffect(option)) row.apply(ctx);
}

void applyOptionChanges(EngineContext& ctx) {
    lowerPriority(ctx.priority);
    const EffectSet changed = takeChangedEffects();
    for (const EffectRow& row : kEngineEffects)
        if (changed.has(row.effect)) row.apply(ctx);
    if (takeHashClearRequest()) clearHashTables(ctx);
    ctx.settings.showCurrLine = optionCheck(Option::kShowCurrLine);
    ctx.settings.moveOverhead = optionSpin(Option::kMoveOverhead);
    ctx.settings.multiPv = optionSpin(Option::kMultiPv);
    ctx.settings.strength.limited = optionCheck(Option::kLimitStrength);
    ctx.settings.strength.elo = optionSpin(Option::kElo);
    ctx.settings.syzygy = SyzygySettings{optionSpin(Option::kSyzygyProbeDepth), optionCheck(Option::kSyzygy50MoveRule),
                                         optionSpin(Option::kSyzygyProbeLimit)};
    applyProtocolForms(ctx.settings);
}
