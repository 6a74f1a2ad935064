#ifndef BD_TEST_ENTITIES_ENTITYTESTFIXTURE_H
#define BD_TEST_ENTITIES_ENTITYTESTFIXTURE_H

#include "../network/LogCapture.h"
#include "OwnedDefinitions.h"

#include "entities/Building.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "rooms/Room.h"
#include "traps/Trap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace entitytest
{
using networktest::LogCapture;

//! A listening server without sockets that records every packet it sends, queued or not.
class RecordingServer : public BDServer
{
public:
    struct Sent
    {
        Player* player;
        ServerNotificationType type;
        BDPacket fields; //!< read position just after the type
    };

    RecordingServer() { setConnected(true); }

    void setEditor(bool editor) { setServerMode(editor ? ServerMode::editor : ServerMode::none); }

    //! Sends the queue (as the server does after a turn) and hands back everything sent.
    std::vector<Sent> flush()
    {
        processServerNotifications();
        std::vector<Sent> out;
        out.swap(mSent);
        return out;
    }

protected:
    bool sendPacketToPlayer(Player* player, const BDPacket& packet) override
    {
        Sent sent{player, ServerNotificationType::loadLevel, packet};
        sent.fields >> sent.type;
        mSent.push_back(sent);
        return true;
    }

private:
    std::vector<Sent> mSent;
};

//! A building kind for tests: covers the tiles it reads with their hit points. It behaves
//! as the building base does, but is a real room (a dormitory) underneath, since a tile that
//! a room covers asks its room for the room's kind.
class TestBuilding : public Room
{
public:
    explicit TestBuilding(GameMap* gameMap, GameEntityType type = GameEntityType::room) :
        Room(gameMap), mType(type)
    {
    }

    GameEntityType getObjectType() const override { return mType; }
    RoomType getType() const override { return RoomType::dormitory; }
    void addToGameMap(GameMap*) override {}
    void removeFromGameMap(GameMap*) override { fireEntityRemoveFromGameMap(); }
    void restoreSeatsVision() override { Building::restoreSeatsVision(); }
    void exportHeadersToStream(std::ostream& os) const override { Building::exportHeadersToStream(os); }
    void creatureDropped(Creature* creature) override { Building::creatureDropped(creature); }
    void updateLayout(GameMap*) override { ++mLayoutUpdates; }
    double getPhysicalDefense() const override { return mPhysicalDefense; }

    void exportTileDataToStream(std::ostream& os, Tile*, TileData* tileData) const override
    {
        os << "\t" << tileData->mHP;
    }
    bool importTileDataFromStream(std::istream& is, Tile* tile, TileData* tileData) override
    {
        if (!(is >> tileData->mHP))
            return false;
        if (tileData->mHP > 0.0)
            coverTile(tile, tileData->mHP);
        else
            mCoveredTilesDestroyed.push_back(tile);
        return true;
    }

    //! Covers a tile with the given hit points (what a room or trap kind does).
    TileData* coverTile(Tile* tile, double hp)
    {
        TileData* data = getTileData(tile);
        if (data == nullptr)
        {
            data = createTileData(tile);
            mTileData[tile] = data;
        }
        data->mHP = hp;
        mCoveredTiles.push_back(tile);
        tile->setCoveringBuilding(this);
        return data;
    }

    GameEntityType mType;
    double mPhysicalDefense = 0.0;
    int mLayoutUpdates = 0;
};

//! A trap kind for tests: the owner of trap entities and doors; it never goes on the map.
class TestTrap : public Trap
{
public:
    explicit TestTrap(GameMap* gameMap) : Trap(gameMap) {}
    TrapType getType() const override { return TrapType::spike; }
    TrapEntity* makeTrapEntity(Tile*) override { return nullptr; }
};

//! A listener that records what it was told and answers as configured.
class RecordingListener : public GameEntityListener
{
public:
    explicit RecordingListener(const std::string& name, bool answer = true) : mName(name), mAnswer(answer) {}
    std::string getListenerName() const override { return mName; }
    bool notifyDead(GameEntity*) override { mEvents.push_back("dead"); return mAnswer; }
    bool notifyRemovedFromGameMap(GameEntity*) override { mEvents.push_back("removed"); return mAnswer; }
    bool notifyPickedUp(GameEntity*) override { mEvents.push_back("pickedUp"); return mAnswer; }
    bool notifyDropped(GameEntity*) override { mEvents.push_back("dropped"); return mAnswer; }

    std::string mName;
    bool mAnswer;
    std::vector<std::string> mEvents;
};

//! A server map of 6 x 6 ground tiles with three seats: 1 and 2 played by humans, 3 by the
//! computer. Messages go through a recording server.
class ServerMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mMap.createNewMap(6, 6));
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t y = 0; y < 6; ++y)
                mMap.getTile(x, y)->setFullness(0.0);

        for (int32_t id = 1; id <= 3; ++id)
        {
            Seat* seat = new Seat(&mMap);
            seat->mId = id;
            seat->mTeamId = id;
            ASSERT_TRUE(mMap.addSeat(seat));
            Player* player = new Player(&mMap, id + 2);
            player->setNickname("player" + std::to_string(id));
            player->setIsHuman(id != 3);
            ASSERT_TRUE(mMap.addPlayer(player));
            seat->setPlayer(player);
            mSeats.push_back(seat);
        }
        mLog.clear();
    }

    Seat* seat(int32_t id) { return mSeats[static_cast<std::size_t>(id - 1)]; }
    Player* player(int32_t id) { return seat(id)->getPlayer(); }
    Tile* tile(int32_t x, int32_t y) { return mMap.getTile(x, y); }

    //! Adds a class or a weapon to the map; the fixture keeps it.
    CreatureDefinition* addClass(CreatureDefinition* def) { return mOwned.addClass(mMap, def); }
    Weapon* addWeapon(Weapon* weapon) { return mOwned.addWeapon(mMap, weapon); }

    LogCapture mLog;
    RecordingServer mServer;
    OwnedDefinitions mOwned;
    GameMap mMap{true, GameMapType::gameMap};
    std::vector<Seat*> mSeats;
};

//! Reads one value of type T from a packet, failing the test when it is missing.
template <typename T>
T readField(BDPacket& packet)
{
    T value{};
    EXPECT_TRUE(packet >> value);
    return value;
}
}

#endif // BD_TEST_ENTITIES_ENTITYTESTFIXTURE_H
