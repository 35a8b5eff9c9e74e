#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "search/worker.h"

// The helper workers of a parallel search. They search the same root as the
// main worker, each with a worker record of its own, and share only the
// transposition table with it: what they store there guides the main worker,
// which alone owns the clock, reports and plays the move.

constexpr int kMaxThreads = 256;
constexpr int kMaxHelpers = kMaxThreads - 1;

// WorkerPool: owned by the engine layer, reached through SearchControl::pool.
//   helperCount   helpers that join the next search ("Threads" - 1)
//   built         helper records built so far (kept when fewer are asked for)
//   helpers       the helper records
//   threads, started   threads of the last search and how many started
//   helperNodes   node counts the helpers published, by helper
//   mainDepth     the main worker's running iteration
struct WorkerPool {
    int helperCount;
    int built;
    SearchWorker* helpers[kMaxHelpers];
    pthread_t threads[kMaxHelpers];
    int started;
    std::atomic<uint64_t> helperNodes[kMaxHelpers];
    std::atomic<int32_t> mainDepth;
};

// Engine thread, between searches: the next searches run `threads` workers
// in all (1 .. kMaxThreads). Builds the helper records that are missing;
// false when memory runs out, with as many helpers as could be built.
bool setSearchThreads(WorkerPool& pool, SearchControl& control, int threads);

// Starts the helpers on the main worker's root; the main worker has set up
// its pass and its iterations.
void startHelpers(SearchWorker& main);

// Makes the helpers unwind and waits for them.
void stopHelpers(SearchWorker& main);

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
