/*
 * Follows a workshop from the choice of a trap type, through the work of a smith, to the finished
 * kits on its floor. The upkeep does the choosing and the crafting, while useRoom only adds
 * points, so a test runs one upkeep to get a trap type before a smith can start and another to
 * turn points into a kit. A choice needs a trap that lacks kits and a worker on the map, which is
 * why the tests set up both. The last test writes points and trap type out and reads them back.
 */
#include "RoomUseFixture.h"

#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/BuildingObject.h"
#include "entities/CraftedTrap.h"
#include "rooms/RoomWorkshop.h"
#include "traps/TrapSpike.h"
#include "traps/TrapType.h"

#include <sstream>

using roomtest::RoomUseTest;

namespace
{
class RoomWorkshopTest : public RoomUseTest
{
protected:
    void SetUp() override
    {
        // Creates the map and the configuration that the two classes below depend on.
        RoomUseTest::SetUp();
        mSmith = addClass("Smith", "Workshop 5 1.0");
        mImp = addClass("Imp", "", 1, 1, 1, 1, CreatureJob::Worker);
    }

    //! A spike trap of seat 1 on (6..7, 7) waiting for two kits.
    void addSpikeTrap()
    {
        // Two tiles need one kit each, which is the demand the tests count against.
        TrapSpike* trap = new TrapSpike(&map());
        trap->setupTrap("Spike_1", seat(1), rect(6, 7, 7, 7));
        trap->addToGameMap();
    }

    CraftedTrap* addKit(TrapType type, float x, float y)
    {
        CraftedTrap* kit = new CraftedTrap(&map(), "Kit", type);
        kit->setSeat(seat(1));
        kit->addToGameMap();
        // The kit needs a tile under it: kitsIn looks at the position tile to decide where a kit
        // lies.
        kit->setPosition(Ogre::Vector3(x, y, 0.0f));
        return kit;
    }

    std::vector<CraftedTrap*> kitsIn(RoomWorkshop& workshop)
    {
        std::vector<CraftedTrap*> out;
        for (RenderedMovableEntity* entity : map().getRenderedMovableEntities())
        {
            Tile* t = entity->getPositionTile();
            // A carried kit has no position tile and is skipped. The others count only if this
            // very workshop covers their tile.
            if (entity->getObjectType() == GameEntityType::craftedTrap && t != nullptr
                && t->getCoveringBuilding() == &workshop)
                out.push_back(static_cast<CraftedTrap*>(entity));
        }
        return out;
    }

    //! A smith using the workshop, standing beside the machine of the spot (2, 2).
    Creature* smith(RoomWorkshop& workshop)
    {
        Creature* creature = addCreature(mSmith, seat(1), 2.7f, 2.0f);
        // The workshop must already have a trap type here, or it would not accept the smith.
        creature->pushAction(std::make_unique<CreatureActionUseRoom>(*creature, workshop, false));
        return creature;
    }

    const CreatureDefinition* mSmith = nullptr;
    const CreatureDefinition* mImp = nullptr;
};
}

TEST_F(RoomWorkshopTest, TrapTypeIsChosenOnlyForReachableTrapsStillNeedingKits)
{
    RoomWorkshop* workshop = buildRoom<RoomWorkshop>(rect(1, 1, 3, 3));
    addSpikeTrap();
    workshop->doUpkeep();
    EXPECT_EQ(TrapType::nullTrapType, workshop->getTrapType()); // no worker to reach the traps
    // No creature is needed for the question: with null the answer is no while there is no trap
    // type and yes once one is chosen.
    EXPECT_FALSE(workshop->canAcceptCreature(nullptr));

    // Registered with the map, unlike the smiths, so that the workshop can find a worker there.
    addCreature(mImp, seat(1), 5.0f, 5.0f, true);
    addKit(TrapType::spike, 8.0f, 8.0f);
    addKit(TrapType::spike, 8.0f, 9.0f);
    workshop->doUpkeep();
    EXPECT_EQ(TrapType::nullTrapType, workshop->getTrapType()); // two kits lie ready for two tiles

    addKit(TrapType::cannon, 9.0f, 9.0f); // another type does not count
    // Walks over a copy of the list, so that moving an entity cannot disturb the loop.
    for (RenderedMovableEntity* entity : std::vector<RenderedMovableEntity*>(map().getRenderedMovableEntities()))
    {
        if (entity->getObjectType() == GameEntityType::craftedTrap
            && static_cast<CraftedTrap*>(entity)->getTrapType() == TrapType::spike)
        {
            entity->setPosition(Ogre::Vector3(0.0f, 9.0f, 0.0f));
            // One of the two spike kits no longer counts as ready, so 2 tiles - 1 kit leaves one
            // to craft.
            entity->removeEntityFromPositionTile(); // carried: no longer lying on the map
            break;
        }
    }
    workshop->doUpkeep();
    EXPECT_EQ(TrapType::spike, workshop->getTrapType());
    EXPECT_TRUE(workshop->canAcceptCreature(nullptr));
}

TEST_F(RoomWorkshopTest, WorkAddsPointsAndTheUpkeepCraftsKitsOnFreeTiles)
{
    // A spike kit costs 2 points in the fixture's traps.cfg, so one work step of 3 pays for one
    // kit and leaves 1.
    setParam("WorkshopPointsPerWork", "3");
    RoomWorkshop* workshop = buildRoom<RoomWorkshop>(rect(1, 1, 3, 3));
    addSpikeTrap();
    addCreature(mImp, seat(1), 5.0f, 5.0f, true);
    workshop->doUpkeep();
    ASSERT_EQ(TrapType::spike, workshop->getTrapType());

    Creature* creature = smith(*workshop);
    ASSERT_EQ(1u, workshop->getCreaturesSpots().size());
    creature->setWakefulness(10.0);
    EXPECT_FALSE(workshop->useRoom(creature, false));
    EXPECT_EQ(3, workshop->getWorkshopPoints());
    // Work costs 2 wakefulness, and the cooldown is fixed because its minimum and maximum are both
    // 4.
    EXPECT_DOUBLE_EQ(8.0, creature->getWakefulness());
    EXPECT_EQ(4, creature->getJobCooldown());
    EXPECT_TRUE(kitsIn(*workshop).empty()); // the work itself never crafts

    workshop->doUpkeep();
    std::vector<CraftedTrap*> kits = kitsIn(*workshop);
    ASSERT_EQ(1u, kits.size());
    EXPECT_EQ(TrapType::spike, kits[0]->getTrapType());
    EXPECT_EQ(seat(1), kits[0]->getSeat());
    EXPECT_NE(tile(2, 2), kits[0]->getPositionTile()); // never on the machine's tile
    EXPECT_EQ(1, workshop->getWorkshopPoints()); // the rest carries over
    EXPECT_EQ(TrapType::nullTrapType, workshop->getTrapType()); // the next upkeep chooses again
    // Chooses the type again but crafts nothing, as the 1 point left is below the price of 2.
    workshop->doUpkeep();
    EXPECT_EQ(TrapType::spike, workshop->getTrapType()); // one kit is still missing
    EXPECT_EQ(1u, kitsIn(*workshop).size());
}

TEST_F(RoomWorkshopTest, TooManyKitsLyingHereStopTheCrafting)
{
    // Ten points would pay for several spike kits, so a lack of points cannot be what stops the
    // crafting.
    setParam("WorkshopPointsPerWork", "10");
    RoomWorkshop* workshop = buildRoom<RoomWorkshop>(rect(1, 1, 3, 3));
    addSpikeTrap();
    addCreature(mImp, seat(1), 5.0f, 5.0f, true);
    workshop->doUpkeep();
    Creature* creature = smith(*workshop);
    workshop->useRoom(creature, false);
    // Frees the spot, because the limit on kits depends on who is working as well as on the active
    // spots.
    creature->clearActionQueue();
    ASSERT_TRUE(workshop->getCreaturesSpots().empty());

    addKit(TrapType::cannon, 1.0f, 1.0f);
    addKit(TrapType::cannon, 1.0f, 2.0f); // 2 kits here, 1 active spot, nobody working
    workshop->doUpkeep();
    EXPECT_EQ(2u, kitsIn(*workshop).size());
    // The points are kept in full while crafting is held back.
    EXPECT_EQ(10, workshop->getWorkshopPoints());
}

TEST_F(RoomWorkshopTest, MachineTileTakesKitsAgainOnceItsSpotIsGone)
{
    RoomWorkshop* workshop = buildRoom<RoomWorkshop>(rect(1, 1, 3, 3));
    BuildingObject* machine = workshop->getBuildingObjectFromTile(tile(2, 2));
    ASSERT_NE(nullptr, machine);
    EXPECT_FLOAT_EQ(2.2f, machine->getPosition().y);
    auto canHave = [&](Tile* t) {
        return static_cast<const RoomWorkshopTileData*>(workshop->getTileData(t))->mCanHaveCraftedTrap;
    };
    EXPECT_FALSE(canHave(tile(2, 2)));
    // Taking away the corner breaks the 3 x 3 block around (2, 2), which ends its spot. The tile
    // is opened to kits again when the layout is updated.
    workshop->removeCoveredTile(tile(1, 1));
    workshop->updateLayout();
    EXPECT_TRUE(canHave(tile(2, 2)));
    EXPECT_TRUE(workshop->getUnusedSpots().empty());
}

TEST_F(RoomWorkshopTest, PointsAndTrapTypeAreSavedWithTheRoom)
{
    setParam("WorkshopPointsPerWork", "1");
    RoomWorkshop* workshop = buildRoom<RoomWorkshop>(rect(1, 1, 3, 3));
    addSpikeTrap();
    addCreature(mImp, seat(1), 5.0f, 5.0f, true);
    workshop->doUpkeep();
    workshop->useRoom(smith(*workshop), false);
    std::ostringstream os;
    workshop->exportToStream(os);
    // The saved room ends with its own line: 1 point from one work step, a tab, and 2 for the
    // spike type. The last five characters are exactly that line with the line break before it.
    EXPECT_EQ("\n1\t2\n", os.str().substr(os.str().size() - 5));

    const struct
    {
        // The text after the common room data: points and trap type. Only the first is complete;
        // the others lack the type, name a type that does not exist, or are empty.
        const char* extra;
        bool ok;
    } cases[] = {{"7\t3\n", true}, {"7\n", false}, {"7\t9\n", false}, {"", false}};
    int32_t y = 5;
    for (const auto& c : cases)
    {
        RoomWorkshop* read = new RoomWorkshop(&map());
        // The row goes up with each case, so the four rooms use different tiles, (9, 5) to (9, 8).
        std::istringstream is("Workshop_9\t1\t1\n9\t" + std::to_string(y++) + "\n" + c.extra);
        EXPECT_EQ(c.ok, read->importFromStream(is)) << c.extra;
        // Handed to the map even when reading failed, so that the map owns the room and no case
        // has to delete it.
        read->addToGameMap();
        if (c.ok)
        {
            EXPECT_EQ(7, read->getWorkshopPoints());
            EXPECT_EQ(TrapType::boulder, read->getTrapType());
        }
        else
        {
            // The number 9 must not end up as the room's trap type after a failed read.
            EXPECT_NE(TrapType(9), read->getTrapType());
        }
    }
}
