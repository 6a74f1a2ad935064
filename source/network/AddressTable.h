#ifndef BD_ADDRESSTABLE_H
#define BD_ADDRESSTABLE_H

// What the server keeps per remote address (its pace of connecting, of chatting, of filling
// the log; how much it weighed of late), in a table of bounded size that a churn of fresh
// addresses cannot flush: an entry goes only once it holds nothing more than a new one would
// (T::isIdle). While every entry still holds something, new addresses share one entry, so
// that addresses taking turns get no fresh allowance each: they take from the shared one's,
// and what they cost weighs on it. A table may keep a further part whose entries are made
// otherwise (with nothing to spend at first): addresses past the first part still get an
// entry of their own, and so a crowd that keeps coming back spends its own allowances rather
// than the shared one, while addresses taking turns gain nothing by it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

template<typename T>
class AddressTable
{
public:
    using Clock = std::chrono::steady_clock;
    //! Makes the entry of an address not seen before (or forgotten).
    using Maker = std::function<T(Clock::time_point)>;

    //! The shared entry is made at start (the time the owner counts from). Past the capacity,
    //! lateCapacity more addresses get an entry of their own made by lateMaker.
    AddressTable(std::size_t capacity, Maker maker, Clock::time_point start = Clock::now(),
        std::size_t lateCapacity = 0, Maker lateMaker = Maker()) :
        mCapacity(capacity),
        mLateCapacity(lateMaker ? lateCapacity : 0),
        mMaker(std::move(maker)),
        mLateMaker(std::move(lateMaker)),
        mShared(mMaker(start))
    {
    }

    //! The entry of the address: its own, a new one, or the one that the addresses beyond the
    //! table share. An address that must keep its own (a player's: players are few) gets one
    //! beyond the capacity.
    T& get(uint32_t address, Clock::time_point now, bool keepOwn = false)
    {
        auto it = mEntries.find(address);
        if (it != mEntries.end())
            return it->second;
        if (mEntries.size() >= mCapacity)
            sweep(now);
        if (mEntries.size() < mCapacity || keepOwn)
            return mEntries.emplace(address, mMaker(now)).first->second;
        if (mEntries.size() < mCapacity + mLateCapacity)
            return mEntries.emplace(address, mLateMaker(now)).first->second;
        ++mSharedUses;
        return mShared;
    }

    //! The address's own entry, or null (none yet, or it shares the common one).
    T* find(uint32_t address)
    {
        auto it = mEntries.find(address);
        return it == mEntries.end() ? nullptr : &it->second;
    }

    //! The address's own entry; else the shared one while the table is full (a new address
    //! would share it); else null (a new address would get one of its own). Makes nothing.
    T* findOrShared(uint32_t address)
    {
        if (T* own = find(address))
            return own;
        return mEntries.size() >= mCapacity + mLateCapacity ? &mShared : nullptr;
    }

    //! Whether the entry is the one shared beyond the table.
    bool isShared(const T& entry) const { return &entry == &mShared; }
    //! The entry that the addresses beyond the table share.
    T& shared() { return mShared; }

    void clear(Clock::time_point now = Clock::now())
    {
        mEntries.clear();
        mShared = mMaker(now);
        mLastSweep = Clock::time_point();
        mSharedUses = 0;
    }

    std::size_t size() const { return mEntries.size(); }
    //! Entries made by the first maker, and the whole table's.
    std::size_t getCapacity() const { return mCapacity; }
    std::size_t getWholeCapacity() const { return mCapacity + mLateCapacity; }
    //! How often an address was given the shared entry.
    uint64_t getSharedUses() const { return mSharedUses; }

    //! Calls f(address, entry) for every address's own entry.
    template<typename F>
    void forEach(F f)
    {
        for (auto& entry : mEntries)
            f(entry.first, entry.second);
    }

private:
    //! Drops the entries that hold nothing more than a new one (once the first part is full, so
    //! that a new address gets a first-made entry when it can); a full table is looked through
    //! at most every SWEEP_PERIOD, so that a flood of new addresses costs little each.
    void sweep(Clock::time_point now)
    {
        if (mLastSweep != Clock::time_point() && now - mLastSweep < SWEEP_PERIOD)
            return;
        mLastSweep = now;
        for (auto it = mEntries.begin(); it != mEntries.end();)
        {
            if (it->second.isIdle(now))
                it = mEntries.erase(it);
            else
                ++it;
        }
    }

    static constexpr std::chrono::milliseconds SWEEP_PERIOD{100};

    std::size_t mCapacity;
    std::size_t mLateCapacity;
    Maker mMaker;
    Maker mLateMaker;
    std::unordered_map<uint32_t, T> mEntries;
    T mShared;
    Clock::time_point mLastSweep;
    uint64_t mSharedUses = 0;
};

#endif // BD_ADDRESSTABLE_H
