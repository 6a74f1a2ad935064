#include "network/ChatPace.h"

ChatPace::ChatPace() :
    mAddresses(ADDRESSES_KEPT, [](Clock::time_point now) { return AddressPace(now); }),
    mShared(SHARED_LINES_PER_SECOND, SHARED_BURST_LINES)
{
}

ChatPace::Verdict ChatPace::admitPlayer(RateAllowance& playerPace, Clock::time_point now)
{
    return playerPace.take(now) ? Verdict::relayed : Verdict::senderTooFast;
}

ChatPace::Verdict ChatPace::admitOther(uint32_t address, Clock::time_point now)
{
    RateAllowance& pace = mAddresses.get(address, now).mPace;
    if (pace.leftAt(now) < 1.0)
        return Verdict::senderTooFast;
    if (!mShared.take(now))
        return Verdict::chatBusy;
    pace.take(now);
    return Verdict::relayed;
}

void ChatPace::reset()
{
    mAddresses.clear();
    mShared = RateAllowance(SHARED_LINES_PER_SECOND, SHARED_BURST_LINES);
}
