/*
 * Decides whether a chat line is relayed or why it is turned away. A player's line meets only the
 * allowance passed in, while another sender's line must pass both its address's pace and the share
 * common to such senders. Arrivals and departures are passed on to that share, which divides
 * itself among addresses.
 */
#include "network/ChatPace.h"

namespace
{
FairShare::Limits sharedLimits()
{
    FairShare::Limits limits;
    limits.mPerSecond = ChatPace::SHARED_LINES_PER_SECOND;
    limits.mBurst = ChatPace::SHARED_BURST_LINES;
    limits.mReserve = ChatPace::SHARED_RESERVE_LINES;
    limits.mCreditCap = ChatPace::SHARE_CREDIT_LINES;
    limits.mAskingFor = ChatPace::CHATTING_FOR;
    limits.mPatientAfter = ChatPace::PATIENT_AFTER;
    limits.mAddressesKept = ChatPace::ADDRESSES_KEPT;
    return limits;
}
}

ChatPace::ChatPace(Clock::time_point now) :
    mAddresses(ADDRESSES_KEPT, [](Clock::time_point at) { return AddressPace(at); }),
    mShared(sharedLimits(), now)
{
}

ChatPace::Verdict ChatPace::admitPlayer(RateAllowance& playerPace, Clock::time_point now)
{
    return playerPace.take(now) ? Verdict::relayed : Verdict::senderTooFast;
}

ChatPace::Verdict ChatPace::admitOther(uint32_t address, Clock::time_point now)
{
    // The pace is only looked at here and charged at the end, so a line refused as chatBusy costs
    // the address none of its own allowance.
    RateAllowance& pace = mAddresses.get(address, now).mPace;
    if (pace.leftAt(now) < 1.0)
        return Verdict::senderTooFast;
    if (!mShared.take(address, now, 1.0))
        return Verdict::chatBusy;
    pace.take(now);
    return Verdict::relayed;
}

void ChatPace::memberArrived(uint32_t address, Clock::time_point now)
{
    mShared.ask(address, now);
}

void ChatPace::addressLeft(uint32_t address, Clock::time_point now)
{
    mShared.leave(address, now);
}

void ChatPace::reset(Clock::time_point now)
{
    mAddresses.clear();
    mShared.reset(now);
}
