#ifndef BD_TEST_CREATUREACTION_ACTIONTESTFIXTURE_H
#define BD_TEST_CREATUREACTION_ACTIONTESTFIXTURE_H

#include "../entities/EntityTestFixture.h"
#include "../utils/ConfigManagerTestSupport.h"

#include "creatureaction/CreatureAction.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/MovableGameEntity.h"
#include "rooms/Room.h"
#include "utils/ConfigManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace actiontest
{
using entitytest::ServerMapTest;

//! A room of any kind for tests; it accepts carried entities on its first tile when told to
//! and records what the carriers hand it.
class TestRoom : public Room
{
public:
    TestRoom(GameMap* gameMap, RoomType type) : Room(gameMap), mType(type) {}
    RoomType getType() const override { return mType; }
    bool hasCarryEntitySpot(GameEntity*) override { return mAcceptsCarried; }
    Tile* askSpotForCarriedEntity(GameEntity*) override { return getCoveredTile(0); }
    void notifyCarryingStateChanged(Creature*, GameEntity* carried) override { mHandedOver.push_back(carried); }
    int32_t getTotalGoldStorage() const override { return mGoldStorage; }

    RoomType mType;
    bool mAcceptsCarried = false;
    int32_t mGoldStorage = 0;
    std::vector<GameEntity*> mHandedOver;
};

//! A server map of 6 x 6 ground tiles (see ServerMapTest) with a fighter class and a worker
//! class, and helpers to run one step of a creature's top action.
class ActionTest : public ServerMapTest
{
protected:
    //! The configuration of the fixtures, for the whole suite (tiles read their worker limits
    //! from it, also while a test's map is destroyed).
    static void SetUpTestSuite()
    {
        if (ConfigManager::getSingletonPtr() != nullptr)
            return;
        sConfigFolder = new ConfigTest::ConfigFolder();
        sConfig = new ConfigManager(sConfigFolder->configPath(), std::string(), sConfigFolder->soundsPath());
    }
    static void TearDownTestSuite()
    {
        delete sConfig;
        sConfig = nullptr;
        delete sConfigFolder;
        sConfigFolder = nullptr;
    }
    static inline ConfigTest::ConfigFolder* sConfigFolder = nullptr;
    static inline ConfigManager* sConfig = nullptr;

    void SetUp() override
    {
        ServerMapTest::SetUp();
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t y = 0; y < 6; ++y)
                tile(x, y)->computeTileVisual();
        mFighter = addClass(new CreatureDefinition("Knight", CreatureJob::Fighter, "Knight.mesh"));
        mWorker = addClass(new CreatureDefinition("Digger", CreatureJob::Worker, "Digger.mesh", "", 1, 1, 1, 1, 0.0,
            -1.0, 15, 10, 0.3, 0.0, 0.5, 0.0));
        mLog.clear();
    }

    //! A creature owned by the test, placed on a tile but not on the map's lists.
    std::unique_ptr<Creature> make(const CreatureDefinition* def, Seat* owner, int32_t x = 2, int32_t y = 2)
    {
        auto creature = std::make_unique<Creature>(&mMap, def, owner,
            Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        creature->setName(def->getClassName() + std::to_string(++mCount));
        return creature;
    }

    //! A creature added to the map (the map owns it).
    Creature* addCreature(const CreatureDefinition* def, Seat* owner, int32_t x, int32_t y)
    {
        Creature* creature = make(def, owner, x, y).release();
        creature->addToGameMap();
        return creature;
    }

    //! A room on the map (the map owns it).
    TestRoom* addRoom(RoomType type, Seat* owner, const std::vector<Tile*>& tiles)
    {
        TestRoom* room = new TestRoom(&mMap, type);
        room->setupRoom("room" + std::to_string(++mCount), owner, tiles);
        room->addToGameMap();
        return room;
    }

    //! One step of the top action.
    static bool step(Creature& creature)
    {
        std::function<bool()> call = creature.peekAction()->action();
        return call();
    }

    bool logged(const std::string& text) const
    {
        for (const auto& line : mLog.lines())
            if (line.message == text)
                return true;
        return false;
    }

    //! Whether a chat line with that text went to the player (sends the queue).
    bool chatSent(Player* player, const std::string& text)
    {
        for (auto& sent : mServer.flush())
        {
            if (sent.player != player || sent.type != ServerNotificationType::chatServer)
                continue;
            std::string msg;
            if ((sent.fields >> msg) && msg == text)
                return true;
        }
        return false;
    }

    CreatureDefinition* mFighter = nullptr;
    CreatureDefinition* mWorker = nullptr;
    int mCount = 0;
};
}

#endif // BD_TEST_CREATUREACTION_ACTIONTESTFIXTURE_H
