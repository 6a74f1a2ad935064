#ifndef BD_ROOMPARAMS_H
#define BD_ROOMPARAMS_H

// The rooms-file parameters of the room kinds, read anew at every use. Without a
// configuration (tools and tests that build no ConfigManager) every parameter reads as 0.

#include "rooms/RoomManager.h"
#include "utils/ConfigManager.h"

#include <cstdint>
#include <string>
#include <utility>

namespace RoomParams
{
inline int32_t getInt32(const std::string& key)
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigInt32(key) : 0;
}

inline uint32_t getUInt32(const std::string& key)
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigUInt32(key) : 0;
}

inline double getDouble(const std::string& key)
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigDouble(key) : 0.0;
}
}

class GameMap;

//! The factory of a kind that players build at a price per tile read from the rooms file.
template<typename RoomT>
class ParamPricedRoomFactory : public RoomFactory
{
public:
    ParamPricedRoomFactory(RoomType type, TileVisual visual, std::string name, std::string nameReadable,
        std::string costKey) :
        mType(type), mVisual(visual), mName(std::move(name)), mNameReadable(std::move(nameReadable)),
        mCostKey(std::move(costKey))
    {
    }

    RoomType getRoomType() const override { return mType; }
    TileVisual getTileVisual() const override { return mVisual; }
    const std::string& getName() const override { return mName; }
    const std::string& getNameReadable() const override { return mNameReadable; }
    int32_t getCostPerTile() const override { return RoomParams::getInt32(mCostKey); }
    Room* createRoom(GameMap* gameMap) const override { return new RoomT(gameMap); }

private:
    RoomType mType;
    TileVisual mVisual;
    std::string mName;
    std::string mNameReadable;
    std::string mCostKey;
};

#endif // BD_ROOMPARAMS_H
