#ifndef BD_TILETESTSUPPORT_H
#define BD_TILETESTSUPPORT_H

// A small world for tile tests: the configuration of the fixtures, a log that keeps its
// lines, and a map with a grid of tiles and seats (each with a human player).

#include "../utils/ConfigManagerTestSupport.h"

#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "utils/ConfigManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace TileTest
{
//! A server that keeps what the map queues, so that the sounds tiles play can be read.
class CaptureServer : public BDServer
{
public:
    CaptureServer() { setConnected(true); }

    //! The spatial sounds queued since the last call, each "name x,y>player seat id".
    std::vector<std::string> takeSounds()
    {
        std::vector<std::string> sounds;
        for (const ServerNotification* notification : getQueuedNotifications())
        {
            if (notification->mType != ServerNotificationType::playSpatialSound)
                continue;
            BDPacket packet = notification->mPacket;
            int32_t type = 0;
            std::string name;
            int32_t x = 0;
            int32_t y = 0;
            packet >> type >> name >> x >> y;
            const Seat* seat = notification->mTargetPlayer == nullptr ? nullptr : notification->mTargetPlayer->getSeat();
            sounds.push_back(name + " " + std::to_string(x) + "," + std::to_string(y) + ">"
                + std::to_string(seat == nullptr ? -1 : seat->getId()));
        }
        clearNotificationQueue();
        return sounds;
    }
};

class World
{
public:
    //! The first world of a test creates the log and the configuration; a second one (the
    //! other side of the connection) shares them.
    explicit World(bool serverMap = true) :
        mOwnLog(LogManager::getSingletonPtr() == nullptr ? std::make_unique<ConfigTest::ScopedLog>() : nullptr),
        mConfig(ConfigManager::getSingletonPtr() == nullptr
                ? std::make_unique<ConfigManager>(mFolder.configPath(), std::string(), mFolder.soundsPath())
                : nullptr),
        mMap(serverMap, GameMapType::gameMap)
    {
        if (mOwnLog != nullptr)
            sLog = mOwnLog.get();
    }

    ~World()
    {
        mMap.freeMapMemory(EntityNotificationReason::gameMap);
    }

    //! A full grid of tiles of one type and fullness, linked as a loaded level is.
    void makeGrid(int32_t sizeX, int32_t sizeY, TileType type = TileType::dirt, double fullness = 100.0)
    {
        ASSERT_TRUE(mMap.allocateMapMemory(sizeX, sizeY));
        for (int32_t x = 0; x < sizeX; ++x)
        {
            for (int32_t y = 0; y < sizeY; ++y)
            {
                Tile* tile = new Tile(&mMap, x, y, type, fullness);
                tile->setName(Tile::buildName(x, y));
                ASSERT_TRUE(mMap.addTile(tile));
            }
        }
        for (int32_t x = 0; x < sizeX; ++x)
        {
            for (int32_t y = 0; y < sizeY; ++y)
                mMap.linkNeighbours(mMap.getTile(x, y));
        }
    }

    //! A seat of a team with a human player of the same id.
    Seat* addSeat(int32_t id, int32_t teamId)
    {
        Seat* seat = new Seat(&mMap);
        seat->mId = id;
        seat->mAvailableTeamIds = {teamId};
        seat->setTeamId(teamId);
        EXPECT_TRUE(mMap.addSeat(seat));
        Player* player = new Player(&mMap, id);
        player->setIsHuman(true);
        seat->setPlayer(player);
        EXPECT_TRUE(mMap.addPlayer(player));
        return seat;
    }

    //! Team indexes, allies and the tiles' change flags, as at game start.
    void startGame()
    {
        mMap.initTeamIds();
        for (Seat* seat : mMap.getSeats())
        {
            for (Seat* other : mMap.getSeats())
            {
                const std::vector<Seat*>& allies = seat->getAlliedSeats();
                if (other != seat && other->getTeamId() == seat->getTeamId()
                    && std::find(allies.begin(), allies.end(), other) == allies.end())
                {
                    seat->addAlliedSeat(other);
                }
            }
        }
        for (int32_t x = 0; x < mMap.getMapSizeX(); ++x)
        {
            for (int32_t y = 0; y < mMap.getMapSizeY(); ++y)
                mMap.getTile(x, y)->setSeats(mMap.getSeats());
        }
    }

    Tile* tile(int32_t x, int32_t y) { return mMap.getTile(x, y); }
    GameMap& map() { return mMap; }
    ConfigTest::ScopedLog& log() { return *sLog; }

private:
    static inline ConfigTest::ScopedLog* sLog = nullptr;
    std::unique_ptr<ConfigTest::ScopedLog> mOwnLog;
    ConfigTest::ConfigFolder mFolder;
    std::unique_ptr<ConfigManager> mConfig;
    GameMap mMap;
};
}

#endif // BD_TILETESTSUPPORT_H
