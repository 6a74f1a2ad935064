#ifndef BD_TEST_ROOMS_ROOMTESTSUPPORT_H
#define BD_TEST_ROOMS_ROOMTESTSUPPORT_H

#include "../entities/EntityTestFixture.h"
#include "../utils/ConfigManagerTestSupport.h"

#include "entities/BuildingObject.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/ClientNotification.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "utils/ConfigManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace roomtest
{
using entitytest::RecordingServer;
using networktest::LogCapture;
using entitytest::readField;

//! A room kind for tests: any kind number, gold kept in one counter, and a record of the
//! spot hooks; it puts a building object on every new spot.
class TestRoom : public Room
{
public:
    TestRoom(GameMap* gameMap, RoomType type) : Room(gameMap), mType(type) {}

    RoomType getType() const override { return mType; }

    int32_t getTotalGold() const override { return mGold; }
    int32_t getTotalGoldStorage() const override { return mGoldCapacity; }
    int32_t depositGold(int32_t gold, Tile*) override
    {
        int32_t stored = std::min(gold, mGoldCapacity - mGold);
        mGold += stored;
        return stored;
    }
    int32_t withdrawGold(int32_t gold) override
    {
        int32_t taken = std::min(gold, mGold);
        mGold -= taken;
        return taken;
    }

    BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) override
    {
        mSpotEvents.push_back("create " + std::to_string(static_cast<int32_t>(place)) + " " + Tile::displayAsString(tile));
        if (!mPutObjects)
            return nullptr;
        return new BuildingObject(getGameMap(), *this, "Spot", tile, 0.0f, false);
    }
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override
    {
        mSpotEvents.push_back("remove " + std::to_string(static_cast<int32_t>(place)) + " " + Tile::displayAsString(tile));
        Room::removeSpotObject(place, tile);
    }

    RoomType mType;
    int32_t mGold = 0;
    int32_t mGoldCapacity = 0;
    bool mPutObjects = false;
    std::vector<std::string> mSpotEvents;
};

//! A factory of TestRoom for one kind number with a fixed price.
class TestRoomFactory : public RoomFactory
{
public:
    TestRoomFactory(RoomType type, int32_t price) : mType(type), mPrice(price), mName(RoomTypeNames::name(type)),
        mReadable(mName + " readable")
    {
    }

    RoomType getRoomType() const override { return mType; }
    TileVisual getTileVisual() const override { return TileVisual::nullTileVisual; }
    const std::string& getName() const override { return mName; }
    const std::string& getNameReadable() const override { return mReadable; }
    int32_t getCostPerTile() const override { return mPrice; }
    Room* createRoom(GameMap* gameMap) const override { return new TestRoom(gameMap, mType); }

    RoomType mType;
    int32_t mPrice;
    std::string mName;
    std::string mReadable;
};

//! Puts a test factory in the table for the test's lifetime, then puts back what was there.
class ScopedTestFactory
{
public:
    ScopedTestFactory(RoomType type, int32_t price) : mFactory(type, price)
    {
        mPrevious = RoomManager::getFactory(type);
        RoomManager::registerFactory(&mFactory);
    }
    ~ScopedTestFactory()
    {
        if (mPrevious != nullptr)
            RoomManager::registerFactory(mPrevious);
        else
            RoomManager::unregisterFactory(&mFactory);
    }

    TestRoomFactory mFactory;

private:
    const RoomFactory* mPrevious = nullptr;
};

//! A configuration whose rooms file holds the given lines, for the kinds that read prices.
class ScopedRoomConfig
{
public:
    explicit ScopedRoomConfig(const std::string& roomLines)
    {
        mFolder.write("rooms.cfg", "[Rooms]\n" + roomLines + "[/Rooms]\n");
        mConfig = std::make_unique<ConfigManager>(mFolder.configPath(), mFolder.userPath() + "config.cfg",
                                                  mFolder.soundsPath());
    }

private:
    ConfigTest::ConfigFolder mFolder;
    std::unique_ptr<ConfigManager> mConfig;
};

//! The price keys of every kind (the real kinds read them whenever a tile is sent).
inline const char* ALL_ROOM_PRICES = "DormitoryCostPerTile 20\nTreasuryCostPerTile 25\nWorkshopCostPerTile 30\n"
    "TrainHallCostPerTile 35\nLibraryCostPerTile 40\nHatcheryCostPerTile 45\nCryptCostPerTile 50\n"
    "PrisonCostPerTile 55\nWoodenBridgeCostPerTile 5\nStoneBridgeCostPerTile 10\nArenaCostPerTile 60\n"
    "CasinoCostPerTile 65\nTortureCostPerTile 70\n";

//! A server map of 10 x 10 claimed ground tiles: seats 1 and 3 (team 1, human and
//! computer) and seat 2 (team 2, human). Messages go through a recording server.
class RoomMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mMap.createNewMap(SIZE, SIZE));
        mMap.setAllNeighbors();
        const int32_t teams[] = {1, 2, 1};
        for (int32_t id = 1; id <= 3; ++id)
        {
            Seat* seat = new Seat(&mMap);
            seat->mId = id;
            seat->mTeamId = teams[id - 1];
            ASSERT_TRUE(mMap.addSeat(seat));
            Player* player = new Player(&mMap, id + 2);
            player->setNickname("player" + std::to_string(id));
            player->setIsHuman(id != 3);
            ASSERT_TRUE(mMap.addPlayer(player));
            seat->setPlayer(player);
            mSeats.push_back(seat);
        }
        for (Seat* a : mSeats)
            for (Seat* b : mSeats)
                if (a != b && a->mTeamId == b->mTeamId)
                    a->addAlliedSeat(b);
        for (int32_t x = 0; x < SIZE; ++x)
        {
            for (int32_t y = 0; y < SIZE; ++y)
            {
                Tile* t = mMap.getTile(x, y);
                t->setFullness(0.0);
                t->claimTile(seat(1));
                t->computeTileVisual();
            }
        }
        mLog.clear();
    }

    void TearDown() override
    {
        mMap.clearAll();
    }

    Seat* seat(int32_t id) { return mSeats[static_cast<std::size_t>(id - 1)]; }
    Player* player(int32_t id) { return seat(id)->getPlayer(); }
    Tile* tile(int32_t x, int32_t y) { return mMap.getTile(x, y); }

    //! The tiles of the rectangle, x outer and y inner.
    std::vector<Tile*> rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        std::vector<Tile*> tiles;
        for (int32_t x = x1; x <= x2; ++x)
            for (int32_t y = y1; y <= y2; ++y)
                tiles.push_back(tile(x, y));
        return tiles;
    }

    //! A room of the kind set up (not placed through the build steps) on the tiles.
    TestRoom* makeRoom(RoomType type, Seat* owner, const std::vector<Tile*>& tiles, const std::string& name)
    {
        TestRoom* room = new TestRoom(&mMap, type);
        room->setupRoom(name, owner, tiles);
        room->addToGameMap();
        return room;
    }

    bool logged(LogLevel level, const std::string& text) const
    {
        for (const auto& line : mLog.lines())
            if (line.level == static_cast<int32_t>(level) && line.message == text)
                return true;
        return false;
    }
    bool loggedContaining(LogLevel level, const std::string& text) const
    {
        for (const auto& line : mLog.lines())
            if (line.level == static_cast<int32_t>(level) && line.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    static constexpr int32_t SIZE = 10;
    LogCapture mLog;
    ScopedRoomConfig mConfig{ALL_ROOM_PRICES};
    RecordingServer mServer;
    GameMap mMap{true, GameMapType::gameMap};
    std::vector<Seat*> mSeats;
};

//! A tile list as a request body: count, then x and y of each.
inline void writeTiles(BDPacket& packet, const std::vector<Tile*>& tiles)
{
    packet << static_cast<uint32_t>(tiles.size());
    for (Tile* t : tiles)
        packet << t->getX() << t->getY();
}

inline std::vector<std::string> tileTexts(const std::vector<Tile*>& tiles)
{
    std::vector<std::string> out;
    for (Tile* t : tiles)
        out.push_back(Tile::displayAsString(t));
    return out;
}
}

#endif // BD_TEST_ROOMS_ROOMTESTSUPPORT_H
