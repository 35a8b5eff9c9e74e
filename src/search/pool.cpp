#include "search/pool.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/output.h"
#include "eval/evalcache.h"
#include "eval/pawns.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/think.h"
#include "search/tuning.h"

namespace {

// Pawn hash of a helper, the size start-up gives the main worker by default.
constexpr int64_t kHelperPawnHashBytes = 1000000;
// Nodes between two publications of a helper's node count.
constexpr uint64_t kPublishInterval = 4096;
// Priority of a helper beyond the machine's cores: the lowest, so that it
// searches only in the time the main worker, which owns the clock, leaves.
constexpr int kSpareHelperNice = 19;

SearchWorker* buildHelper(const SearchWorker& main, int index) {
    auto* helper = new (std::nothrow) SearchWorker{};  // zero-filled, the game record's lists built
    if (!helper) return nullptr;
    bool cache = allocateEvalCache(helper->eval.cache);
    if (!cache || !allocatePawnHash(helper->eval.pawnHash, kHelperPawnHashBytes)) {
        std::free(helper->eval.cache.entries);
        std::free(helper->eval.pawnHash.entries);
        delete helper;
        return nullptr;
    }
    helper->limits = main.limits;
    helper->stop = main.stop;
    helper->pool = main.pool;
    helper->helperIndex = index;
    return helper;
}

void prepareHelper(SearchWorker& helper, const SearchWorker& main) {
    copyPosition(helper.pos, main.pos);
    resetSearchTables(helper);
    helper.rootMoves.count = 0;
    std::memcpy(helper.prevPV, main.prevPV, sizeof helper.prevPV);
    helper.nodeCount = 0;
    helper.nextPoll = kPublishInterval;
    helper.eval.plies[0].valid = 0;
    helper.eval.bitbaseHits = 0;
    helper.tables = main.tables;
    helper.tableHits = 0;
    helper.iterDepth = 1;
}

// The next iteration of a helper that completed `depth`: one deeper, and
// never behind the main worker; every second helper keeps one ply ahead of it.
int nextHelperDepth(const SearchWorker& helper, int depth) {
    int mainDepth = helper.pool->mainDepth.load(std::memory_order_relaxed);
    int ahead = mainDepth + (helper.helperIndex & 1);
    return ahead > depth + 1 ? ahead : depth + 1;
}

void helperIterations(SearchWorker& helper) {
    PlyRecord* root = helper.pos.ply;
    for (int depth = 1; depth <= kMaxIterations; depth = nextHelperDepth(helper, depth)) {
        helper.selDepth = 0;
        helper.iterDepth = depth;
        helper.plies[0].depth = depth - 1;
        rootSearch(helper, root, -kInfinity, kInfinity);
        if (searchStopped(helper)) break;
        savePV(helper);
    }
    helper.pool->helperNodes[helper.helperIndex - 1].store(helper.nodeCount, std::memory_order_relaxed);
}

// Waits until a pass after `done` is posted (true) or the thread must end (false).
bool awaitPass(WorkerPool& pool, int index, uint64_t& done) {
    std::unique_lock<std::mutex> guard(pool.lock);
    pool.wake.wait(guard, [&] { return index >= pool.keep || pool.pass != done; });
    done = pool.pass;
    return index < pool.keep;
}

// The helper's pass is over, or a new thread is ready: it counts off and
// takes note of the last pass posted.
void checkIn(WorkerPool& pool, uint64_t& done) {
    std::lock_guard<std::mutex> guard(pool.lock);
    done = pool.pass;
    if (--pool.searching == 0) pool.parked.notify_one();
}

void awaitCheckIns(WorkerPool& pool) {
    std::unique_lock<std::mutex> guard(pool.lock);
    pool.parked.wait(guard, [&] { return pool.searching == 0; });
}

// Processors this process may run on.
int usableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return int(sysconf(_SC_NPROCESSORS_ONLN));
    return CPU_COUNT(&cores);
}

void* helperThread(void* record) {
    SearchWorker& helper = *static_cast<SearchWorker*>(record);
    WorkerPool& pool = *helper.pool;
    if (helper.helperIndex >= usableCores()) setpriority(PRIO_PROCESS, gettid(), kSpareHelperNice);
    uint64_t done;
    checkIn(pool, done);
    while (awaitPass(pool, helper.helperIndex - 1, done)) {
        helperIterations(helper);
        checkIn(pool, done);
    }
    return nullptr;
}

// Ends the helper threads from `keep` on; they are all waiting.
void endThreads(WorkerPool& pool, int keep) {
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        pool.keep = keep;
    }
    pool.wake.notify_all();
    for (int i = keep; i < pool.helperCount; i++) pthread_join(pool.threads[i], nullptr);
    pool.helperCount = keep;
}

// Starts helper threads up to `wanted` and waits until each waits for a pass.
void startThreads(WorkerPool& pool, int wanted) {
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        pool.keep = wanted;
        pool.searching = wanted - pool.helperCount;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kSearchStackBytes);
    int& count = pool.helperCount;
    while (count < wanted && pthread_create(&pool.threads[count], &attributes, helperThread, pool.helpers[count]) == 0)
        count++;
    pthread_attr_destroy(&attributes);
    if (count < wanted) {
        guiNote("cannot start search thread %d", count + 2);
        std::lock_guard<std::mutex> guard(pool.lock);
        pool.keep = count;
        pool.searching -= wanted - count;
    }
    awaitCheckIns(pool);
}

}  // namespace

bool setSearchThreads(WorkerPool& pool, const SearchWorker& main, int threads) {
    int wanted = threads < 1 ? 0 : threads > kMaxThreads ? kMaxHelpers : threads - 1;
    while (pool.built < wanted) {
        SearchWorker* helper = buildHelper(main, pool.built + 1);
        if (!helper) break;
        pool.helpers[pool.built++] = helper;
    }
    if (pool.built < wanted) guiNote("not enough memory for %d search threads", threads);
    int usable = pool.built < wanted ? pool.built : wanted;
    if (pool.helperCount > usable) endThreads(pool, usable);
    else startThreads(pool, usable);
    return pool.helperCount == wanted;
}

void startHelpers(SearchWorker& main) {
    WorkerPool* pool = main.pool;
    if (!pool) return;
    pool->mainDepth.store(1, std::memory_order_relaxed);
    main.stop->helpersStop = false;
    if (pool->helperCount == 0) return;
    bool alone = strengthLimited(main);  // a limited search plays alone
    for (int i = 0; i < pool->helperCount; i++) {
        if (!alone) prepareHelper(*pool->helpers[i], main);
        pool->helperNodes[i].store(0, std::memory_order_relaxed);
    }
    if (alone) return;
    {
        std::lock_guard<std::mutex> guard(pool->lock);
        pool->searching = pool->helperCount;
        pool->pass++;
    }
    pool->wake.notify_all();
}

void stopHelpers(SearchWorker& main) {
    WorkerPool* pool = main.pool;
    if (pool && pool->helperCount > 0) main.stop->helpersStop = true;
}

void awaitHelpers(WorkerPool& pool, StopFlags& stop) {
    if (pool.helperCount == 0) return;
    awaitCheckIns(pool);
    stop.helpersStop = false;
}

void noteMainDepth(SearchWorker& main, int depth) {
    if (main.pool) main.pool->mainDepth.store(depth, std::memory_order_relaxed);
}

uint64_t searchNodes(const SearchWorker& main) {
    uint64_t nodes = main.nodeCount;
    const WorkerPool* pool = main.pool;
    if (!pool) return nodes;
    for (int i = 0; i < pool->helperCount; i++) nodes += pool->helperNodes[i].load(std::memory_order_relaxed);
    return nodes;
}

bool helperCheckpoint(SearchWorker& helper) {
    helper.nextPoll = helper.nodeCount + kPublishInterval;
    helper.pool->helperNodes[helper.helperIndex - 1].store(helper.nodeCount, std::memory_order_relaxed);
    return searchStopped(helper);
}

void clearHelperPawnHashes(WorkerPool& pool) {
    for (int i = 0; i < pool.built; i++) clearPawnHash(pool.helpers[i]->eval.pawnHash);
}

void clearHelperEvalCaches(WorkerPool& pool) {
    for (int i = 0; i < pool.built; i++) evalCacheClear(pool.helpers[i]->eval.cache);
}
