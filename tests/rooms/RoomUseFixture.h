#ifndef BD_TESTS_ROOMS_ROOMUSEFIXTURE_H
#define BD_TESTS_ROOMS_ROOMUSEFIXTURE_H

// A server map for the tests of the room kinds: claimed ground of seat 1 (team 1, human),
// seats 2 (team 1, computer) and 3 (team 2, human), a rooms parameter file the test can
// change, and helpers to build rooms and creatures.

#include "../entities/OwnedDefinitions.h"
#include "../game/GameTestSupport.h"
#include "../network/LogCapture.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/ConfigManager.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace roomtest
{
//! A test server that can be switched to the editor.
class RoomTestServer : public GameTest::TestServer
{
public:
    void setEditor(bool editor) { setServerMode(editor ? ServerMode::editor : ServerMode::none); }
};

class RoomUseTest : public ::testing::Test
{
protected:
    static constexpr int32_t MAP_SIZE = 10;

    void SetUp() override
    {
        GameTest::buildSkillTree();
        Random::setSeed(7);
        mParams = {
            {"TreasuryCostPerTile", "100"}, {"DormitoryCostPerTile", "50"}, {"HatcheryCostPerTile", "75"},
            {"HatcheryChickenSpawnRate", "3"}, {"LibraryCostPerTile", "80"}, {"LibrarySkillPointsBook", "100"},
            {"LibraryPointsPerWork", "30"}, {"LibraryWakefulnessPerWork", "2"}, {"LibraryCooldownWorkMin", "3"},
            {"LibraryCooldownWorkMax", "3"}, {"WorkshopCostPerTile", "90"}, {"WorkshopPointsPerWork", "1"},
            {"WorkshopWakefulnessPerWork", "2"}, {"WorkshopCooldownWorkMin", "4"}, {"WorkshopCooldownWorkMax", "4"},
            {"TrainHallCostPerTile", "60"}, {"TrainHallMaxTrainingLevel", "5"}, {"TrainHallBonusWallActiveSpot", "0.5"},
            {"TrainHallXpPerAttack", "4"}, {"TrainHallWakefulnessPerAttack", "3"}, {"TrainHallCooldownHitMin", "2"},
            {"TrainHallCooldownHitMax", "2"}};
        loadConfig();

        mMap.reset(new GameMap(true, GameMapType::gameMap));
        ASSERT_TRUE(mMap->createNewMap(MAP_SIZE, MAP_SIZE));
        mMap->setAllNeighbors();
        addSeat(1, 1, true);
        addSeat(2, 1, false);
        addSeat(3, 2, true);
        for (Seat* a : mMap->getSeats())
            for (Seat* b : mMap->getSeats())
                if (a != b && a->isAlliedSeat(b))
                    a->addAlliedSeat(b);
        for (int32_t x = 0; x < MAP_SIZE; ++x)
        {
            for (int32_t y = 0; y < MAP_SIZE; ++y)
            {
                Tile* t = tile(x, y);
                t->setSeats(mMap->getSeats());
                t->setFullness(0.0);
                t->claimTile(seat(1));
            }
        }
        mLog.clear();
    }

    void TearDown() override
    {
        mCreatures.clear();
        mMap.reset();
        mConfig.reset();
    }

    //! Changes one rooms parameter (the configuration is read again).
    void setParam(const std::string& key, const std::string& value)
    {
        mParams[key] = value;
        loadConfig();
    }

    Seat* seat(int32_t id) { return mMap->getSeatById(id); }
    Tile* tile(int32_t x, int32_t y) { return mMap->getTile(x, y); }
    GameMap& map() { return *mMap; }

    //! The tiles of the rectangle, by x then y.
    std::vector<Tile*> rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        std::vector<Tile*> tiles;
        for (int32_t x = x1; x <= x2; ++x)
            for (int32_t y = y1; y <= y2; ++y)
                tiles.push_back(tile(x, y));
        return tiles;
    }

    //! A claimed wall of the seat on (x, y).
    void makeClaimedWall(int32_t x, int32_t y, Seat* owner)
    {
        tile(x, y)->setFullness(100.0);
        tile(x, y)->claimTile(owner);
    }

    //! A room of the kind set up on the tiles, on the map and laid out (the map owns it).
    template <typename R>
    R* buildRoom(const std::vector<Tile*>& tiles, Seat* owner = nullptr)
    {
        R* room = new R(mMap.get());
        room->setupRoom(mMap->nextUniqueNameRoom(room->getType()), owner != nullptr ? owner : seat(1), tiles);
        room->addToGameMap();
        room->updateLayout();
        return room;
    }

    //! A class with a bed and room affinities given as "Library 5 2.0 ..." (may be empty).
    CreatureDefinition* addClass(const std::string& name, const std::string& affinities, int32_t bedX = 1,
        int32_t bedY = 1, int32_t bedPosX = 1, int32_t bedPosY = 1, CreatureJob job = CreatureJob::Fighter)
    {
        CreatureDefinition* def = new CreatureDefinition(name, job, name + ".mesh", name + "Bed", bedX, bedY, bedPosX,
            bedPosY, 0.0, -1.0);
        std::istringstream is(affinities + " [/RoomAffinity]");
        CreatureDefinition::loadRoomAffinity(is, def);
        return mOwned.addClass(*mMap, def);
    }

    //! A creature of the class at (x, y). Kept by the test, or registered with the map (which
    //! then owns it) when onMap.
    Creature* addCreature(const CreatureDefinition* def, Seat* owner, float x, float y, bool onMap = false)
    {
        auto creature = std::make_unique<Creature>(mMap.get(), def, owner, Ogre::Vector3(x, y, 0.0f));
        creature->setName(def->getClassName() + std::to_string(++mNbCreatures));
        Creature* raw = creature.get();
        if (onMap)
        {
            creature.release()->addToGameMap();
            raw->setPosition(Ogre::Vector3(x, y, 0.0f));
        }
        else
        {
            mCreatures.push_back(std::move(creature));
        }
        return raw;
    }

    //! The number of CRITICAL lines holding the text.
    size_t criticalCount(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : mLog.critical())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    //! Entities of a kind standing on a tile.
    static uint32_t count(Tile* t, GameEntityType type) { return t->numEntitiesByType(type); }

    networktest::LogCapture mLog;
    RoomTestServer mServer;

private:
    void loadConfig()
    {
        mConfig.reset();
        std::string rooms = "[Rooms]\n";
        for (const auto& entry : mParams)
            rooms += entry.first + " " + entry.second + "\n";
        rooms += "[/Rooms]\n";
        mFolder.write("rooms.cfg", rooms);
        mFolder.write("traps.cfg", "[Traps]\nCannonRange 6\nCannonWorkshopPointsPerTile 1\n"
            "SpikeWorkshopPointsPerTile 2\nBoulderWorkshopPointsPerTile 3\nWoodenDoorPointsPerTile 4\n[/Traps]\n");
        mConfig.reset(new ConfigManager(mFolder.configPath(), "", mFolder.soundsPath()));
    }

    void addSeat(int32_t id, int32_t team, bool human)
    {
        Seat* s = new Seat(mMap.get());
        s->mId = id;
        s->mTeamId = team;
        ASSERT_TRUE(mMap->addSeat(s));
        Player* player = new Player(mMap.get(), id);
        player->setNickname("player" + std::to_string(id));
        player->setIsHuman(human);
        ASSERT_TRUE(mMap->addPlayer(player));
        s->setPlayer(player);
        player->setSeat(s);
    }

    ConfigTest::ConfigFolder mFolder;
    std::map<std::string, std::string> mParams;
    std::unique_ptr<ConfigManager> mConfig;
    entitytest::OwnedDefinitions mOwned;
    std::unique_ptr<GameMap> mMap;
    std::vector<std::unique_ptr<Creature>> mCreatures;
    int32_t mNbCreatures = 0;
};
}

#endif // BD_TESTS_ROOMS_ROOMUSEFIXTURE_H
