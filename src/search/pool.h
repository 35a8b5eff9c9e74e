#pragma once

#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>

#include "search/worker.h"

// The helper workers of a parallel search. They search the same root as the
// main worker, each with a worker record of its own, and share only the
// transposition table with it: what they store there guides the main worker,
// which alone owns the clock, reports and plays the move.

constexpr int kMaxThreads = 256;
constexpr int kMaxHelpers = kMaxThreads - 1;

// Stack of a thread that searches, the engine thread's and each helper's: the
// search recurses to the deepest ply with a move list in every frame.
constexpr size_t kSearchStackBytes = size_t(8) << 20;

// WorkerPool: owned by the engine layer, reached through SearchWorker::pool;
// shared by the engine thread and the helper threads. The helper threads
// live from the search that first needs them until "Threads" is lowered:
// between searches they wait on `wake`.
//   helperCount   helpers that join the searches, each on a thread of its own
//                 ("Threads" - 1, or fewer when memory or threads ran out)
//   built         helper records built so far (kept when fewer are asked for)
//   helpers       the helper records
//   threads       the helper threads; thread i searches with helpers[i]
//   lock          guards pass, keep and searching; `wake` and `parked` wait on it
//   pass          counts the passes posted; a helper thread searches once for each
//   keep          helper threads that stay alive; a thread of a later index ends
//   searching     helper threads still searching the posted pass (or, while they start, not yet waiting)
//   wake, parked  a pass or an end is posted; the last searching helper has stopped
//   helperNodes   node counts the helpers published, by helper
//   mainDepth     the main worker's running iteration
struct WorkerPool {
    int helperCount;
    int built;
    SearchWorker* helpers[kMaxHelpers];
    pthread_t threads[kMaxHelpers];
    std::mutex lock;
    uint64_t pass;
    int keep;
    int searching;
    std::condition_variable wake;
    std::condition_variable parked;
    std::atomic<uint64_t> helperNodes[kMaxHelpers];
    std::atomic<int32_t> mainDepth;
};

// Engine thread, between searches: the next searches run `threads` workers
// in all (1 .. kMaxThreads). Builds the helper records and starts the helper
// threads that are missing, ends those beyond the count; false when memory
// or threads run out, with as many helpers as could be had.
bool setSearchThreads(WorkerPool& pool, const SearchWorker& main, int threads);

// Sets the helpers on the main worker's root and wakes their threads; the
// main worker has set up its pass and its iterations.
void startHelpers(SearchWorker& main);

// The main worker is done: makes the helpers unwind, without waiting for them,
// so that the answer goes out at once.
void stopHelpers(SearchWorker& main);

// Engine thread: waits until every helper of the last pass is waiting again.
// Comes before anything that changes what the helpers read: the next pass
// (startPass), the commands served while an answer is held, and the
// commands after the search.
void awaitHelpers(WorkerPool& pool, StopFlags& stop);

// The main worker is about to search iteration `depth`.
void noteMainDepth(SearchWorker& main, int depth);

// Nodes of the search: the main worker's and those its helpers published.
uint64_t searchNodes(const SearchWorker& main);

// A helper's node count reached its next poll: publishes its nodes. True
// when the helper must unwind.
bool helperCheckpoint(SearchWorker& helper);

// Clears the helpers' pawn hashes, or their evaluation caches.
void clearHelperPawnHashes(WorkerPool& pool);
void clearHelperEvalCaches(WorkerPool& pool);
