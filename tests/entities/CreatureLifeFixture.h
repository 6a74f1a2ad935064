#ifndef BD_TEST_ENTITIES_CREATURELIFEFIXTURE_H
#define BD_TEST_ENTITIES_CREATURELIFEFIXTURE_H

// A small server map with the rogue seat, three seats (1 and 2 human, 3 a computer), creature
// classes made from text and creatures placed on it: the ground for the tests of the creature
// turn, combat, moods, behaviours, effects and skills.

#include "EntityTestFixture.h"
#include "../utils/ConfigManagerTestSupport.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "utils/ConfigManager.h"
#include "utils/Random.h"

#include <memory>
#include <sstream>
#include <string>

namespace lifetest
{
using namespace entitytest;

//! The lines of the family blocks of a test class, each line a list entry.
struct ClassLines
{
    std::string skills;
    std::string behaviours;
    std::string moods;
};

class LifeTest : public ::testing::Test
{
protected:
    static constexpr int32_t SIZE = 9;

    void SetUp() override
    {
        Random::setSeed(7);
        mConfig.reset(new ConfigManager(mConfigFolder.configPath(), "", mConfigFolder.soundsPath()));
        ASSERT_TRUE(mMap.createNewMap(SIZE, SIZE));
        for (int32_t x = 0; x < SIZE; ++x)
            for (int32_t y = 0; y < SIZE; ++y)
            {
                mMap.getTile(x, y)->setFullness(0.0);
                mMap.getTile(x, y)->computeTileVisual();
            }
        mMap.setAllNeighbors();

        for (int32_t id = 0; id <= 3; ++id)
        {
            Seat* seat = new Seat(&mMap);
            seat->mId = id;
            seat->mTeamId = id;
            ASSERT_TRUE(mMap.addSeat(seat));
            mSeats.push_back(seat);
            if (id == 0)
                continue;
            Player* player = new Player(&mMap, id + 2);
            player->setNickname("player" + std::to_string(id));
            player->setIsHuman(id != 3);
            ASSERT_TRUE(mMap.addPlayer(player));
            player->setSeat(seat);
            seat->setPlayer(player);
        }
        mLog.clear();
    }

    Seat* seat(int32_t id) { return mSeats[static_cast<std::size_t>(id)]; }
    Tile* tile(int32_t x, int32_t y) { return mMap.getTile(x, y); }

    //! A class added to the map and kept by the fixture (a server map only borrows its
    //! classes); statistics: 10 HP (+2 a level), defenses 1 / 0.5 / 0.
    CreatureDefinition* makeClass(const std::string& name, CreatureJob job, const ClassLines& lines = ClassLines(),
        double healPerTurn = 0.0, int32_t turnsStunDropped = 0)
    {
        CreatureDefinition* def = new CreatureDefinition(name, job, name + ".mesh", "", 1, 1, 1, 1, 0.0, -1.0, 4, 100,
            job == CreatureJob::Worker ? 1.0 : 0.0, 0.0, job == CreatureJob::Worker ? 0.5 : 0.0, 0.0, 10.0, 2.0,
            healPerTurn, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.5, 0.0, 0.0, 0.0, 2, 100, 0, 1.0,
            turnsStunDropped);
        loadBlock(def, "CreatureSkills", lines.skills, &CreatureDefinition::loadCreatureSkills);
        loadBlock(def, "CreatureBehaviours", lines.behaviours, &CreatureDefinition::loadCreatureBehaviours);
        loadBlock(def, "MoodModifiers", lines.moods, &CreatureDefinition::loadMoodModifiers);
        return addClass(def);
    }

    //! Adds a class or a weapon to the map; the fixture keeps it.
    CreatureDefinition* addClass(CreatureDefinition* def) { return mOwned.addClass(mMap, def); }
    Weapon* addWeapon(Weapon* weapon) { return mOwned.addWeapon(mMap, weapon); }

    //! A creature of the class on the tile, added to the map (which owns it).
    Creature* spawn(const CreatureDefinition* def, int32_t seatId, int32_t x, int32_t y)
    {
        Creature* creature = new Creature(&mMap, def, seat(seatId),
            Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        creature->addToGameMap();
        creature->addEntityToPositionTile();
        return creature;
    }

    //! Whether the tile queries list the creatures standing on a tile (the map's sight of
    //! creatures builds on them); the tests that build on it check it first.
    bool tilesListCreatures()
    {
        CreatureDefinition* probeClass = makeClass("Probe", CreatureJob::Fighter);
        Creature* probe = spawn(probeClass, 3, 0, 0);
        std::vector<GameEntity*> found;
        tile(0, 0)->fillWithEntities(found, SelectionEntityWanted::creatureAlive, nullptr);
        probe->removeFromGameMap();
        probe->queueForDeletion();
        return !found.empty();
    }

    //! Whether the creature's orders (fight, flee) push their actions: the tests that build
    //! on them check it first, so that a fault there is named as such.
    bool ordersPushActions()
    {
        CreatureDefinition* probeClass = makeClass("Probe", CreatureJob::Fighter);
        Creature* probe = spawn(probeClass, 3, 8, 8);
        probe->flee();
        bool pushed = !probe->getActions().empty();
        probe->clearActionQueue();
        probe->removeFromGameMap();
        probe->queueForDeletion();
        return pushed;
    }

    //! What the map's turn does for a creature before its upkeep: its sight.
    void see(Creature* creature) { creature->computeVisibleTiles(); }

    LogCapture mLog;
    ConfigTest::ConfigFolder mConfigFolder;
    std::unique_ptr<ConfigManager> mConfig;
    RecordingServer mServer;
    OwnedDefinitions mOwned;
    GameMap mMap{true, GameMapType::gameMap};
    std::vector<Seat*> mSeats;

private:
    static void loadBlock(CreatureDefinition* def, const std::string& tag, const std::string& lines,
        void (*reader)(std::istream&, CreatureDefinition*))
    {
        if (lines.empty())
            return;
        std::istringstream block("[" + tag + "]\n" + lines + "\n[/" + tag + "]\n");
        std::string opening;
        block >> opening;
        reader(block, def);
    }
};
}

#endif // BD_TEST_ENTITIES_CREATURELIFEFIXTURE_H
