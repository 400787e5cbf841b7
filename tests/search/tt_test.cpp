// Transposition table: sizing, generations, probe and store, replacement,
// overwrite mode, mate-score conversion and the principal-variation write-back.

#include "search/tt.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "common/fixtures.h"
#include "shell/option.h"
#include "shell/position.h"

namespace {

// A key whose run starts at the given index and whose slot is told apart by verify.
uint64_t key_at(uint32_t index, uint32_t verify) { return (static_cast<uint64_t>(verify) << 32) | index; }

// Wraps the index with the mask, as a table lookup must: with 2^20 regular slots, index 2^20 + 5
// lands on slot 5. The pointer is the first of four slots in the run. The three slots past the
// mask keep a run that starts at the last regular index inside the array.
TransEntry* run_at(uint32_t index) { return trans_table.entries + (index & trans_table.index_mask); }
// The fields of a slot of the run (the table keeps them encoded, see TT_EMPTY_WORDS).
TransEntry slot_at(uint32_t index, int i = 0) { return tt_slot_load(run_at(index) + i); }

// Gathers the outputs of tt_probe, so that a test can check a hit or a miss field by field.
struct Probe {
    bool found;
    int move, lower_depth, upper_depth, lower_bound, upper_bound;
};

Probe probe(uint64_t key) {
    // Every output starts at 7777, a value no test here stores, so a miss that wrote to an output
    // would show.
    Probe p{false, 7777, 7777, 7777, 7777, 7777};
    p.found = tt_probe(key, &p.move, &p.lower_depth, &p.upper_depth, &p.lower_bound, &p.upper_bound);
    return p;
}

// Everything up to the key history, and the keys the history holds.
bool same_position_record(const Board& a, const Board& b) {
    // The sizes must agree first, because the length compared below is taken from a alone.
    if (a.key_history_size != b.key_history_size) return false;
    // Counts the bytes up to the history array plus eight for each live key. Keys above the size
    // are leftovers of moves taken back and may differ between equal positions.
    size_t live = offsetof(Board, key_history) + sizeof(uint64_t) * static_cast<size_t>(a.key_history_size);
    return memcmp(&a, &b, live) == 0;
}

// The table, its mode and the options are global, so each test starts from an empty table in
// normal mode and must leave a 16 MiB table behind for the next one.
class TransTableTest : public ::testing::Test {
   protected:
    void SetUp() override {
        test_engine_init();
        trans_table.overwrite_mode = false;
        tt_clear();
    }
    void TearDown() override {
        trans_table.overwrite_mode = false;
        // Allocating again is done only when a test changed the option or the size. 16 MiB at 16
        // bytes a slot is 2^20 regular slots, plus the three extra ones.
        if (std::string(option_get("Hash")) != "16" || trans_table.entry_count != (1u << 20) + 3) {
            option_set("Hash", "16");
            tt_release();
            tt_allocate(option_get_int("Hash"));
        }
        tt_clear();
    }
};

// The slot count is the largest power of two that fits at 16 bytes a slot: 24 MiB gives 2^20 (16
// MiB), 1023 MiB gives 2^25 (512 MiB). Below 4 MiB, zero and negative sizes included, the answer
// is the 16 MiB table; above 32768 MiB it stays at 2^31.
TEST_F(TransTableTest, RegularSlotsFollowTheHashSize) {
    struct Case {
        int megabytes;
        uint64_t slots;
    };
    const Case cases[] = {
        {16, 1u << 20},        {24, 1u << 20},   {4, 1u << 18},    {5, 1u << 18},       {1024, 1u << 26},
        {1023, 1u << 25},      {1025, 1u << 26}, {4096, 1u << 28}, {32768, 1ull << 31}, {32767, 1ull << 30},
        {INT_MAX, 1ull << 31}, {3, 1u << 20},    {0, 1u << 20},    {-8, 1u << 20},      {INT_MIN, 1u << 20},
    };
    for (const Case& c : cases) EXPECT_EQ(tt_regular_slots(c.megabytes), c.slots) << c.megabytes << " MiB";
}

TEST_F(TransTableTest, AllocationSizesFromTheOptionAndStartsEmpty) {
    struct Case {
        const char* hash;
        uint32_t slots;
    };
    // "2" is below the smallest size and "abc" is no number; both end at the 16 MiB table.
    const Case cases[] = {{"4", 1u << 18}, {"2", 1u << 20}, {"abc", 1u << 20}, {"24", 1u << 20}};
    for (const Case& c : cases) {
        option_set("Hash", c.hash);
        tt_release();
        EXPECT_EQ(trans_table.entries, nullptr);
        EXPECT_EQ(trans_table.entry_count, 0u);
        tt_allocate(option_get_int("Hash"));
        // The three extra slots let the run of the last regular index have all its four slots.
        EXPECT_EQ(trans_table.entry_count, c.slots + 3) << c.hash;
        EXPECT_EQ(trans_table.index_mask, c.slots - 1) << c.hash;
        EXPECT_EQ(trans_table.generation, 0);
        // The system's zero bytes are the empty slots: no pass over a new table.
        const std::vector<char> zero(c.slots * sizeof(TransEntry) / 64);
        // Compares raw bytes, starting at the middle slot. For 2^20 slots the sample is 2^18
        // bytes, which is 2^14 slots.
        EXPECT_EQ(memcmp(trans_table.entries + c.slots / 2, zero.data(), zero.size()), 0);
        // The last index, slots + 2, is the final extra slot, as the array holds slots + 3.
        const uint32_t probes[] = {0, 1, c.slots / 2, c.slots + 2};
        for (uint32_t i : probes) {
            const TransEntry e = tt_slot_load(&trans_table.entries[i]);
            EXPECT_EQ(e.verify, 0u);
            EXPECT_EQ(e.best_move, 0);
            // The memory is zero but the decoded fields are not: a zero slot must read as depth
            // -128 and bounds -30000 and 30000, which say nothing about a score.
            EXPECT_EQ(e.weight_depth, -128);
            EXPECT_EQ(e.generation, 0);
            EXPECT_EQ(e.move_depth, -128);
            EXPECT_EQ(e.tag, 0);
            EXPECT_EQ(e.lower_depth, -128);
            EXPECT_EQ(e.upper_depth, -128);
            EXPECT_EQ(e.lower_bound, -30000);
            EXPECT_EQ(e.upper_bound, 30000);
        }
    }
}

// A cleared table finds nothing it held, and every slot reads as empty
// again, the last three (beyond the regular ones) too.
TEST_F(TransTableTest, ClearEmptiesEverySlot) {
    // Four keys on the last regular index fill its whole run, so the three extra slots hold data
    // before the clear.
    const uint32_t last = trans_table.index_mask;
    for (uint32_t i = 0; i < 4; i++) {
        tt_store(key_at(last, 30 + i), 0x0321, 7, -50, 60);
        tt_store(key_at(i * 777, 40 + i), 0x0123, 3, 10, 20);
    }
    // Moves the generation off 0, so that the check for 0 after the clear proves it was reset.
    tt_new_search();
    tt_clear();
    EXPECT_EQ(trans_table.generation, 0);
    EXPECT_EQ(tt_filled(), 0u);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_FALSE(probe(key_at(last, 30 + i)).found);
        EXPECT_FALSE(probe(key_at(i * 777, 40 + i)).found);
    }
    for (uint64_t i : {uint64_t{0}, uint64_t{777}, trans_table.entry_count - 1}) {
        const TransEntry e = tt_slot_load(&trans_table.entries[i]);
        EXPECT_EQ(e.verify, 0u);
        EXPECT_EQ(e.weight_depth, -128);
        EXPECT_EQ(e.move_depth, -128);
        EXPECT_EQ(e.lower_bound, -30000);
        EXPECT_EQ(e.upper_bound, 30000);
    }
}

// The table never takes more than the machine's free memory less a margin
// (an eighth, at least 256 MiB); 0 means the system did not say.
TEST(TransTableSize, CutToTheFreeMemory) {
    constexpr unsigned long long MIB = 1ull << 20;
    struct Case {
        int megabytes;
        unsigned long long free_bytes;
        uint64_t slots;
    };
    // The margin decides each case: of 20480 MiB an eighth is 2560, leaving 17920; of 1280 MiB an
    // eighth is only 160, so 256 is held back and 1024 is left. A 1024 MiB table needs 48 bytes
    // more than that for its extra slots, so it halves to 512 MiB.
    const Case cases[] = {
        {16, 0, 1u << 20},
        {32768, 0, 1ull << 31},
        {99999999, 0, 1ull << 31},         // above the range: 32768 MiB
        {32768, 20480 * MIB, 1ull << 30},  // 17920 MiB usable: 16384 MiB
        {16384, 20480 * MIB, 1ull << 30},  // fits as asked
        {1024, 1024 * MIB, 1u << 25},      // 768 MiB usable: 512 MiB
        {1024, 1280 * MIB, 1u << 25},      // 1024 MiB usable: the three extra slots do not fit
        {64, 100 * MIB, 1u << 18},         // nothing usable: the 4 MiB table
        {2, 64 * MIB, 1u << 18},           // below the range: 16 MiB, cut to 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(tt_slots_within(c.megabytes, c.free_bytes), c.slots) << c.megabytes << " " << c.free_bytes;
}

// A size below the minimum, sent once a table exists, must change neither its address, its slot
// count nor its contents. The entry stored beforehand would reveal a table that was cleared or
// allocated anew.
TEST_F(TransTableTest, HashBelowFourAfterInitialisationKeepsTheTable) {
    char line[] = "setoption name Hash value 2";
    TransEntry* before = trans_table.entries;
    uint32_t count = trans_table.entry_count;
    tt_store(key_at(5, 99), 1234, 3, 10, 20);
    parse_setoption(line);
    EXPECT_EQ(trans_table.entries, before);
    EXPECT_EQ(trans_table.entry_count, count);
    EXPECT_TRUE(probe(key_at(5, 99)).found);
}

// The age of a generation is the distance back from the current one modulo 16. With 5 current,
// generation 4 is 1 old, while 6 is read as 15 old: (5 - 6 + 16) % 16.
TEST_F(TransTableTest, GenerationsAgeAndWrap) {
    tt_set_generation(5);
    EXPECT_EQ(trans_table.age[5], 0);
    EXPECT_EQ(trans_table.age[4], 1);
    EXPECT_EQ(trans_table.age[0], 5);
    EXPECT_EQ(trans_table.age[6], 15);
    EXPECT_EQ(trans_table.age[15], 6);

    tt_set_generation(15);
    tt_new_search();
    EXPECT_EQ(trans_table.generation, 0);

    tt_set_generation(3);
    // Sixteen steps go once round the cycle and end where they began.
    for (int i = 0; i < 16; i++) tt_new_search();
    EXPECT_EQ(trans_table.generation, 3);

    // Sets the counter behind tt_filled directly, to show that a new search starts it from zero.
    tt_claimed = 9;
    tt_new_search();
    EXPECT_EQ(tt_filled(), 0u);
}

// Both keys share index 40 and so the same run; only the upper half, 7 against 8, tells them
// apart.
TEST_F(TransTableTest, ProbeMissLeavesTheOutputsAlone) {
    tt_store(key_at(40, 7), 1234, 4, 100, 200);
    Probe p = probe(key_at(40, 8));
    EXPECT_FALSE(p.found);
    EXPECT_EQ(p.move, 7777);
    EXPECT_EQ(p.lower_depth, 7777);
    EXPECT_EQ(p.upper_bound, 7777);
}

TEST_F(TransTableTest, StoreThenProbeReturnsEveryPart) {
    // The move has its top bit set and the lower bound is negative, so a wrong widening of either
    // 16-bit field would change the value read back.
    tt_store(key_at(40, 7), 0xB1C2, 6, -150, 320);
    Probe p = probe(key_at(40, 7));
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.move, 0xB1C2);  // zero-extended
    EXPECT_EQ(p.lower_depth, 6);
    EXPECT_EQ(p.upper_depth, 6);
    EXPECT_EQ(p.lower_bound, -150);  // sign-extended
    EXPECT_EQ(p.upper_bound, 320);

    // Runs overlap: the run of index 39 covers slots 39 to 42, that of 41 does not reach 40.
    EXPECT_TRUE(probe(key_at(39, 7)).found);
    // The run of index 41 covers slots 41 to 44, so the entry in slot 40 is out of its reach.
    EXPECT_FALSE(probe(key_at(41, 7)).found);
}

// An empty slot has verify 0, so a key whose upper half is 0 counts as found. The hit is harmless
// to a caller that checks depths and bounds, since depth -128 and the widest bounds carry no
// knowledge.
TEST_F(TransTableTest, KeyWithZeroUpperHalfMatchesAnEmptySlot) {
    Probe p = probe(key_at(123, 0));
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.move, 0);
    EXPECT_EQ(p.lower_depth, -128);
    EXPECT_EQ(p.upper_depth, -128);
    EXPECT_EQ(p.lower_bound, -30000);
    EXPECT_EQ(p.upper_bound, 30000);
}

TEST_F(TransTableTest, StoreWithNothingIntoMatchingSlotOnlyRedates) {
    tt_store(key_at(60, 3), 1111, 5, 40, 90);
    tt_new_search();
    TransEntry before = slot_at(60);

    // Move 0, lower bound -30000 and upper bound 30000 each mean "not known". At depth 2, below
    // the stored 5, the weight stays too, which leaves only the date to change.
    tt_store(key_at(60, 3), 0, 2, -30000, 30000);
    TransEntry after = slot_at(60);
    EXPECT_EQ(after.generation, trans_table.generation);
    EXPECT_NE(before.generation, after.generation);
    // With the date made equal, the byte comparison proves that no other field moved.
    after.generation = before.generation;
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(tt_filled(), 1u);

    // Deeper: weight_depth follows, nothing else.
    tt_store(key_at(60, 3), 0, 9, -30000, 30000);
    EXPECT_EQ(slot_at(60).weight_depth, 9);
    EXPECT_EQ(slot_at(60).move_depth, 5);
    EXPECT_EQ(slot_at(60).lower_depth, 5);
    EXPECT_EQ(slot_at(60).upper_depth, 5);
    // The slot already belongs to this generation, so the second store does not count it again.
    EXPECT_EQ(tt_filled(), 1u);
}

// The depth of the visit is kept for choosing victims, even when there is no move or bound to
// save. The parts themselves keep depth -128, so that a later store of any depth above it can fill
// them.
TEST_F(TransTableTest, StoreWithNothingIntoNewSlotKeepsOnlyWeightDepth) {
    tt_store(key_at(70, 4), 0, 7, -30000, 30000);
    const TransEntry e = slot_at(70);
    EXPECT_EQ(e.verify, 4u);
    EXPECT_EQ(e.weight_depth, 7);
    EXPECT_EQ(e.move_depth, -128);
    EXPECT_EQ(e.lower_depth, -128);
    EXPECT_EQ(e.upper_depth, -128);
    EXPECT_EQ(e.best_move, 0);
    EXPECT_EQ(e.lower_bound, -30000);
    EXPECT_EQ(e.upper_bound, 30000);
}

// The move and each bound carry their own depth. In normal mode a part gives way when the new
// depth is at least its own; in overwrite mode the depth is not compared, and even the weight can
// fall, from 8 to 3.
TEST_F(TransTableTest, DepthRulesInNormalAndOverwriteMode) {
    struct Case {
        bool overwrite;
        int depth;
        int weight, move_depth, move, lower_depth, lower, upper_depth, upper;
    };
    // Each case stores move 0x0111 at depth 8 (lower 100, upper 300) first,
    // then move 0x0222 with lower 50 and upper 250 at the case's depth.
    const Case cases[] = {
        {false, 3, 8, 8, 0x0111, 8, 100, 8, 300},  // shallower: nothing replaced
        {false, 8, 8, 8, 0x0222, 8, 50, 8, 250},   // equal: the parts are replaced
        {false, 10, 10, 10, 0x0222, 10, 50, 10, 250},
        {true, 3, 3, 3, 0x0222, 3, 50, 3, 250},  // overwrite: always replaced
        {true, -127, -127, -127, 0x0222, -127, 50, -127, 250},
    };
    for (const Case& c : cases) {
        tt_clear();
        trans_table.overwrite_mode = c.overwrite;
        tt_store(key_at(80, 5), 0x0111, 8, 100, 300);
        tt_store(key_at(80, 5), 0x0222, c.depth, 50, 250);
        const TransEntry e = slot_at(80);
        std::string label =
            std::string(c.overwrite ? "overwrite" : "normal") + " depth " + std::to_string(c.depth);
        EXPECT_EQ(e.weight_depth, c.weight) << label;
        EXPECT_EQ(e.move_depth, c.move_depth) << label;
        EXPECT_EQ(e.best_move, c.move) << label;
        EXPECT_EQ(e.lower_depth, c.lower_depth) << label;
        EXPECT_EQ(e.lower_bound, c.lower) << label;
        EXPECT_EQ(e.upper_depth, c.upper_depth) << label;
        EXPECT_EQ(e.upper_bound, c.upper) << label;
    }
}

// Overwrite mode lowers the weight to 2 but must not replace a known move or bound with "not
// known".
TEST_F(TransTableTest, OverwriteModeStillIgnoresMissingParts) {
    trans_table.overwrite_mode = true;
    tt_store(key_at(90, 5), 0x0111, 8, 100, 300);
    tt_store(key_at(90, 5), 0, 2, -30000, 30000);
    const TransEntry e = slot_at(90);
    EXPECT_EQ(e.weight_depth, 2);
    EXPECT_EQ(e.best_move, 0x0111);
    EXPECT_EQ(e.move_depth, 8);
    EXPECT_EQ(e.lower_bound, 100);
    EXPECT_EQ(e.upper_bound, 300);
}

// Each case fills one run by hand and then stores a fifth key, whose slot shows which entry was
// given up. Age outranks depth: an entry of depth 100 from two generations back goes before one of
// depth -100 from the last.
TEST_F(TransTableTest, ReplacementPrefersOlderThenShallowerThenEarlier) {
    struct Slot {
        int age;  // generations ago
        int weight_depth;
    };
    struct Case {
        const char* name;
        Slot slots[4];
        int victim;
    };
    const Case cases[] = {
        {"empty run", {{0, -128}, {0, -128}, {0, -128}, {0, -128}}, 0},
        {"shallowest of one generation", {{0, 5}, {0, 3}, {0, 7}, {0, 3}}, 1},
        {"older before an empty current slot", {{0, -128}, {1, 60}, {0, -128}, {0, -128}}, 1},
        {"oldest generation first", {{0, 1}, {1, -128}, {2, 100}, {1, -100}}, 2},
        {"ties keep the earliest", {{0, 4}, {0, 4}, {0, 4}, {0, 4}}, 0},
        {"last slot", {{0, 9}, {0, 9}, {0, 9}, {3, 127}}, 3},
    };
    const uint32_t index = 1000;
    for (const Case& c : cases) {
        tt_clear();
        tt_set_generation(6);
        TransEntry* run = run_at(index);
        for (int i = 0; i < 4; i++) {
            TransEntry e = tt_slot_load(&run[i]);
            // The slots are encoded, so the fields are changed in a decoded copy and written back
            // whole. The verify values 50 to 53 differ from the 77 stored below, so that store
            // matches none and must choose a victim.
            e.verify = 50 + i;
            // Turns an age into a generation number: with 6 current, an age of 3 gives 3. Adding
            // 16 keeps the remainder from going negative.
            e.generation = static_cast<uint8_t>((6 - c.slots[i].age + 16) % 16);
            e.weight_depth = static_cast<int8_t>(c.slots[i].weight_depth);
            tt_slot_save(&run[i], e);
        }
        tt_store(key_at(index, 77), 0x0333, 1, -30000, 30000);
        for (int i = 0; i < 4; i++) {
            if (i == c.victim)
                EXPECT_EQ(tt_slot_load(&run[i]).verify, 77u) << c.name;
            else
                EXPECT_EQ(tt_slot_load(&run[i]).verify, 50u + i) << c.name;
        }
        // Only a slot taken over from an older generation adds to the count. One already dated
        // with the current generation, empty or not, adds nothing.
        EXPECT_EQ(tt_filled(), c.slots[c.victim].age == 0 ? 0u : 1u) << c.name;
    }
}

TEST_F(TransTableTest, ProbeRedatesWithoutCountingFilled) {
    const uint32_t index = 2000;
    tt_new_search();
    // The depths are 1 to 4 in slots 0 to 3. After the new search the empty slots are one
    // generation old, so each store takes the next of them and is counted.
    for (int i = 0; i < 4; i++) tt_store(key_at(index, 10 + i), 0, 1 + i, -30000, 30000);
    EXPECT_EQ(tt_filled(), 4u);

    tt_new_search();
    EXPECT_EQ(tt_filled(), 0u);
    // The shallowest slot (depth 1) would be the victim; the probe protects it.
    ASSERT_TRUE(probe(key_at(index, 10)).found);
    EXPECT_EQ(slot_at(index).generation, trans_table.generation);
    EXPECT_EQ(tt_filled(), 0u);

    // Slot 0 now has the current date, so the victim is the shallowest of the three older slots:
    // slot 1, of depth 2.
    tt_store(key_at(index, 99), 0, 5, -30000, 30000);
    EXPECT_EQ(slot_at(index).verify, 10u);
    EXPECT_EQ(slot_at(index, 1).verify, 99u);
    EXPECT_EQ(tt_filled(), 1u);
}

TEST_F(TransTableTest, FilledCountsSlotsClaimedInThisGeneration) {
    // A cleared table and its slots share generation 0, and claiming a slot of the current
    // generation is not counted. Starting a new search makes the empty slots old, so that each
    // first store counts.
    tt_new_search();
    tt_store(key_at(3000, 1), 0, 1, -30000, 30000);
    tt_store(key_at(4000, 2), 0, 1, -30000, 30000);
    tt_store(key_at(5000, 3), 0, 1, -30000, 30000);
    tt_store(key_at(3000, 1), 0, 4, 10, 30000);  // same position again
    EXPECT_EQ(tt_filled(), 3u);
}

TEST_F(TransTableTest, RunsNearTheEndStayInsideTheArray) {
    uint32_t last = trans_table.index_mask;
    for (uint32_t i = 0; i < 4; i++) tt_store(key_at(last, 20 + i), 0, 5, -30000, 30000);
    // The fourth key, with verify 23, must land in the very last slot of the array.
    EXPECT_EQ(tt_slot_load(&trans_table.entries[trans_table.entry_count - 1]).verify, 23u);
    for (uint32_t i = 0; i < 4; i++) EXPECT_TRUE(probe(key_at(last, 20 + i)).found);
}

// The share is rounded to the nearest: of 1048579 slots, 524 give 0.4997 per mille and so 0, while
// 525 give 0.5007 and so 1. Half the slots come to just under 500, which rounding down would
// report as 499.
TEST_F(TransTableTest, HashfullIsPerMilleOfAllSlotsRounded) {
    EXPECT_EQ(tt_hashfull(), 0);
    const uint32_t count = trans_table.entry_count;  // 2^20 + 3
    struct Case {
        uint32_t filled;
        int permille;
    };
    const Case cases[] = {{0, 0}, {524, 0}, {525, 1}, {count / 2, 500}, {count, 1000}};
    for (const Case& c : cases) {
        tt_claimed = c.filled;
        EXPECT_EQ(tt_hashfull(), c.permille) << c.filled;
    }
}

// Between release and allocation there are no slots and the count is 0, so storing, probing and
// the fill report must all cope with that. The last probe shows that the earlier store was not
// kept for the new table.
TEST_F(TransTableTest, UnallocatedTableFindsNothingAndStoresNothing) {
    tt_release();
    tt_store(key_at(7, 7), 1234, 5, 10, 20);
    EXPECT_FALSE(probe(key_at(7, 7)).found);
    EXPECT_EQ(tt_hashfull(), 0);
    tt_allocate(option_get_int("Hash"));
    EXPECT_FALSE(probe(key_at(7, 7)).found);
}

// A depth too large for eight signed bits must stop at 127. Plain truncation would turn 300 into
// 44 and make a deep result look shallow.
TEST_F(TransTableTest, DepthsBeyondEightBitsAreCut) {
    tt_store(key_at(8, 8), 1234, 300, 10, 20);
    Probe p = probe(key_at(8, 8));
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.lower_depth, 127);
    EXPECT_EQ(p.upper_depth, 127);
}

// Mate scores and the tablebase wins and losses below them (28745..29000)
// count from the node in the table; other scores, the null move's cap at the
// mate bound (29744) among them, are kept as they are.
TEST(ScoreConversion, MateScoresCountFromTheNodeInTheTable) {
    struct Case {
        // In the second table below, to_tt holds the score expected back from the table, and value
        // the stored one.
        int value, height, to_tt;
    };
    // A win gains the height and a loss gives it up: 29990 at height 5 is stored as 29995. The
    // pairs 28745 and 28744, 29745 and 29744, and 29000 and 29001 sit on either side of each
    // range's edge.
    const Case to_cases[] = {
        {30000 - 10, 5, 30000 - 5},
        {-30000 + 10, 5, -30000 + 5},
        {29745, 3, 29748},
        {-29745, 3, -29748},
        {29000 - 7, 7, 29000},
        {-29000 + 7, 7, -29000},
        {28745, 3, 28748},
        {-28745, 3, -28748},
        {28744, 3, 28744},
        {-28744, 3, -28744},
        {29744, 3, 29744},
        {-29744, 3, -29744},
        {29001, 3, 29001},
        {0, 9, 0},
        {150, 9, 150},
    };
    for (const Case& c : to_cases)
        EXPECT_EQ(score_to_tt(c.value, c.height), c.to_tt) << c.value << " at " << c.height;

    // The reverse step takes the height off a win and adds it to a loss: 29748 at height 3 comes
    // back as 29745.
    const Case from_cases[] = {
        {30000 - 5, 3, 30000 - 8}, {-30000 + 5, 3, -30000 + 8}, {29748, 3, 29745}, {29000, 7, 29000 - 7},
        {-29000, 7, -29000 + 7},   {28748, 3, 28745},           {28744, 3, 28744}, {-28744, 3, -28744},
        {29744, 3, 29744},         {-29744, 3, -29744},         {29001, 3, 29001}, {-40, 4, -40},
    };
    for (const Case& c : from_cases)
        EXPECT_EQ(score_from_tt(c.value, c.height), c.to_tt) << c.value << " at " << c.height;
}

// A mate bound stored from height 5 and read at height 3 must fit the new node: 29990 is kept as
// 29995 and returns as 29992.
TEST_F(TransTableTest, MateBoundSurvivesTheRoundTrip) {
    tt_store(key_at(6000, 1), 0, 3, score_to_tt(30000 - 10, 5), 30000);
    Probe p = probe(key_at(6000, 1));
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.lower_bound, 30000 - 5);
    EXPECT_EQ(score_from_tt(p.lower_bound, 3), 30000 - 8);
    // The upper bound passed was 30000, which means "not known", so its depth is still that of an
    // empty slot.
    EXPECT_EQ(p.upper_depth, -128);
}

// Takes over the set-up and clean-up of the table tests unchanged, under a suite name of its own.
class StoreLineTest : public TransTableTest {};

TEST_F(StoreLineTest, WritesEachPositionItsMoveAndRestoresTheBoard) {
    Board board = board_of(START_FEN);
    Board copy = board;
    Move line[4];
    line[0] = legal_move(board, "e2e4");
    UndoRecord u1, u2;
    // The moves are played here only to learn the keys of the later positions and to look up each
    // next move on the board where it is legal.
    board_make_move(&board, &u1, line[0]);
    uint64_t key1 = board.position_key;
    line[1] = legal_move(board, "e7e5");
    board_make_move(&board, &u2, line[1]);
    uint64_t key2 = board.position_key;
    line[2] = legal_move(board, "g1f3");
    line[3] = NO_MOVE;
    // The moves are taken back in reverse order, each with its own undo record, so that
    // tt_store_line starts from the first position.
    board_unmake_move(&board, &u2, line[1]);
    board_unmake_move(&board, &u1, line[0]);

    tt_store_line(line, &board);
    // Entries above key_history_size are scratch: make-move writes them and
    // take-back leaves them, so only the live part of the record is compared.
    EXPECT_TRUE(same_position_record(board, copy));

    // Move i of the line belongs to the position before it is played, hence the starting key first
    // and then the keys after one and two moves.
    const uint64_t keys[3] = {board.position_key, key1, key2};
    for (int i = 0; i < 3; i++) {
        Probe p = probe(keys[i]);
        ASSERT_TRUE(p.found) << i;
        EXPECT_EQ(p.move, line[i]) << i;
        EXPECT_EQ(p.lower_depth, -128) << i;
        EXPECT_EQ(p.upper_depth, -128) << i;
        TransEntry* run = run_at(static_cast<uint32_t>(keys[i]));
        // The successful probe above means the key is in this run, so the search for its slot ends
        // within the four.
        int slot = 0;
        while (tt_slot_load(&run[slot]).verify != static_cast<uint32_t>(keys[i] >> 32)) slot++;
        // Depth -127 is just above the -128 of an empty part: enough to claim it, yet low enough
        // to give way to a move from a real search.
        EXPECT_EQ(tt_slot_load(&run[slot]).move_depth, -127) << i;
        EXPECT_EQ(tt_slot_load(&run[slot]).weight_depth, -127) << i;
    }
}

TEST_F(StoreLineTest, StopsAtTheNullMoveAndOnAnEmptyLine) {
    Board board = board_of(START_FEN);
    Move empty[1] = {NO_MOVE};
    tt_store_line(empty, &board);
    EXPECT_FALSE(probe(board.position_key).found);

    // Only the first position gets a move: the line ends at the null move.
    tt_new_search();
    Move d4 = legal_move(board, "d2d4");
    Move line[4] = {d4, NULL_MOVE, legal_move(board, "g1f3"), NO_MOVE};
    tt_store_line(line, &board);
    EXPECT_EQ(probe(board.position_key).move, d4);
    // Had the line gone on past the null move, more positions would have claimed slots.
    EXPECT_EQ(tt_filled(), 1u);
}

TEST_F(StoreLineTest, KeepsSearchedMovesOutsideOverwriteMode) {
    Board board = board_of(START_FEN);
    Move e4 = legal_move(board, "e2e4");
    Move d4 = legal_move(board, "d2d4");
    Move line[2] = {e4, NO_MOVE};

    struct Case {
        bool overwrite;
        int stored_move;  // move of the earlier search, 0 for bounds only
        int expect_move;
        int expect_move_depth;
    };
    // In normal mode the line's depth of -127 loses to a move stored at depth 6 but beats a
    // missing move, whose depth is -128. Overwrite mode replaces the move either way.
    const Case cases[] = {
        {false, d4, d4, 6},
        {false, 0, e4, -127},
        {true, d4, e4, -127},
    };
    for (const Case& c : cases) {
        tt_clear();
        trans_table.overwrite_mode = c.overwrite;
        // The upper bound is left unknown, so the earlier entry has a lower bound of 20 and, in
        // two of the cases, a move.
        tt_store(board.position_key, c.stored_move, 6, 20, 30000);
        tt_store_line(line, &board);
        Probe p = probe(board.position_key);
        ASSERT_TRUE(p.found);
        EXPECT_EQ(p.move, c.expect_move);
        EXPECT_EQ(p.lower_depth, 6);  // the bound is never touched
        EXPECT_EQ(p.lower_bound, 20);
        TransEntry* run = run_at(static_cast<uint32_t>(board.position_key));
        // After the clear all four slots tie, and the earliest wins, so the entry is in the first
        // slot of its run.
        EXPECT_EQ(tt_slot_load(&run[0]).move_depth, c.expect_move_depth);
        // The weight follows the same rule as the move: the line cannot lower the 6 of the earlier
        // search unless overwriting is on.
        EXPECT_EQ(tt_slot_load(&run[0]).weight_depth, c.overwrite ? -127 : 6);
    }
}

}  // namespace
