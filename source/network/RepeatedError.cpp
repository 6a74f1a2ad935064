#include "network/RepeatedError.h"

#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>

void RepeatedError::failed(const std::string& text, Clock::time_point now)
{
    mText = text;
    if (!mFailing)
    {
        mFailing = true;
        mPause = FIRST_PAUSE;
        // The first of a spell is logged as it comes, unless one was logged a moment ago.
        if (mLoggedAt == Clock::time_point() || now - mLoggedAt >= COUNT_PERIOD)
        {
            BD_LOG_ERR(text);
            mLoggedAt = now;
        }
        else
            ++mUnlogged;
    }
    else
    {
        mPause = std::min<Clock::duration>(mPause * 2, LONGEST_PAUSE);
        ++mUnlogged;
        if (now - mLoggedAt >= COUNT_PERIOD)
            logCount(now);
    }
    mRetryAt = now + mPause;
}

void RepeatedError::succeeded(Clock::time_point now)
{
    if (!mFailing)
        return;
    mFailing = false;
    mPause = Clock::duration::zero();
    mRetryAt = Clock::time_point();
    // A spell's count waits for the period, so that failures and successes taking turns
    // write no more than a line a period.
    if (mUnlogged > 0 && now - mLoggedAt >= COUNT_PERIOD)
        logCount(now);
}

void RepeatedError::logCount(Clock::time_point now)
{
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now - mLoggedAt).count();
    BD_LOG_ERR(mText + " (" + Helper::toString(mUnlogged) + " more times in the last "
        + Helper::toString(seconds) + " s)");
    mUnlogged = 0;
    mLoggedAt = now;
}
