/*
 * Decides whether a log line written while a connection is being dealt with goes through or is
 * only counted. A Scope records whose lines follow, admit charges each line's size to that address
 * and to the pool for its standing, and lines that don't fit feed the counters summarise turns
 * into one warning. Scope and admit share the gate's current address and standing without a lock,
 * so both belong on one thread.
 */
#include "network/PeerLogGate.h"

#include "utils/Helper.h"

#include <SFML/Network/IpAddress.hpp>

namespace
{
FairShare::Limits playerLimits()
{
    FairShare::Limits limits;
    limits.mPerSecond = PeerLogGate::PLAYER_BYTES_PER_SECOND;
    limits.mBurst = PeerLogGate::PLAYER_BURST_BYTES;
    limits.mReserve = PeerLogGate::PLAYER_RESERVE_BYTES;
    limits.mCreditCap = PeerLogGate::PLAYER_CREDIT_BYTES;
    limits.mAskingFor = PeerLogGate::PLAYER_WRITING_FOR;
    limits.mPatientAfter = PeerLogGate::PLAYER_PATIENT_AFTER;
    limits.mAddressesKept = PeerLogGate::ADDRESSES_KEPT;
    return limits;
}
}

PeerLogGate::PeerLogGate(Clock::time_point now) :
    mAddresses(ADDRESSES_KEPT, [](Clock::time_point at) { return AddressLog(at); }),
    mStrangers(STRANGER_BYTES_PER_SECOND, STRANGER_BURST_BYTES, now),
    mPlayers(playerLimits(), now)
{
}

bool PeerLogGate::admit(int32_t level, std::size_t bytes)
{
    // Lines of no connection are the server's own.
    if (!mActive || mStanding == PeerStanding::own || level < static_cast<int32_t>(LogLevel::normal))
        return true;

    const Clock::time_point now = Clock::now();
    const bool player = mStanding == PeerStanding::player;
    AddressLog& entry = mAddresses.get(mAddress, now, player);
    const double cost = static_cast<double>(bytes);
    bool admitted = false;
    // Both allowances must cover the line before either pays, so an address that has spent its own
    // never drains the shared one. A 300-byte line from a stranger with 16384 bytes left is held,
    // and nothing is charged, when the strangers together have 200.
    if (player)
        admitted = entry.mAllowance.leftAt(now) >= cost && mPlayers.take(mAddress, now, cost)
            && entry.mAllowance.take(now, cost);
    else if (entry.mAllowance.leftAt(now) >= cost && mStrangers.leftAt(now) >= cost)
        admitted = entry.mAllowance.take(now, cost) && mStrangers.take(now, cost);
    if (admitted)
        return true;

    ++entry.mHeldLines;
    ++mHeldLines;
    mHeldBytes += bytes;
    summarise(now, false);
    return false;
}

void PeerLogGate::summarise(Clock::time_point now, bool force)
{
    // The default time means no period has begun: the first call starts one, so the first held
    // line isn't reported at once unless forced.
    if (mLastSummary == Clock::time_point())
        mLastSummary = now;
    if (!force && now - mLastSummary < SUMMARY_PERIOD)
        return;
    const double seconds = std::chrono::duration<double>(now - mLastSummary).count();
    mLastSummary = now;
    if (mHeldLines == 0)
        return;

    // Which addresses, and the one held back most.
    uint64_t addresses = 0;
    uint64_t most = 0;
    uint32_t mostAddress = 0;
    mAddresses.forEach([&](uint32_t address, AddressLog& entry) {
        if (entry.mHeldLines == 0)
            return;
        ++addresses;
        if (entry.mHeldLines > most)
        {
            most = entry.mHeldLines;
            mostAddress = address;
        }
        // Cleared with the totals below, so each summary counts afresh and the entry can become
        // idle again.
        entry.mHeldLines = 0;
    });
    std::string text = "Log lines about connections held back in the last "
        + Helper::toString(static_cast<int64_t>(seconds + 0.5)) + " s: " + Helper::toString(mHeldLines) + " ("
        + Helper::toString(mHeldBytes / 1024u) + " KB) from " + Helper::toString(addresses) + " addresses";
    if (most > 0)
        text += ", the most from " + sf::IpAddress(mostAddress).toString() + " (" + Helper::toString(most) + ")";
    mHeldLines = 0;
    mHeldBytes = 0;
    {
        // Admit gets here with the connection's scope still open; without lifting the gate, this
        // warning would be charged to that connection and could itself be held.
        ScopedLogGate ungated(nullptr);
        BD_LOG_WRN(text);
    }
}

void PeerLogGate::reset(Clock::time_point now)
{
    // Counts not yet logged are dropped, while an open Scope keeps its address and standing.
    mAddresses.clear();
    mStrangers = RateAllowance(STRANGER_BYTES_PER_SECOND, STRANGER_BURST_BYTES, now);
    mPlayers.reset(now);
    mHeldLines = 0;
    mHeldBytes = 0;
    mLastSummary = Clock::time_point();
}

PeerLogGate::Scope::Scope(PeerLogGate* gate, uint32_t address, PeerStanding standing) :
    mGate(gate),
    mPreviousActive(gate != nullptr && gate->mActive),
    mPreviousAddress(gate != nullptr ? gate->mAddress : 0),
    mPreviousStanding(gate != nullptr ? gate->mStanding : PeerStanding::stranger)
{
    if (mGate == nullptr)
        return;
    mThreadGate.emplace(mGate);
    mGate->mActive = true;
    mGate->mAddress = address;
    mGate->mStanding = standing;
}

PeerLogGate::Scope::~Scope()
{
    if (mGate == nullptr)
        return;
    // Puts back the enclosing scope's values, so scopes must end in reverse order; mThreadGate is
    // destroyed after this body.
    mGate->mActive = mPreviousActive;
    mGate->mAddress = mPreviousAddress;
    mGate->mStanding = mPreviousStanding;
}
