#include "network/FairShare.h"

#include <algorithm>

FairShare::FairShare(const Limits& limits, Clock::time_point now) :
    mLimits(limits),
    mAll(limits.mPerSecond, limits.mBurst, now),
    mAddresses(limits.mAddressesKept, [](Clock::time_point at) { return Share(at); }),
    mNewcomers(now),
    mEarnedAt(now)
{
    mNewcomers.mCredit = mLimits.mCreditCap;
}

FairShare::Share& FairShare::asking(uint32_t address, Clock::time_point now)
{
    advance(now);
    Share& share = mAddresses.get(address, now);
    if (!share.mAsking)
    {
        // It earns from now on, a part as the others. One that left and comes back before its
        // time to count would have been over is no newcomer again.
        share.mEarnedMark = mEarned;
        share.mAsking = true;
        if (share.mAskedAt == Clock::time_point() || now - share.mAskedAt >= mLimits.mAskingFor)
            share.mFirstLine = true;
        share.mInAsking = mAsking.insert(mAsking.end(), &share);
    }
    else
    {
        settle(share);
        mAsking.splice(mAsking.end(), mAsking, share.mInAsking);
    }
    share.mAskedAt = std::max(share.mAskedAt, now);
    return share;
}

void FairShare::ask(uint32_t address, Clock::time_point now)
{
    asking(address, now);
}

void FairShare::leave(uint32_t address, Clock::time_point now)
{
    advance(now);
    Share* share = mAddresses.find(address);
    if (share == nullptr || !share->mAsking)
        return;
    settle(*share);
    share->mAsking = false;
    mAsking.erase(share->mInAsking);
}

bool FairShare::take(uint32_t address, Clock::time_point now, double amount)
{
    Share& share = asking(address, now);
    const double left = mAll.leftAt(now);
    if (left < amount)
    {
        // A claim that the allowance cannot honour now lapses: claims never pile up behind an
        // empty allowance, to crowd out the others' when it fills again.
        share.mCredit = std::min(share.mCredit, 0.0);
        share.mRefusedAt = now;
        return false;
    }
    // One not turned away of late asks no faster than it is served: a flood is turned away
    // all the time.
    const bool patient
        = share.mRefusedAt == Clock::time_point() || now - share.mRefusedAt >= mLimits.mPatientAfter;
    if (left >= amount + mLimits.mReserve)
    {
        // Above the reserve anyone may take; it counts against the address's part all the
        // same (down to a debt as deep as the most credit), so that what a flood takes there
        // leaves it no claim on the reserve. A first line is not counted: in the reserve the
        // newcomers would pay for it (below).
        if (!share.mFirstLine)
            share.mCredit = std::max(-mLimits.mCreditCap, share.mCredit - amount);
    }
    else if (mayTakeFromReserve(share.mCredit, patient, left, amount))
    {
        // The reserve: for those within their part.
        share.mCredit -= amount;
    }
    else
    {
        // One that came to ask takes its first line from what the newcomers earned together:
        // that line waits for no part of its own.
        settle(mNewcomers);
        if (!share.mFirstLine || !mayTakeFromReserve(mNewcomers.mCredit, patient, left, amount))
        {
            share.mRefusedAt = now;
            return false;
        }
        mNewcomers.mCredit -= amount;
    }
    share.mFirstLine = false;
    mAll.take(now, amount);
    return true;
}

bool FairShare::mayTakeFromReserve(double credit, bool patient, double left, double amount) const
{
    // The last of the reserve is for those who ask least, not for whoever asks first: one not
    // turned away of late reaches its bottom; one that is (a flood asks all the time and
    // spends its credit as it comes) reaches the deeper the more of its part it keeps unused
    // after this take: its bottom when it keeps as much again, its top when it spends its last.
    if (credit < amount)
        return false;
    if (patient)
        return true;
    const double kept = std::min(1.0, (credit - amount) / amount);
    return left - amount >= mLimits.mReserve * (1.0 - kept);
}

void FairShare::reset(Clock::time_point now)
{
    mAsking.clear();
    mAddresses.clear();
    mAll = RateAllowance(mLimits.mPerSecond, mLimits.mBurst, now);
    mNewcomers = Share(now);
    mNewcomers.mCredit = mLimits.mCreditCap;
    mEarned = 0.0;
    mEarnedAt = now;
}

void FairShare::advance(Clock::time_point now)
{
    while (!mAsking.empty())
    {
        Share& oldest = *mAsking.front();
        const Clock::time_point over = oldest.mAskedAt + mLimits.mAskingFor;
        if (over > now)
            break;
        earnUntil(over);
        settle(oldest);
        oldest.mAsking = false;
        mAsking.pop_front();
    }
    earnUntil(now);
}

void FairShare::earnUntil(Clock::time_point until)
{
    if (until <= mEarnedAt)
        return;
    const double seconds = std::chrono::duration<double>(until - mEarnedAt).count();
    // The addresses asking, and the newcomers as one.
    mEarned += seconds * mLimits.mPerSecond / static_cast<double>(mAsking.size() + 1);
    mEarnedAt = until;
}

void FairShare::settle(Share& share)
{
    share.mCredit = std::min(mLimits.mCreditCap, share.mCredit + (mEarned - share.mEarnedMark));
    share.mEarnedMark = mEarned;
}
