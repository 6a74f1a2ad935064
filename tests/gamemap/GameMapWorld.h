#ifndef BD_TESTS_GAMEMAPWORLD_H
#define BD_TESTS_GAMEMAPWORLD_H

// A small server map drawn from text rows, with the rogue seat and two or more seats, for the
// turn, flood-fill, route and query tests.
//   '.' dirt floor   '~' water   '^' lava   '#' rock wall   'D' dirt wall   'G' gold wall
//   'g' gem floor
// Row k of the text is y = k; column k is x = k.

#include "../utils/ConfigManagerTestSupport.h"

#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "utils/ConfigManager.h"

#include <memory>
#include <string>
#include <vector>

//! A server whose queue keeps the messages (it counts as connected).
class QueueingServer : public BDServer
{
public:
    QueueingServer() { setConnected(true); }

protected:
    bool sendPacketToPlayer(Player*, const BDPacket&) override { return true; }
};

//! A queued message read back: its type and the packet positioned after the type.
struct ReadNotification
{
    ServerNotificationType mType;
    Player* mTarget;
    BDPacket mPacket;
};

inline std::vector<ReadNotification> readQueuedNotifications()
{
    std::vector<ReadNotification> out;
    BDServer* server = BDServer::getSingletonPtr();
    if (server == nullptr)
        return out;
    for (const ServerNotification* n : server->getQueuedNotifications())
    {
        ReadNotification r{n->mType, n->mTargetPlayer, BDPacket()};
        r.mPacket.append(n->mPacket.getData(), n->mPacket.getDataSize());
        int32_t type = 0;
        r.mPacket >> type;
        out.push_back(std::move(r));
    }
    return out;
}

//! The map's protected parts that tests set up directly.
class TestGameMap : public GameMap
{
public:
    TestGameMap() : GameMap(true, GameMapType::gameMap) {}
    void bindTileSet(const TileSet* tileSet, const TileSetHighMap* highMap)
    {
        mTileSet = tileSet;
        mTileSetHighMap = highMap;
    }
};

class GameMapWorld
{
public:
    //! Seats: the rogue seat (id 0, team 0), then one seat per team id given (ids 1, 2, ...).
    //! gameConfig: lines added to the "[GameConfig]" block of the configuration.
    GameMapWorld(const std::vector<std::string>& rows, const std::vector<int32_t>& teamIds = {1, 2},
        const std::string& gameConfig = "")
    {
        if (!gameConfig.empty())
            mConfigFolder.replace("global.cfg", "[GameConfig]\n", "[GameConfig]\n" + gameConfig);
        mConfig.reset(new ConfigManager(mConfigFolder.configPath(), "", mConfigFolder.soundsPath()));
        mMap.reset(new TestGameMap());
        const int32_t height = static_cast<int32_t>(rows.size());
        const int32_t width = static_cast<int32_t>(rows.at(0).size());
        mMap->createNewMap(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                paint(mMap->getTile(x, y), rows[y][x]);
        mMap->setAllNeighbors();

        addSeat(0, 0);
        int32_t id = 1;
        for (int32_t team : teamIds)
            addSeat(id++, team);
    }

    ~GameMapWorld()
    {
        mMap.reset();
        mConfig.reset();
    }

    static void paint(Tile* tile, char c)
    {
        switch (c)
        {
        case '.': setTile(tile, TileType::dirt, 0.0); break;
        case '~': setTile(tile, TileType::water, 0.0); break;
        case '^': setTile(tile, TileType::lava, 0.0); break;
        case '#': setTile(tile, TileType::rock, 100.0); break;
        case 'D': setTile(tile, TileType::dirt, 100.0); break;
        case 'G': setTile(tile, TileType::gold, 100.0); break;
        case 'g': setTile(tile, TileType::gem, 0.0); break;
        default: break;
        }
    }

    static void setTile(Tile* tile, TileType type, double fullness)
    {
        tile->setType(type);
        tile->setFullness(fullness);
        tile->computeTileVisual();
    }

    Seat* addSeat(int32_t id, int32_t teamId)
    {
        Seat* seat = new Seat(mMap.get());
        seat->mId = id;
        seat->mTeamId = teamId;
        if (!mMap->addSeat(seat))
        {
            delete seat;
            return nullptr;
        }
        mSeats.push_back(seat);
        return seat;
    }

    //! A human (or computer) player for the seat, owned by the map.
    Player* addPlayer(Seat* seat, bool human)
    {
        Player* player = new Player(mMap.get(), seat->getId());
        player->setNickname("player" + std::to_string(seat->getId()));
        player->setIsHuman(human);
        player->setSeat(seat);
        seat->setPlayer(player);
        mMap->addPlayer(player);
        return player;
    }

    //! Team numbers, flood-fill tables and colours: what the server does when a game starts.
    void startFloodFill() { mMap->initTeamIds(); }

    Tile* tile(int32_t x, int32_t y) const { return mMap->getTile(x, y); }
    GameMap& map() { return *mMap; }
    TestGameMap& testMap() { return *mMap; }
    Seat* seat(size_t index) const { return mSeats.at(index); }
    ConfigTest::ScopedLog& log() { return mLog; }

private:
    ConfigTest::ScopedLog mLog;
    ConfigTest::ConfigFolder mConfigFolder;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<TestGameMap> mMap;
    std::vector<Seat*> mSeats;
};

#endif // BD_TESTS_GAMEMAPWORLD_H
