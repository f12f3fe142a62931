/*
 * Checks four integer containers through their public calls: a plain list whose Add returns the
 * new index, a sorted 64-bit list asked for the next value above a query, a set that reports
 * whether an add was new, and a key/value pair list searched by key. Each test fills one container
 * and sorts it where the type needs that. It then reads back, including indexes past the end and
 * more entries than the container first has room for.
 */
#include <gtest/gtest.h>

#include "engine/objects/integer_list.h"
#include "engine/objects/integer_pair_list.h"
#include "engine/objects/sorted_int64_list.h"
#include "engine/objects/sorted_unique_integer_list.h"

namespace tallowin {
namespace {

// IndexOf gives the first match, so the second 5 at index 2 is not reported. After sorting,
// Items(3) on a three-entry list returns 0 rather than failing.
TEST(IntegerList, AddIndexOfSort) {
    TPDFIntegerList list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(-3), 1);
    EXPECT_EQ(list.Add(5), 2);
    EXPECT_EQ(list.IndexOf(5), 0);
    EXPECT_EQ(list.IndexOf(7), -1);
    list.Sort();
    EXPECT_EQ(list.Items(0), -3);
    EXPECT_EQ(list.Items(2), 5);
    EXPECT_EQ(list.Items(3), 0);
}

TEST(SortedInt64List, NextAbove) {
    TPDFSortedInt64List list;
    for (int64_t v : {30, 20, 10, 20}) list.Add(v);
    list.Sort();
    // Each pair is a query and the expected answer: the smallest stored value above the query.
    // When nothing is above, the answer is the last value, so 30 and 35 both give 30. The
    // duplicate 20 changes no answer.
    const std::pair<int64_t, int64_t> cases[] = {{20, 30}, {15, 20}, {30, 30}, {35, 30},
                                                 {5, 10},  {10, 20}, {-1, 10}};
    for (const auto& [v, next] : cases) EXPECT_EQ(list.NextAbove(v), next) << v;
}

TEST(SortedInt64List, LargeOffsetsAndEmptyList) {
    TPDFSortedInt64List list;
    EXPECT_EQ(list.NextAbove(42), 42);  // nothing known above: no progress, callers see it
    // The high word 5 puts every key above 32 bits, and the low word runs from 2500 down to 1, so
    // Sort must reverse them all. Asking above low word 7 then gives low word 8.
    for (int i = 0; i < 2500; ++i) list.Add(int64_t{5} << 32 | (2500 - i));  // past capacity
    list.Sort();
    EXPECT_EQ(list.Count(), 2500);
    EXPECT_EQ(list.NextAbove(int64_t{5} << 32 | 7), int64_t{5} << 32 | 8);
}

TEST(SortedUniqueIntegerList, AddIfNewAndContains) {
    TPDFSortedUniqueIntegerList set;
    EXPECT_TRUE(set.AddIfNew(65536));
    EXPECT_FALSE(set.AddIfNew(65536));
    EXPECT_TRUE(set.Contains(65536));
    EXPECT_FALSE(set.Contains(65535));
    EXPECT_FALSE(set.Contains(0xFFFFFFFFu));  // a look-up far out creates nothing
    EXPECT_TRUE(set.AddIfNew(0));
    EXPECT_TRUE(set.AddIfNew(0xFFFFFFFFu));  // the highest page costs one table, no crash
    EXPECT_TRUE(set.Contains(0xFFFFFFFFu));
    EXPECT_FALSE(set.Contains(0xFFFFFFFEu));
    set.Clear();
    EXPECT_FALSE(set.Contains(65536));
    EXPECT_TRUE(set.AddIfNew(65536));
}

TEST(IntegerPairList, LookupFindsTheFirstPairOfAKey) {
    TPDFIntegerPairList list;
    list.Add(7, 70);
    list.Add(3, 30);
    list.Add(7, 71);
    EXPECT_EQ(list.Lookup(7, -1), 70);  // before sorting too
    list.Sort();
    EXPECT_EQ(list.KeyAt(0, -1), 3);
    EXPECT_EQ(list.ValueAt(1, -1), 70);
    EXPECT_EQ(list.ValueAt(2, -1), 71);
    EXPECT_EQ(list.KeyAt(3, -1), -1);
    EXPECT_EQ(list.ValueAt(-1, -2), -2);
    EXPECT_EQ(list.Lookup(7, -1), 70);
    EXPECT_EQ(list.Lookup(3, -1), 30);
    EXPECT_EQ(list.Lookup(5, -1), -1);
    // Keys 1000 to 2499 map to values 0 to 1499, so key 2499 holds 1499. No Sort follows these
    // adds.
    for (int i = 0; i < 1500; ++i) list.Add(1000 + i, i);  // past capacity
    EXPECT_EQ(list.Lookup(2499, -1), 1499);
}

}  // namespace
}  // namespace tallowin
