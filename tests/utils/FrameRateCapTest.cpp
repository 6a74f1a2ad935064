/*
 * Tests the frame rate limit and the integer vector arithmetic used for culling. Both work in
 * whole numbers, so the expected values pin down the rounding: a rate becomes a period in whole
 * microseconds and is read back from it, and vector components are cut towards zero. Refused rates
 * are checked by the unchanged state and by counting log lines.
 */
#include "utils/FixedPointVector3.h"
#include "utils/FrameRateCap.h"
#include "utils/LogManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class CountingSink : public LogSink
{
public:
    // Counts through a reference because the sink itself is handed over to the log manager and
    // can't be asked afterwards.
    explicit CountingSink(int& count) : mCount(count) {}
    void write(int32_t, const std::string&, const std::string&, const std::string&, int32_t,
        const std::string&) override
    {
        ++mCount;
    }
    int& mCount;
};
}

TEST(FrameRateCap, BudgetsAndRatesReadBack)
{
    struct Case
    {
        uint32_t rate;
        int64_t period;
        uint32_t readBack;
    };
    // The period is 1000000 / rate, cut to an integer, and the rate read back is 1000000 / period,
    // cut again. So 3000 gives 333 us and reads back as 3003, and 999999 gives 1 us and reads back
    // as 1000000.
    const Case cases[] = {
        {60, 16666, 60}, {7, 142857, 7}, {3000, 333, 3003}, {1, 1000000, 1}, {1000000, 1, 1000000}, {999999, 1, 1000000}};
    for (const Case& c : cases)
    {
        FrameRateCap cap(c.rate);
        EXPECT_EQ(c.period, cap.getPeriodMicroseconds()) << c.rate;
        EXPECT_EQ(c.readBack, cap.getMaxFrameRate()) << c.rate;

        // Starts from another rate to show that the setter gives the same results as the
        // constructor.
        FrameRateCap set(60);
        EXPECT_TRUE(set.setMaxFrameRate(c.rate));
        EXPECT_EQ(c.period, set.getPeriodMicroseconds()) << c.rate;
        EXPECT_EQ(c.readBack, set.getMaxFrameRate()) << c.rate;
    }
}

TEST(FrameRateCap, RefusesRatesOutsideTheRange)
{
    LogManager logManager;
    int logged = 0;
    logManager.addSink(std::make_unique<CountingSink>(logged));

    FrameRateCap cap(50);
    // The valid range is 1 to 1000000; at 1000001 the period would be cut to 0 microseconds.
    for (uint32_t rate : {0u, 1000001u, 4294967295u})
    {
        EXPECT_FALSE(cap.setMaxFrameRate(rate)) << rate;
        EXPECT_EQ(20000, cap.getPeriodMicroseconds()) << "the previous maximum stays";
        EXPECT_EQ(50u, cap.getMaxFrameRate());
    }
    EXPECT_EQ(3, logged);

    for (int64_t rate : {int64_t(0), int64_t(-5), int64_t(1000001)})
    {
        // With no previous rate to keep, a refused one leaves the constructor at 60.
        FrameRateCap refused(rate);
        EXPECT_EQ(16666, refused.getPeriodMicroseconds()) << rate;
        EXPECT_EQ(60u, refused.getMaxFrameRate());
    }
    // Same counter as before: three refusals by the setter and three by the constructor, one line
    // each.
    EXPECT_EQ(6, logged);
}

TEST(FrameRateCap, WaitOfAFrame)
{
    struct Case
    {
        int64_t period;
        int64_t elapsed;
        int64_t wait;
    };
    const Case cases[] = {
        {16666, 16000, 0},    // 0.666 ms left: not more than a millisecond
        {16666, 5000, 11666}, // waits the rest
        {16666, 15666, 0},    // exactly a millisecond left
        {16666, 15665, 1001},
        {16666, 40000, 0}, // an overlong frame does not wait
        {1, 0, 0},         // a budget of 1 us never waits
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wait, FrameRateCap::microsecondsToWait(c.period, c.elapsed)) << c.period << " " << c.elapsed;

    // A budget of one microsecond returns at once.
    FrameRateCap fast(1000000);
    fast.sleepUntilNextFrame();
}

TEST(FixedPointVector3, ConversionAndArithmetic)
{
    struct Case
    {
        Ogre::Vector3 v;
        FixedPointVector3 fixed;
    };
    // One unit is 1/1048576, so 0.5 becomes 524288. 3.3 gives about 3460300.8 and is cut to
    // 3460300, its negative to -3460300, and 1e-7 vanishes to 0.
    const Case cases[] = {
        {Ogre::Vector3(0.5f, -0.5f, 100.0f), {524288, -524288, 104857600}},
        {Ogre::Vector3(3.3f, 0.0f, 1e-7f), {3460300, 0, 0}},
        {Ogre::Vector3(-3.3f, -1e-7f, 1.0f), {-3460300, 0, 1048576}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fixed, FixedPointVector3(c.v));

    FixedPointVector3 v(-7, 7, 0);
    v /= 2;
    EXPECT_EQ(FixedPointVector3(-3, 3, 0), v);
    v /= 0;
    EXPECT_EQ(FixedPointVector3(-3, 3, 0), v) << "a divisor of 0 changes nothing";

    FixedPointVector3 s(10, -10, 3);
    // 15.5, -15.5 and 4.65 are cut towards zero, not rounded.
    s *= 1.55;
    EXPECT_EQ(FixedPointVector3(15, -15, 4), s);

    // The culling use: centre of four points, then each point moved away from it.
    const FixedPointVector3 points[] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
    FixedPointVector3 centre;
    for (const FixedPointVector3& p : points)
        centre += p;
    centre /= 4;
    EXPECT_EQ(FixedPointVector3(4, 4, 0), centre);
    // The corner (8, 8, 0) less the centre is (4, 4, 0), doubled (8, 8, 0), and with the centre
    // added back (12, 12, 0). Scaling without subtracting the centre first would stretch it from
    // the origin instead.
    FixedPointVector3 moved = points[2];
    moved -= centre;
    moved *= 2.0;
    moved += centre;
    EXPECT_EQ(FixedPointVector3(12, 12, 0), moved);
}
