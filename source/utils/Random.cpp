#include "utils/Random.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>

namespace
{
std::mutex gSeedLock;
uint32_t gSeed = 0;

//! 2^-15: turns a 15-bit draw into a fraction of 1.
const double DRAW_SCALE = 1.0 / 32768.0;
//! 2 pi / 32768: turns a 15-bit draw into an angle.
const double DRAW_ANGLE = 0.00019174759848570515;

//! One step of the generator; the caller holds gSeedLock.
uint32_t drawLocked()
{
    gSeed = gSeed * 1103515245u + 12345u;
    return (gSeed >> 16) & 0x7fff;
}
}

namespace Random
{
void seedFromTime()
{
    setSeed(static_cast<uint32_t>(std::time(nullptr)));
}

void setSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> lock(gSeedLock);
    gSeed = seed;
}

uint32_t getSeed()
{
    std::lock_guard<std::mutex> lock(gSeedLock);
    return gSeed;
}

uint32_t draw()
{
    std::lock_guard<std::mutex> lock(gSeedLock);
    return drawLocked();
}

double uniformDouble(double a, double b)
{
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const uint32_t r = draw();
    return ((hi - lo) * r) * DRAW_SCALE + lo;
}

int32_t uniformInt(int32_t a, int32_t b)
{
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    const int64_t span = hi - lo + 1;
    const uint32_t r = draw();
    // The offset is below span and never negative, so lo + offset stays inside
    // [lo, hi] (truncating lo + offset as a whole would round negative values up).
    const int64_t offset = static_cast<int64_t>(static_cast<double>(span) * r * DRAW_SCALE);
    return static_cast<int32_t>(lo + offset);
}

uint32_t uniformUInt(uint32_t a, uint32_t b)
{
    const uint64_t lo = std::min(a, b);
    const uint64_t hi = std::max(a, b);
    const uint64_t span = hi - lo + 1;
    const uint32_t r = draw();
    const uint64_t offset = static_cast<uint64_t>(static_cast<double>(span) * r * DRAW_SCALE);
    return static_cast<uint32_t>(lo + offset);
}

double normalDouble()
{
    uint32_t r1;
    uint32_t r2;
    {
        // Both draws under one lock: from a given seed the pair is always the same.
        std::lock_guard<std::mutex> lock(gSeedLock);
        do
        {
            r1 = drawLocked();
        } while (r1 == 0); // log(0) is unbounded
        r2 = drawLocked();
    }
    const double u1 = r1 * DRAW_SCALE;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(r2 * DRAW_ANGLE);
}
}
