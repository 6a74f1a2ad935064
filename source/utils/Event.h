#ifndef BD_EVENT_H
#define BD_EVENT_H

#include <cstdint>
#include <utility>
#include <vector>

//! Something that happened to a Subject. Its kind is its class; its keys say where or
//! when (their number and meaning depend on the kind).
class Event
{
public:
    Event() = default;
    explicit Event(std::vector<int32_t> keys) : mKeys(std::move(keys)) {}
    virtual ~Event() = default;

    const std::vector<int32_t>& getKeys() const { return mKeys; }

protected:
    std::vector<int32_t> mKeys;
};

//! A creature was added to the tile (x, y).
class CreatureMoved : public Event
{
public:
    CreatureMoved(int32_t tileX, int32_t tileY) : Event({tileX, tileY}) {}
};

//! The seconds value of the client's game time changed: keys minutes, seconds.
class ClockTick : public Event
{
public:
    ClockTick(int32_t minutes, int32_t seconds) : Event({minutes, seconds}) {}
};

#endif // BD_EVENT_H
