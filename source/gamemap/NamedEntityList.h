#ifndef BD_NAMEDENTITYLIST_H
#define BD_NAMEDENTITYLIST_H

// The entities of one kind on a map, in the order they came, with an index by name beside the
// list: a server's messages name entities one by one (a refresh may name thousands), so finding
// one costs the same however many the map holds. The list keeps the order every walk of the map
// sees; the index gives what a walk of the list would find first for a name (names are unique
// in a game, but a map takes whatever it is given).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class GameEntity;

template<typename T>
class NamedEntityList
{
public:
    using const_iterator = typename std::vector<T*>::const_iterator;

    NamedEntityList() : mByName(0, std::hash<std::string>(), CountingEqual{&mNamesCompared}) {}
    NamedEntityList(const NamedEntityList&) = delete;
    NamedEntityList& operator=(const NamedEntityList&) = delete;

    const std::vector<T*>& items() const { return mItems; }
    const_iterator begin() const { return mItems.begin(); }
    const_iterator end() const { return mItems.end(); }
    std::size_t size() const { return mItems.size(); }
    bool empty() const { return mItems.empty(); }

    //! Appends the entity (no duplicate check) under its present name.
    void add(T* entity)
    {
        mItems.push_back(entity);
        mByName[entity->getName()].push_back(entity);
    }

    //! Takes the first equal pointer out; false when it is not listed.
    bool remove(const T* entity)
    {
        for (auto it = mItems.begin(); it != mItems.end(); ++it)
        {
            if (*it != entity)
                continue;
            mItems.erase(it);
            unindex(entity, entity->getName());
            return true;
        }
        return false;
    }

    //! The first listed entity of that name; null when none.
    T* find(const std::string& name) const
    {
        const auto it = mByName.find(name);
        return it != mByName.end() ? it->second.front() : nullptr;
    }

    void clear()
    {
        mItems.clear();
        mByName.clear();
    }

    //! The entity was listed under oldName and has taken another name: it is found by the new
    //! one from now on (nothing when it is not listed here).
    void renamed(const GameEntity* entity, const std::string& oldName)
    {
        const auto it = mByName.find(oldName);
        if (it == mByName.end())
            return;
        std::vector<T*>& named = it->second;
        T* listed = nullptr;
        std::size_t times = 0;
        for (auto at = named.begin(); at != named.end();)
        {
            if (static_cast<const GameEntity*>(*at) != entity)
            {
                ++at;
                continue;
            }
            listed = *at;
            ++times;
            at = named.erase(at);
        }
        if (listed == nullptr)
            return;
        if (named.empty())
            mByName.erase(it);
        std::vector<T*>& now = mByName[listed->getName()];
        if (now.empty())
        {
            now.assign(times, listed);
            return;
        }
        // The new name is taken already: its entities go in the list's order again.
        now.clear();
        for (T* item : mItems)
            if (item->getName() == listed->getName())
                now.push_back(item);
    }

    //! Names compared by the index's look-ups so far (a look-up compares one name, whatever
    //! the map holds).
    uint64_t namesCompared() const { return mNamesCompared.load(std::memory_order_relaxed); }

private:
    struct CountingEqual
    {
        // Counted by a look-up that changes nothing else: a count any reader may bump.
        std::atomic<uint64_t>* mCount;
        bool operator()(const std::string& a, const std::string& b) const
        {
            mCount->fetch_add(1, std::memory_order_relaxed);
            return a == b;
        }
    };

    void unindex(const T* entity, const std::string& name)
    {
        auto it = mByName.find(name);
        if (it == mByName.end() || !eraseFrom(it->second, entity))
        {
            // Renamed without a word to the map: looked for under every name, so that no
            // look-up ever finds an entity that left.
            for (it = mByName.begin(); it != mByName.end(); ++it)
                if (eraseFrom(it->second, entity))
                    break;
            if (it == mByName.end())
                return;
        }
        if (it->second.empty())
            mByName.erase(it);
    }

    static bool eraseFrom(std::vector<T*>& named, const T* entity)
    {
        for (auto at = named.begin(); at != named.end(); ++at)
        {
            if (*at != entity)
                continue;
            named.erase(at);
            return true;
        }
        return false;
    }

    std::atomic<uint64_t> mNamesCompared{0};
    std::vector<T*> mItems;
    std::unordered_map<std::string, std::vector<T*>, std::hash<std::string>, CountingEqual> mByName;
};

#endif // BD_NAMEDENTITYLIST_H
