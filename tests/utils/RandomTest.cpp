/*
 * Checks the random number generator for exact sequences, range limits and use from two threads.
 * All draws advance one shared seed, so each test sets the seed first and its results repeat on
 * every run. The exact values matter because any change in how many steps a draw takes shifts
 * everything drawn after it.
 */
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

TEST(Random, KnownSequences)
{
    Random::setSeed(1);
    // These are the first numbers of the sample rand() in the C standard for seed 1.
    const uint32_t classic[] = {16838, 5758, 10113, 17515, 31051};
    for (uint32_t expected : classic)
        EXPECT_EQ(expected, Random::draw());

    Random::setSeed(0);
    EXPECT_EQ(0u, Random::draw());
    EXPECT_EQ(12345u, Random::getSeed());
    EXPECT_EQ(21468u, Random::draw());

    Random::setSeed(1);
    // The first draw, 16838, divided by 32768 is 0.51385. Scaled to 100 values that gives 51, and
    // scaled to 0..10 it gives 5.1385. Swapped bounds give the same results, so they are put in
    // order before scaling.
    EXPECT_EQ(51, Random::uniformInt(0, 99));
    Random::setSeed(1);
    EXPECT_EQ(51u, Random::uniformUInt(99, 0));
    Random::setSeed(1);
    EXPECT_DOUBLE_EQ(5.1385498046875, Random::uniformDouble(0, 10));
    Random::setSeed(1);
    EXPECT_DOUBLE_EQ(5.1385498046875, Random::uniformDouble(10, 0));

    Random::setSeed(1);
    // The value fits the Box-Muller formula sqrt(-2 ln u) * cos(2 pi v), with u = 16838/32768 and
    // v = 5758/32768. The next draw is then the third number of the sequence.
    EXPECT_NEAR(0.51923, Random::normalDouble(), 1e-5);
    EXPECT_EQ(10113u, Random::draw()) << "the normal draw takes two steps";
}

TEST(Random, SameSeedSameSequence)
{
    std::vector<double> first;
    std::vector<double> second;
    for (std::vector<double>* run : {&first, &second})
    {
        Random::setSeed(123456789u);
        for (int i = 0; i < 100; ++i)
        {
            run->push_back(Random::uniformInt(-50, 50));
            run->push_back(Random::uniformUInt(3, 1000));
            run->push_back(Random::uniformDouble(-1.0, 2.0));
            run->push_back(Random::normalDouble());
        }
    }
    EXPECT_EQ(first, second);
}

TEST(Random, IntegerDrawsStayInsideTheirClosedRange)
{
    const std::pair<int32_t, int32_t> ranges[] = {{0, 99}, {-1, 1}, {-5, -1}, {9, 3}, {5, 5}, {-3, -3},
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 2},
        {std::numeric_limits<int32_t>::max() - 2, std::numeric_limits<int32_t>::max()}};
    Random::setSeed(7);
    for (const auto& range : ranges)
    {
        // The bounds are held in 64 bits because hi - lo for the full int32_t range is 4294967295,
        // which would overflow an int32_t.
        const int64_t lo = std::min(range.first, range.second);
        const int64_t hi = std::max(range.first, range.second);
        std::set<int32_t> seen;
        for (int i = 0; i < 20000; ++i)
        {
            const int32_t v = Random::uniformInt(range.first, range.second);
            ASSERT_GE(v, lo) << range.first << ".." << range.second;
            ASSERT_LE(v, hi) << range.first << ".." << range.second;
            seen.insert(v);
        }
        // Only narrow ranges are checked for completeness; 20000 draws cannot visit every value of
        // the full range.
        if (hi - lo < 100)
        {
            EXPECT_EQ(static_cast<std::size_t>(hi - lo + 1), seen.size()) << "every value is reachable";
        }
    }

    const std::pair<uint32_t, uint32_t> uranges[] = {{0, 0}, {7, 2}, {0, 0xffffffffu}, {0xfffffffeu, 0xffffffffu}};
    for (const auto& range : uranges)
    {
        const uint32_t lo = std::min(range.first, range.second);
        const uint32_t hi = std::max(range.first, range.second);
        std::set<uint32_t> seen;
        for (int i = 0; i < 2000; ++i)
        {
            const uint32_t v = Random::uniformUInt(range.first, range.second);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seen.insert(v);
        }
        // The number of possible values is computed in 64 bits, as 2^32 would wrap to 0. Both
        // sides are capped at 1000, so {7, 2} must show all 6 values and the full range at least
        // 1000 different ones.
        EXPECT_EQ(std::min<uint64_t>(uint64_t(hi) - lo + 1, 1000), std::min<std::size_t>(seen.size(), 1000));
    }
}

TEST(Random, RealDraws)
{
    Random::setSeed(99);
    for (int i = 0; i < 40000; ++i)
    {
        const double d = Random::uniformDouble(-2.0, 3.0);
        ASSERT_GE(d, -2.0);
        // The upper bound is excluded here, unlike in the integer draws. When both bounds are
        // equal, that value is returned.
        ASSERT_LT(d, 3.0);
        ASSERT_EQ(4.5, Random::uniformDouble(4.5, 4.5));
    }

    // Seed 0 makes the next draw 0: the normal draw takes the next pair instead of
    // returning an infinite value.
    Random::setSeed(0);
    const double n = Random::normalDouble();
    EXPECT_TRUE(std::isfinite(n));
    Random::setSeed(12345); // the seed after the draw 0
    // Equality shows that only the single step that gave 0 was skipped, not a whole pair.
    EXPECT_DOUBLE_EQ(Random::normalDouble(), n);
}

TEST(Random, ConcurrentDrawsLoseNoStep)
{
    // Two threads draw at once; together they must have taken exactly the steps of one
    // sequential run: the same final seed and the same draws, in some interleaving.
    const int perThread = 100000;
    Random::setSeed(2024);
    std::vector<uint32_t> sequential;
    for (int i = 0; i < 2 * perThread; ++i)
        sequential.push_back(Random::draw());
    const uint32_t finalSeed = Random::getSeed();

    Random::setSeed(2024);
    std::vector<uint32_t> a;
    std::vector<uint32_t> b;
    std::thread server([&a, perThread] {
        for (int i = 0; i < perThread; ++i)
            a.push_back(Random::draw());
    });
    for (int i = 0; i < perThread; ++i)
        b.push_back(Random::draw());
    server.join();

    // The final seed depends on the number of steps taken, so two threads sharing one step would
    // leave a different seed.
    EXPECT_EQ(finalSeed, Random::getSeed());
    // The vector a is read only after the join. Which thread got which number is open, so both
    // sides are sorted; duplicates stay in and must match too.
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    std::sort(sequential.begin(), sequential.end());
    EXPECT_EQ(sequential, a);
}
