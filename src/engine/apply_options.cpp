// Carrying out option changes on the engine thread at the start of a think.

#include <sys/resource.h>

#include "base/options.h"
#include "engine/apply_options.h"
#include "engine/book.h"
#include "engine/context.h"
#include "eval/bitbase.h"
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

void applyOptionChanges(EngineContext& ctx) {
    if (ctx.lowPriority) lowerPriority();
    if (takeOptionChange("Hash")) ttAllocateMegabytes(optionSpin("Hash"));
    if (takeHashClearRequest()) {
        ttClear();
        clearPawnHash();
    }
    if (takeOptionChange("BookName")) {
        char name[256];
        optionString("BookName", name, sizeof name);
        book_open(name);
    }
    if (takeOptionChange("Use Scorpio bitbases") || takeOptionChange("egbb_dir")) loadBitbases();
}
