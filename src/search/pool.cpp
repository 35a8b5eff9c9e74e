#include "search/pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/output.h"
#include "eval/evalcache.h"
#include "eval/pawns.h"
#include "search/search.h"
#include "search/think.h"
#include "search/tuning.h"

namespace {

// Stack of a helper thread: the search recurses as deep on it as on the engine thread's.
constexpr size_t kHelperStackBytes = size_t(8) << 20;
// Pawn hash of a helper, the size start-up gives the main worker by default.
constexpr int64_t kHelperPawnHashBytes = 1000000;
// Nodes between two publications of a helper's node count.
constexpr uint64_t kPublishInterval = 4096;

SearchWorker* buildHelper(SearchControl& control, int index) {
    auto* helper = new (std::nothrow) SearchWorker{};  // zero-filled, the game record's lists built
    if (!helper) return nullptr;
    bool cache = allocateEvalCache(helper->eval.cache);
    if (!cache || !allocatePawnHash(helper->eval.pawnHash, kHelperPawnHashBytes)) {
        std::free(helper->eval.cache.entries);
        std::free(helper->eval.pawnHash.entries);
        delete helper;
        return nullptr;
    }
    helper->control = &control;
    helper->helperIndex = index;
    return helper;
}

// The helper's position becomes the main worker's, move lists rebased on its own stack.
void copyRoot(Position& to, const Position& from) {
    to = from;
    for (int i = 0; i < kMaxPly; i++)
        if (from.ply[i].listStart) to.ply[i].listStart = to.moveStack + (from.ply[i].listStart - from.moveStack);
}

void prepareHelper(SearchWorker& helper, const SearchWorker& main) {
    copyRoot(helper.pos, main.pos);
    resetSearchTables(helper);
    helper.rootMoves.count = 0;
    helper.rootMoveCount = 0;
    std::memcpy(helper.prevPV, main.prevPV, sizeof helper.prevPV);
    helper.nodeCount = 0;
    helper.nextPoll = kPublishInterval;
    helper.pos.ply[0].evalValid = 0;
    helper.tbhits = 0;
    helper.eval.bitbaseHits = 0;
    helper.iterDepth = 1;
}

// The next iteration of a helper that completed `depth`: one deeper, and
// never behind the main worker; every second helper keeps one ply ahead of it.
int nextHelperDepth(const SearchWorker& helper, int depth) {
    int mainDepth = helper.control->pool->mainDepth.load(std::memory_order_relaxed);
    int ahead = mainDepth + (helper.helperIndex & 1);
    return ahead > depth + 1 ? ahead : depth + 1;
}

void helperIterations(SearchWorker& helper) {
    PlyRecord* root = helper.pos.ply;
    for (int depth = 1; depth <= kMaxIterations; depth = nextHelperDepth(helper, depth)) {
        helper.selDepth = 0;
        helper.iterDepth = depth;
        root->depth = depth - 1;
        rootSearch(helper, root, -kInfinity, kInfinity);
        if (searchStopped(helper)) break;
        savePV(helper);
    }
    helper.control->pool->helperNodes[helper.helperIndex - 1].store(helper.nodeCount, std::memory_order_relaxed);
}

void* helperThread(void* helper) {
    helperIterations(*static_cast<SearchWorker*>(helper));
    return nullptr;
}

}  // namespace

bool setSearchThreads(WorkerPool& pool, SearchControl& control, int threads) {
    int wanted = threads < 1 ? 0 : threads > kMaxThreads ? kMaxHelpers : threads - 1;
    while (pool.built < wanted) {
        SearchWorker* helper = buildHelper(control, pool.built + 1);
        if (!helper) break;
        pool.helpers[pool.built++] = helper;
    }
    pool.helperCount = pool.built < wanted ? pool.built : wanted;
    if (pool.helperCount < wanted) guiDebug("not enough memory for %d search threads", threads);
    return pool.helperCount == wanted;
}

void startHelpers(SearchWorker& main) {
    WorkerPool* pool = main.control->pool;
    if (!pool) return;
    pool->started = 0;
    pool->mainDepth.store(1, std::memory_order_relaxed);
    main.control->helpersStop = false;
    if (pool->helperCount == 0) return;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kHelperStackBytes);
    for (int i = 0; i < pool->helperCount; i++) {
        prepareHelper(*pool->helpers[i], main);
        pool->helperNodes[i].store(0, std::memory_order_relaxed);
        if (pthread_create(&pool->threads[i], &attributes, helperThread, pool->helpers[i]) != 0) {
            guiDebug("cannot start search thread %d", i + 2);
            break;
        }
        pool->started = i + 1;
    }
    pthread_attr_destroy(&attributes);
}

void stopHelpers(SearchWorker& main) {
    WorkerPool* pool = main.control->pool;
    if (!pool || pool->started == 0) return;
    main.control->helpersStop = true;
    for (int i = 0; i < pool->started; i++) pthread_join(pool->threads[i], nullptr);
    main.control->helpersStop = false;
}

void noteMainDepth(SearchWorker& main, int depth) {
    if (main.control->pool) main.control->pool->mainDepth.store(depth, std::memory_order_relaxed);
}

uint64_t searchNodes(const SearchWorker& main) {
    uint64_t nodes = main.nodeCount;
    const WorkerPool* pool = main.control->pool;
    if (!pool) return nodes;
    for (int i = 0; i < pool->started; i++) nodes += pool->helperNodes[i].load(std::memory_order_relaxed);
    return nodes;
}

bool helperCheckpoint(SearchWorker& helper) {
    helper.nextPoll = helper.nodeCount + kPublishInterval;
    helper.control->pool->helperNodes[helper.helperIndex - 1].store(helper.nodeCount, std::memory_order_relaxed);
    return searchStopped(helper);
}

void clearHelperPawnHashes(WorkerPool& pool) {
    for (int i = 0; i < pool.built; i++) clearPawnHash(pool.helpers[i]->eval.pawnHash);
}

void clearHelperEvalCaches(WorkerPool& pool) {
    for (int i = 0; i < pool.built; i++) evalCacheClear(pool.helpers[i]->eval.cache);
}
