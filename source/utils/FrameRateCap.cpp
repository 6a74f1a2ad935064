/*
 * Holds a frame's time budget in microseconds and sleeps away what the frame has left of it. The
 * clock restarts after the sleep, so a measurement covers the caller's work between two calls.
 * With a budget of 16666, a frame that took 10000 waits 6666, while one that took 16000 does not
 * wait.
 */
#include "utils/FrameRateCap.h"

#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <chrono>
#include <thread>

FrameRateCap::FrameRateCap(int64_t maxFrameRate) : mPeriodMicroseconds(1000000 / DEFAULT_FRAME_RATE)
{
    if (isAcceptedRate(maxFrameRate))
        mPeriodMicroseconds = 1000000 / maxFrameRate;
    else
        BD_LOG_WRN("Refusing maximum frame rate=" + Helper::toString(maxFrameRate) + ", using "
            + Helper::toString(DEFAULT_FRAME_RATE));
}

bool FrameRateCap::isAcceptedRate(int64_t maxFrameRate)
{
    return maxFrameRate >= MIN_FRAME_RATE && maxFrameRate <= MAX_FRAME_RATE;
}

bool FrameRateCap::setMaxFrameRate(uint32_t maxFrameRate)
{
    if (!isAcceptedRate(maxFrameRate))
    {
        BD_LOG_WRN("Refusing maximum frame rate=" + Helper::toString(maxFrameRate) + ", keeping "
            + Helper::toString(getMaxFrameRate()));
        return false;
    }
    mPeriodMicroseconds = 1000000u / maxFrameRate;
    return true;
}

uint32_t FrameRateCap::getMaxFrameRate() const
{
    // The accepted range keeps the period between 1 and 1000000, so this never divides by zero.
    return static_cast<uint32_t>(1000000 / mPeriodMicroseconds);
}

int64_t FrameRateCap::microsecondsToWait(int64_t periodMicroseconds, int64_t elapsedMicroseconds)
{
    const int64_t remaining = periodMicroseconds - elapsedMicroseconds;
    return remaining > 1000 ? remaining : 0;
}

void FrameRateCap::sleepUntilNextFrame()
{
    const int64_t wait = microsecondsToWait(mPeriodMicroseconds, mClock.getElapsedTime().asMicroseconds());
    if (wait > 0)
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::microseconds(wait));
    // Restarts even without a sleep, so the next frame does not make up for an overlong one.
    mClock.restart();
}
