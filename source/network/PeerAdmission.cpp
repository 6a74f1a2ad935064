#include "network/PeerAdmission.h"

#include "utils/Helper.h"

#include <algorithm>

namespace
{
int64_t millisecondsBetween(PeerAdmission::Clock::time_point from, PeerAdmission::Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

//! How a holder stands, the worst first: how far it came, what its address weighs, how long it
//! has waited so.
struct Standing
{
    int32_t mRank = 0;
    double mWeight = 0.0;
    int64_t mWaitedMs = 0;

    bool isWorseThan(const Standing& other) const
    {
        if (mRank != other.mRank)
            return mRank < other.mRank;
        if (mWeight != other.mWeight)
            return mWeight > other.mWeight;
        return mWaitedMs > other.mWaitedMs;
    }
};
}

PeerAdmission::PeerAdmission() :
    mAddresses(ADDRESSES_KEPT, [](Clock::time_point now) { return AddressRecord(now); })
{
}

void PeerAdmission::reset()
{
    mAddresses.clear();
    mClosedForPace = 0;
}

double PeerAdmission::AddressRecord::weightAt(Clock::time_point now) const
{
    const double seconds = now > mWeighedAt ? std::chrono::duration<double>(now - mWeighedAt).count() : 0.0;
    return std::max(0.0, mWeight - seconds * WEIGHT_FORGIVEN_PER_SECOND);
}

PeerAdmission::AddressRecord* PeerAdmission::record(uint32_t address, Clock::time_point now)
{
    AddressRecord& entry = mAddresses.get(address, now);
    return mAddresses.isShared(entry) ? nullptr : &entry;
}

bool PeerAdmission::mayConnect(uint32_t address, Clock::time_point now)
{
    AddressRecord* entry = record(address, now);
    if (entry == nullptr || entry->mConnects.take(now))
        return true;
    ++mClosedForPace;
    return false;
}

void PeerAdmission::noteClosed(uint32_t address, Clock::time_point now)
{
    AddressRecord* entry = record(address, now);
    if (entry == nullptr)
        return;
    // Bounded: it only orders the addresses.
    entry->mWeight = std::min(entry->weightAt(now) + 1.0, 1000.0);
    entry->mWeighedAt = now;
}

double PeerAdmission::recentWeight(uint32_t address, Clock::time_point now)
{
    AddressRecord* entry = mAddresses.find(address);
    return entry == nullptr ? 0.0 : entry->weightAt(now);
}

uint64_t PeerAdmission::takeClosedForPace()
{
    const uint64_t closed = mClosedForPace;
    mClosedForPace = 0;
    return closed;
}

PeerAdmission::Verdict PeerAdmission::place(uint32_t address, const std::vector<Holder>& holders,
    std::size_t lobbyPlaces, Clock::time_point now)
{
    Verdict verdict;
    std::size_t onTheWay = 0;
    std::size_t fromAddress = 0;
    for (const Holder& holder : holders)
    {
        if (holder.mOnTheWay)
            ++onTheWay;
        if (holder.mAddress == address)
            ++fromAddress;
    }
    if (fromAddress >= MAX_CONNECTIONS_PER_ADDRESS)
    {
        noteClosed(address, now);
        verdict.mAdmitted = false;
        verdict.mTooManyFromAddress = true;
        verdict.mReason = Helper::toString(static_cast<uint64_t>(fromAddress)) + " connections of that address are open";
        return verdict;
    }

    const bool wayFull = onTheWay >= WAY_PLACES;
    const bool lobbyFull = holders.size() >= lobbyPlaces + WAY_PLACES;
    if (!wayFull && !lobbyFull)
        return verdict;

    // Full: the newcomer takes the place of the holder that stands worst, when that one stands
    // worse than the newcomer would (silent, of age 0, its address holding one more). A lobby
    // member without a seat frees a place of the lobby, not one on the way. What an address
    // weighs is what it holds that stands as a silent connection, and the closes of late: the
    // players of one address that came further weigh nothing on a newcomer of theirs.
    // An address that holds all it may on the way stands as one that said nothing: a household
    // walks in two or so at a time, a crowd parks as many as it may.
    std::vector<Standing> standings(holders.size());
    for (std::size_t i = 0; i < holders.size(); ++i)
    {
        const Holder& holder = holders[i];
        Standing& standing = standings[i];
        standing.mWaitedMs = millisecondsBetween(holder.mSince, now);
        standing.mRank = static_cast<int32_t>(holder.mProgress);
        const std::size_t onTheWayOfAddress = static_cast<std::size_t>(std::count_if(holders.begin(), holders.end(),
            [&holder](const Holder& other) { return other.mOnTheWay && other.mAddress == holder.mAddress; }));
        if (standing.mWaitedMs > static_cast<int64_t>(static_cast<double>(holder.mDeadlineMs) * STALE_SHARE)
            || (holder.mOnTheWay && onTheWayOfAddress >= MAX_CONNECTIONS_PER_ADDRESS))
            standing.mRank = static_cast<int32_t>(Progress::silent);
    }
    auto addressWeight = [&](uint32_t of) {
        double weight = recentWeight(of, now);
        for (std::size_t i = 0; i < holders.size(); ++i)
        {
            if (holders[i].mAddress == of && standings[i].mRank == static_cast<int32_t>(Progress::silent))
                weight += 1.0;
        }
        return weight;
    };
    const Holder* victim = nullptr;
    Standing worst;
    for (std::size_t i = 0; i < holders.size(); ++i)
    {
        const Holder& holder = holders[i];
        if (!holder.mOnTheWay && !(holder.mMayGiveLobbyPlace && !wayFull))
            continue;
        Standing& standing = standings[i];
        standing.mWeight = addressWeight(holder.mAddress);
        if (victim == nullptr || standing.isWorseThan(worst))
        {
            victim = &holder;
            worst = standing;
        }
    }
    Standing arriving;
    arriving.mRank = static_cast<int32_t>(Progress::silent);
    arriving.mWeight = addressWeight(address) + 1.0;
    if (victim == nullptr || !worst.isWorseThan(arriving))
    {
        verdict.mAdmitted = false;
        verdict.mReason = Helper::toString(static_cast<uint64_t>(holders.size())) + " connections are open, "
            + Helper::toString(static_cast<uint64_t>(onTheWay)) + " of them on their way to the lobby";
        return verdict;
    }
    noteClosed(victim->mAddress, now);
    verdict.mVictim = victim->mId;
    verdict.mReason = "its place went to a newcomer (it came "
        + std::string(worst.mRank == 0 ? "no further than its connection" : "part of the way") + " in "
        + Helper::toString(worst.mWaitedMs) + " ms, its address weighs " + Helper::toStringWithPrecision(worst.mWeight, 1)
        + ")";
    return verdict;
}
