#include "network/PeerAdmission.h"

#include "utils/Helper.h"

#include <algorithm>

namespace
{
int64_t millisecondsBetween(PeerAdmission::Clock::time_point from, PeerAdmission::Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

//! How a holder that stands as silent stands, the worst first: what its address weighs, how
//! long it has waited.
struct Standing
{
    double mWeight = 0.0;
    int64_t mWaitedMs = 0;

    bool isWorseThan(const Standing& other) const
    {
        if (mWeight != other.mWeight)
            return mWeight > other.mWeight;
        return mWaitedMs > other.mWaitedMs;
    }
};
}

PeerAdmission::PeerAdmission(Clock::time_point start, std::size_t addressesKept) :
    mAddresses(
        addressesKept, [](Clock::time_point now) { return AddressRecord(now, false); }, start,
        LATE_ADDRESSES_PER_KEPT * addressesKept, [](Clock::time_point now) { return AddressRecord(now, true); })
{
}

void PeerAdmission::reset(Clock::time_point now)
{
    mAddresses.clear(now);
    mTurns.clear();
    mClosedForPace = 0;
}

double PeerAdmission::AddressRecord::weightAt(Clock::time_point now) const
{
    const double seconds = now > mWeighedAt ? std::chrono::duration<double>(now - mWeighedAt).count() : 0.0;
    return std::max(0.0, mWeight - seconds * WEIGHT_FORGIVEN_PER_SECOND);
}

bool PeerAdmission::AddressRecord::isAskingAt(Clock::time_point now) const
{
    return mAsking && (millisecondsBetween(mAskedAt, now) <= ASKING_KEPT_MS || now <= mKeptUntil);
}

PeerAdmission::AddressRecord& PeerAdmission::record(uint32_t address, Clock::time_point now)
{
    return mAddresses.get(address, now);
}

PeerAdmission::AddressRecord* PeerAdmission::askingRecord(uint32_t address, Clock::time_point now)
{
    // The addresses beyond the table share one record: none of them has a turn of its own.
    AddressRecord* entry = mAddresses.find(address);
    return entry != nullptr && entry->isAskingAt(now) ? entry : nullptr;
}

bool PeerAdmission::mayConnect(uint32_t address, Clock::time_point now)
{
    // A late record's first connection takes from the pace that new addresses share: a flood
    // of fresh addresses gains nothing by it, while a crowd that comes back spends its own.
    AddressRecord& entry = record(address, now);
    RateAllowance& connects = entry.mFirstFromShared ? mAddresses.shared().mConnects : entry.mConnects;
    entry.mFirstFromShared = false;
    if (connects.take(now))
        return true;
    ++mClosedForPace;
    return false;
}

void PeerAdmission::noteClosed(uint32_t address, Clock::time_point now)
{
    AddressRecord& entry = record(address, now);
    // Bounded: it only orders the addresses.
    entry.mWeight = std::min(entry.weightAt(now) + 1.0, 1000.0);
    entry.mWeighedAt = now;
    endTurn(address, entry);
}

void PeerAdmission::noteLeftLobby(uint32_t address)
{
    if (AddressRecord* entry = mAddresses.find(address))
        endTurn(address, *entry);
}

void PeerAdmission::endTurn(uint32_t address, AddressRecord& entry)
{
    if (entry.mAsking)
        mTurns.erase({entry.mAskingSince, address});
    entry.mAsking = false;
}

void PeerAdmission::noteAsked(uint32_t address, Clock::time_point now)
{
    AddressRecord& entry = record(address, now);
    if (mAddresses.isShared(entry))
        return;
    if (!entry.isAskingAt(now))
    {
        entry.mAsking = true;
        entry.mAskingSince = now;
    }
    entry.mAskedAt = now;
    noteTurn(address, entry.mAskingSince);
}

void PeerAdmission::noteTurnKept(uint32_t address, Clock::time_point since, Clock::time_point now)
{
    AddressRecord& entry = record(address, now);
    if (mAddresses.isShared(entry))
        return;
    if (entry.isAskingAt(now) && entry.mAskingSince <= since)
        since = entry.mAskingSince;
    else if (entry.mAsking)
        mTurns.erase({entry.mAskingSince, address});
    entry.mAsking = true;
    entry.mAskingSince = since;
    entry.mAskedAt = now;
    // It learns of it perhaps only once its level is loaded.
    entry.mKeptUntil = now + std::chrono::milliseconds(PUSHED_ASKING_KEPT_MS);
    noteTurn(address, since);
}

void PeerAdmission::noteTurn(uint32_t address, Clock::time_point since)
{
    mTurns.insert({since, address});
    // Bounded by the table: what no longer asks goes once the list holds twice as many.
    if (mTurns.size() <= 2 * mAddresses.getWholeCapacity())
        return;
    for (auto it = mTurns.begin(); it != mTurns.end();)
    {
        const AddressRecord* entry = mAddresses.find(it->second);
        if (entry == nullptr || !entry->mAsking || entry->mAskingSince != it->first)
            it = mTurns.erase(it);
        else
            ++it;
    }
}

void PeerAdmission::noteServed(uint32_t address, const Verdict& verdict)
{
    // Its address keeps its turn (a household's next player), but waits in no line.
    if (verdict.mAsked)
        mTurns.erase({verdict.mAskedSince, address});
}

std::size_t PeerAdmission::earlierAsking(
    uint32_t address, Clock::time_point since, Clock::time_point now, std::size_t limit)
{
    std::size_t earlier = 0;
    for (auto it = mTurns.begin(); it != mTurns.end() && it->first < since && earlier < limit;)
    {
        // One that no longer asks leaves the line (it comes back when it asks again).
        const AddressRecord* entry = mAddresses.find(it->second);
        if (entry == nullptr || !entry->isAskingAt(now) || entry->mAskingSince != it->first
            || millisecondsBetween(entry->mAskedAt, now) > STILL_ASKING_MS)
        {
            it = mTurns.erase(it);
            continue;
        }
        earlier += it->second != address ? 1 : 0;
        ++it;
    }
    return earlier;
}

double PeerAdmission::recentWeight(uint32_t address, Clock::time_point now)
{
    const AddressRecord* entry = mAddresses.findOrShared(address);
    return entry == nullptr ? 0.0 : entry->weightAt(now);
}

bool PeerAdmission::isAsking(uint32_t address, Clock::time_point now, Clock::time_point* since)
{
    const AddressRecord* entry = askingRecord(address, now);
    if (entry != nullptr && since != nullptr)
        *since = entry->mAskingSince;
    return entry != nullptr;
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

    // An address that asked in vain and asks again keeps its turn, and takes it along.
    if (AddressRecord* asking = askingRecord(address, now))
    {
        asking->mAskedAt = now;
        verdict.mAsked = true;
        verdict.mAskedSince = asking->mAskingSince;
        noteTurn(address, asking->mAskingSince);
    }

    // A free place goes to the newcomer unless as many addresses whose turn has come (the few
    // earliest of those asking still) began asking before it: it is held for them while they
    // ask, as if the places were full.
    const std::size_t places = lobbyPlaces + WAY_PLACES;
    const std::size_t freePlaces = std::min(onTheWay < WAY_PLACES ? WAY_PLACES - onTheWay : std::size_t(0),
        holders.size() < places ? places - holders.size() : std::size_t(0));
    const Clock::time_point turn = verdict.mAsked ? verdict.mAskedSince : Clock::time_point::max();
    if (freePlaces > 0 && earlierAsking(address, turn, now, std::min(freePlaces, TURNS_SERVED)) < freePlaces)
    {
        noteServed(address, verdict);
        return verdict;
    }

    // Full, or the free places held: the newcomer may take the place of a connection on the way
    // (a lobby member keeps its own). First of one that stands as silent: it said nothing, or
    // its address holds all it may on the way (a household walks in two or so at a time, a
    // crowd parks as many as it may). They give way by what their address weighs (what it
    // holds that stands so, and what it left or was closed for of late: the players of one
    // address that came further weigh nothing on a newcomer of theirs), then by how long they
    // waited: to a newcomer whose turn has come whatever they weigh (but one let in with an
    // earlier turn than its), else only when they stand worse than it would.
    std::vector<bool> silent(holders.size(), false);
    for (std::size_t i = 0; i < holders.size(); ++i)
    {
        const Holder& holder = holders[i];
        if (!holder.mOnTheWay)
            continue;
        const std::size_t onTheWayOfAddress = static_cast<std::size_t>(std::count_if(holders.begin(), holders.end(),
            [&holder](const Holder& other) { return other.mOnTheWay && other.mAddress == holder.mAddress; }));
        silent[i] = holder.mProgress == Progress::silent || onTheWayOfAddress >= MAX_CONNECTIONS_PER_ADDRESS;
    }
    auto addressWeight = [&](uint32_t of) {
        double weight = recentWeight(of, now);
        for (std::size_t i = 0; i < holders.size(); ++i)
        {
            if (holders[i].mAddress == of && silent[i])
                weight += 1.0;
        }
        return weight;
    };
    auto earlierTurn = [&verdict](const Holder& holder) {
        return verdict.mAsked && holder.mAsked && holder.mAskedSince <= verdict.mAskedSince;
    };
    // Its turn has come when few of the addresses asking still began before it (the earliest
    // race for the places that a turn gives, those behind them wait), unless its address weighs
    // one or more (it parks a connection on the way, or dropped more than one of late): a turn
    // is for one that asks, not for a crowd's renewals.
    Standing arriving;
    arriving.mWeight = addressWeight(address) + 1.0;
    const bool turnCome = verdict.mAsked && arriving.mWeight < 2.0
        && earlierAsking(address, verdict.mAskedSince, now, TURNS_SERVED) < TURNS_SERVED;
    const Holder* victim = nullptr;
    Standing worst;
    for (std::size_t i = 0; i < holders.size(); ++i)
    {
        if (!silent[i])
            continue;
        Standing standing;
        standing.mWeight = addressWeight(holders[i].mAddress);
        standing.mWaitedMs = millisecondsBetween(holders[i].mSince, now);
        const bool mayGive = standing.isWorseThan(arriving) || (turnCome && !earlierTurn(holders[i]));
        if (mayGive && (victim == nullptr || standing.isWorseThan(worst)))
        {
            victim = &holders[i];
            worst = standing;
        }
    }
    if (victim != nullptr)
    {
        noteClosed(victim->mAddress, now);
        noteServed(address, verdict);
        verdict.mVictim = victim->mId;
        verdict.mVictimCharged = true;
        verdict.mReason = "its place went to a newcomer (it came no further than its connection in "
            + Helper::toString(worst.mWaitedMs) + " ms, its address weighs "
            + Helper::toStringWithPrecision(worst.mWeight, 1) + ")";
        return verdict;
    }

    // Then, to a newcomer whose turn has come, of one of another address that came part of the
    // way without asking, or let in at a later turn: those that came in without asking first,
    // the newest first.
    victim = nullptr;
    if (turnCome)
    {
        for (std::size_t i = 0; i < holders.size(); ++i)
        {
            const Holder& holder = holders[i];
            if (!holder.mOnTheWay || silent[i] || holder.mAddress == address || earlierTurn(holder))
                continue;
            auto later = [](const Holder& a, const Holder& b) {
                if (a.mAsked != b.mAsked)
                    return !a.mAsked;
                if (a.mAsked && a.mAskedSince != b.mAskedSince)
                    return a.mAskedSince > b.mAskedSince;
                return a.mSince > b.mSince;
            };
            if (victim == nullptr || later(holder, *victim))
                victim = &holder;
        }
    }
    if (victim != nullptr)
    {
        // Not its own doing: its address asks from now on, with the turn that let it in if it
        // had one, and is not charged.
        noteTurnKept(victim->mAddress, victim->mAsked ? victim->mAskedSince : now, now);
        noteServed(address, verdict);
        verdict.mVictim = victim->mId;
        verdict.mReason = "its place went to a newcomer whose turn had come (it came part of the way in "
            + Helper::toString(millisecondsBetween(victim->mSince, now)) + " ms, let in "
            + (victim->mAsked ? "at a later turn, begun " + Helper::toString(millisecondsBetween(victim->mAskedSince, now))
                    + " ms ago"
                              : std::string("without asking"))
            + ")";
        return verdict;
    }

    noteAsked(address, now);
    verdict.mAdmitted = false;
    verdict.mReason = Helper::toString(static_cast<uint64_t>(holders.size())) + " connections are open, "
        + Helper::toString(static_cast<uint64_t>(onTheWay)) + " of them on their way to the lobby";
    if (freePlaces > 0)
        verdict.mReason += ", and the free places are held for addresses that began asking before it";
    return verdict;
}
