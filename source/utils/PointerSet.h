#ifndef BD_POINTERSET_H
#define BD_POINTERSET_H

// A set of pointers that says whether a pointer is new, for lists built without duplicates
// (what the creatures of a tile range see): open addressing in one array, so a look-up costs
// the same whatever the list's length, where a search of the list grows with it.

#include <cstddef>
#include <cstdint>
#include <vector>

class PointerSet
{
public:
    explicit PointerSet(std::size_t expected = 32) { mSlots.assign(capacityFor(expected), nullptr); }

    //! True when the pointer was not in the set (it is now). Null is never taken.
    bool insert(const void* pointer)
    {
        if (pointer == nullptr)
            return false;
        if ((mCount + 1) * 2 > mSlots.size())
            grow();
        if (!place(mSlots, pointer))
            return false;
        ++mCount;
        return true;
    }

    std::size_t size() const { return mCount; }

private:
    static std::size_t capacityFor(std::size_t expected)
    {
        std::size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        return capacity;
    }

    static bool place(std::vector<const void*>& slots, const void* pointer)
    {
        const std::size_t mask = slots.size() - 1;
        uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
        key *= 0x9E3779B97F4A7C15ull;
        std::size_t index = static_cast<std::size_t>(key >> 32) & mask;
        while (slots[index] != nullptr)
        {
            if (slots[index] == pointer)
                return false;
            index = (index + 1) & mask;
        }
        slots[index] = pointer;
        return true;
    }

    void grow()
    {
        std::vector<const void*> slots(mSlots.size() * 2, nullptr);
        for (const void* pointer : mSlots)
            if (pointer != nullptr)
                place(slots, pointer);
        mSlots.swap(slots);
    }

    std::vector<const void*> mSlots;
    std::size_t mCount = 0;
};

#endif // BD_POINTERSET_H
