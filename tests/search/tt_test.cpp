// The transposition table: sizes, slots and victims, hint-only stores,
// moves kept or cleared, mate scores relative to the node, no storage.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <thread>

#include "search_helpers.h"

namespace {

// Records whose keys all fall into one bucket (same low word), told apart by the high word.
PlyRecord keyed(uint32_t high, uint32_t low = 0x1230) {
    PlyRecord r{};
    r.key = uint64_t(high) << 32 | low;
    return r;
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = &setUpEngine("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        ASSERT_EQ(ttAllocateMegabytes(1), 1);
        ctx->worker.ttStoreEnabled = true;
    }
    void TearDown() override { ttAllocateMegabytes(8); }
    EngineContext* ctx;
};

TEST(TableSize, MegabytesGiveAPowerOfTwoOfEntries) {
    struct Row {
        int32_t megabytes;
        uint32_t entries;
    } rows[] = {{1, 65536}, {3, 131072}, {32, 2097152}, {48, 2097152}, {0, 2097152}, {1025, 2097152}, {-4, 2097152}};
    for (const Row& row : rows) EXPECT_EQ(ttEntriesFor(row.megabytes), row.entries) << row.megabytes;
}

TEST_F(TableTest, AllocationReportsItsSize) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(ttAllocateMegabytes(3), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# 2048 Kbytes main hash memory (131072 entries)\n");
    EXPECT_EQ(ttEntryCount(), 131072u);
}

TEST_F(TableTest, BoundFollowsTheWindow) {
    PlyRecord r = keyed(1);
    ttStore(ctx->worker, &r, 0, 0, 10, 0, 20, 2);
    EXPECT_EQ(ttBound(*ttProbe(ctx->worker, &r)), kBoundExact);
    ttStore(ctx->worker, &r, 0, 0, 0, 0, 20, 2);
    EXPECT_EQ(ttBound(*ttProbe(ctx->worker, &r)), kBoundUpper);
    ttStore(ctx->worker, &r, 0, 0, 20, 0, 20, 2);
    EXPECT_EQ(ttBound(*ttProbe(ctx->worker, &r)), kBoundLower);
}

TEST_F(TableTest, ProbeFindsOnlyItsOwnKey) {
    PlyRecord a = keyed(7), b = keyed(8);
    EXPECT_EQ(ttProbe(ctx->worker, &a), nullptr);
    ttStoreBound(ctx->worker, &a, 0, 0x123, 55, kBoundLower, 2);
    ASSERT_NE(ttProbe(ctx->worker, &a), nullptr);
    EXPECT_EQ(ttProbe(ctx->worker, &a)->score, 55);
    EXPECT_EQ(ttMove(*ttProbe(ctx->worker, &a)), 0x123u);
    EXPECT_EQ(ttProbe(ctx->worker, &b), nullptr);
}

TEST_F(TableTest, VictimIsTheOldestThenTheShallowestThenTheFirst) {
    // Fill the bucket in this search with depths 5, 2, 7, 2.
    int depths[4] = {5, 2, 7, 2};
    for (int i = 0; i < 4; i++) {
        PlyRecord r = keyed(100 + i, 0x1230);
        ttStoreBound(ctx->worker, &r, depths[i], 0, 0, kBoundExact, 2);
    }
    // A new key replaces the first of the two shallowest entries.
    PlyRecord fresh = keyed(200, 0x1230);
    ttStoreBound(ctx->worker, &fresh, 9, 0, 0, kBoundExact, 2);
    PlyRecord gone = keyed(101), kept = keyed(103);
    EXPECT_EQ(ttProbe(ctx->worker, &gone), nullptr);
    EXPECT_NE(ttProbe(ctx->worker, &kept), nullptr);

    // After a new search, entries of the old generation go first, however deep:
    // the refreshed shallow entry of key 100 outlives 103, 102 and the depth-9 entry 200.
    ttNewSearch();
    PlyRecord refreshed = keyed(100, 0x1230);
    ttStoreBound(ctx->worker, &refreshed, 0, 0, 0, kBoundExact, 2);
    uint32_t evicted[3] = {103, 102, 200};
    for (int i = 0; i < 3; i++) {
        PlyRecord newcomer = keyed(300 + i, 0x1230);
        ttStoreBound(ctx->worker, &newcomer, 1, 0, 0, kBoundExact, 2);
        PlyRecord victim = keyed(evicted[i]);
        EXPECT_EQ(ttProbe(ctx->worker, &victim), nullptr) << "newcomer " << i;
    }
    EXPECT_NE(ttProbe(ctx->worker, &refreshed), nullptr);
}

TEST_F(TableTest, StoreWithoutMoveKeepsTheMoveOfTheSameKeyAndClearsAnother) {
    PlyRecord a = keyed(1, 0x40);
    ttStoreBound(ctx->worker, &a, 0, 0x3456, 10, kBoundLower, 2);
    ttStoreBound(ctx->worker, &a, 0, 0, 20, kBoundUpper, 2);
    EXPECT_EQ(ttMove(*ttProbe(ctx->worker, &a)), 0x3456u);
    EXPECT_EQ(ttProbe(ctx->worker, &a)->score, 20);

    // Three deeper keys fill the bucket; a fourth takes the shallow slot of a.
    for (uint32_t k = 2; k <= 4; k++) {
        PlyRecord other = keyed(k, 0x40);
        ttStoreBound(ctx->worker, &other, 3, 0x1111, 0, kBoundExact, 2);
    }
    PlyRecord intruder = keyed(5, 0x40);
    ttStoreBound(ctx->worker, &intruder, 3, 0, 0, kBoundExact, 2);
    EXPECT_EQ(ttProbe(ctx->worker, &a), nullptr);
    ASSERT_NE(ttProbe(ctx->worker, &intruder), nullptr);
    EXPECT_EQ(ttMove(*ttProbe(ctx->worker, &intruder)), 0u);
    for (uint32_t k = 2; k <= 4; k++) {
        PlyRecord other = keyed(k, 0x40);
        EXPECT_NE(ttProbe(ctx->worker, &other), nullptr) << "deeper key " << k << " stays";
    }
}

TEST_F(TableTest, OnlyTheLow24BitsOfTheMoveAreKept) {
    PlyRecord a = keyed(9);
    ttStoreBound(ctx->worker, &a, 0, 0x00ABCDEF, 0, kBoundExact, 2);
    EXPECT_EQ(ttMove(*ttProbe(ctx->worker, &a)), 0x00ABCDEFu);
}

TEST_F(TableTest, HintOnlyStoreChangesOnlyAnEmptyMoveAndTheAge) {
    PlyRecord a = keyed(1, 0x80);
    ttStoreBound(ctx->worker, &a, 6, 0, 77, kBoundLower, 2);
    ctx->worker.ttStoreEnabled = false;
    ttNewSearch();
    ttStoreBound(ctx->worker, &a, 6, 0x2222, -5, kBoundUpper, 2);
    const TTEntry* e = ttProbe(ctx->worker, &a);
    EXPECT_EQ(e->score, 77);
    EXPECT_EQ(ttBound(*e), kBoundLower);
    EXPECT_EQ(e->depthPlusOne, 7);
    EXPECT_EQ(ttMove(*e), 0x2222u);
    ttStoreBound(ctx->worker, &a, 6, 0x3333, -5, kBoundUpper, 2);
    EXPECT_EQ(ttMove(*ttProbe(ctx->worker, &a)), 0x2222u) << "a move already there stays";

    // Into a new slot the store is complete but carries no usable depth.
    PlyRecord b = keyed(2, 0x80);
    ttStoreBound(ctx->worker, &b, 6, 0x4444, 12, kBoundExact, 2);
    const TTEntry* f = ttProbe(ctx->worker, &b);
    EXPECT_EQ(f->depthPlusOne, 0);
    EXPECT_EQ(f->score, 12);
    EXPECT_EQ(ttMove(*f), 0x4444u);
}

TEST_F(TableTest, PlyCountingScoresAreStoredRelativeToTheNode) {
    // Mate in 3 for the side to move at ply 5.
    PlyRecord a = keyed(1, 0xC0);
    ttStoreBound(ctx->worker, &a, 4, 0, 32758, kBoundExact, 5);
    EXPECT_EQ(ttProbe(ctx->worker, &a)->score, 32762);
    EXPECT_EQ(scoreFromTable(32762, 5), 32758);
    EXPECT_EQ(scoreFromTable(32762, 3), 32760);
    ttStoreBound(ctx->worker, &a, 4, 0, -32758, kBoundExact, 5);
    EXPECT_EQ(ttProbe(ctx->worker, &a)->score, -32762);
    EXPECT_EQ(scoreFromTable(-32762, 5), -32758);
    // An endgame table's win counts its plies too; an evaluation below them is stored as it is.
    ttStoreBound(ctx->worker, &a, 4, 0, 19990, kBoundExact, 5);
    EXPECT_EQ(ttProbe(ctx->worker, &a)->score, 19994);
    EXPECT_EQ(scoreFromTable(19994, 2), 19993);
    ttStoreBound(ctx->worker, &a, 4, 0, -19990, kBoundExact, 5);
    EXPECT_EQ(ttProbe(ctx->worker, &a)->score, -19994);
    ttStoreBound(ctx->worker, &a, 4, 0, kPlyCountThreshold - 1, kBoundExact, 5);
    EXPECT_EQ(ttProbe(ctx->worker, &a)->score, kPlyCountThreshold - 1);
}

TEST_F(TableTest, NewEntriesFeedHashfull) {
    EXPECT_EQ(ttHashFull(ctx->worker.stats.ttNewEntries), 0);
    ctx->worker.stats.ttNewEntries = 0;
    ttNewSearch();
    for (uint32_t k = 0; k < 6554; k++) {
        PlyRecord r = keyed(k + 1, k * 4);
        ttStoreBound(ctx->worker, &r, 0, 0, 0, kBoundExact, 2);
    }
    EXPECT_EQ(ctx->worker.stats.ttNewEntries, 6554u);
    EXPECT_EQ(ttHashFull(ctx->worker.stats.ttNewEntries), 100);  // 6554 * 1000 / 65536
}

TEST_F(TableTest, ClearEmptiesEveryEntry) {
    PlyRecord a = keyed(5);
    ttStoreBound(ctx->worker, &a, 0, 1, 1, kBoundExact, 2);
    ttClear();
    EXPECT_EQ(ttProbe(ctx->worker, &a), nullptr);
}

TEST_F(TableTest, WithoutStorageProbesFindNothingAndStoresDoNothing) {
    ttFree();
    PlyRecord a = keyed(0, 0);  // the key of an all-zero entry
    ttStoreBound(ctx->worker, &a, 0, 1, 1, kBoundExact, 2);
    EXPECT_EQ(ttProbe(ctx->worker, &a), nullptr);
    ttClear();
    EXPECT_EQ(ttHashFull(ctx->worker.stats.ttNewEntries), 0);
}

// Two workers store different results for one key at once while a third
// probes it: every hit is one of the two stores whole (move, score and depth
// together), never a mixture, whatever the interleaving.
TEST_F(TableTest, ConcurrentStoresOfOneKeyNeverMix) {
    struct Result {
        Move move;
        int32_t score;
        int depth;
    };
    const Result stores[2] = {{0x1234, 120, 5}, {0xABCDE, -32700, 9}};
    std::atomic<bool> done{false};
    std::atomic<int> writing{0};
    auto writer = [&](const Result& result) {
        auto worker = std::make_unique<SearchWorker>();
        worker->ttStoreEnabled = true;
        PlyRecord r = keyed(42, 0x5550);
        ttStoreBound(*worker, &r, result.depth, result.move, result.score, kBoundExact, 1);
        writing++;
        while (!done) ttStoreBound(*worker, &r, result.depth, result.move, result.score, kBoundExact, 1);
    };
    std::thread first(writer, stores[0]), second(writer, stores[1]);
    // The probes begin once both writers are at work, however late a busy
    // machine starts them.
    while (writing < 2) std::this_thread::yield();
    auto reader = std::make_unique<SearchWorker>();
    PlyRecord r = keyed(42, 0x5550);
    int hits = 0, mixed = 0;
    for (int i = 0; i < 200000; i++) {
        const TTEntry* entry = ttProbe(*reader, &r);
        if (!entry) continue;
        hits++;
        bool whole = false;
        for (const Result& result : stores)
            whole |= ttMove(*entry) == result.move && entry->score == scoreToTable(result.score, 1) &&
                     entry->depthPlusOne == result.depth + 1;
        if (!whole) mixed++;
    }
    done = true;
    first.join();
    second.join();
    EXPECT_GT(hits, 0);
    EXPECT_EQ(mixed, 0) << "of " << hits << " hits";
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Runs in a child process whose address space cannot hold a 1 GB table.
void allocateBeyondTheLimit(EngineContext& ctx) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(512) << 20;
    setrlimit(RLIMIT_AS, &limit);
    int ok = ttAllocateMegabytes(1024);
    PlyRecord a = keyed(1);
    ttStoreBound(ctx.worker, &a, 0, 1, 1, kBoundExact, 2);
    bool clean = ok == 0 && ttProbe(ctx.worker, &a) == nullptr && ttEntryCount() == 0;
    std::exit(clean ? 0 : 1);
}

TEST_F(TableTest, FailedAllocationLeavesNoTable) {
    EXPECT_EXIT(allocateBeyondTheLimit(*ctx), testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
