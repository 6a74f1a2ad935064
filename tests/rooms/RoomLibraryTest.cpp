/*
 * Checks how a library turns work into skill books. A creature gets a work spot through its
 * use-room action; useRoom then adds points while the creature stands at its place, and once 100
 * are gathered a book is laid on an unfurnished tile of the room. Books lying in the room take up
 * places, so admission and upkeep weigh workers and books against the active spots, and both need
 * a seat that is researching. The last case covers saving the points and absorbing another
 * library.
 */
#include "RoomUseFixture.h"

#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/BuildingObject.h"
#include "entities/SkillEntity.h"
#include "rooms/RoomLibrary.h"

#include <sstream>

using roomtest::RoomUseTest;

namespace
{
class RoomLibraryTest : public RoomUseTest
{
protected:
    void SetUp() override
    {
        RoomUseTest::SetUp();
        mScholar = addClass("Wizard", "Library 5 2.0");
        mBrute = addClass("Troll", "TrainingHall 5 1.0");
    }

    //! The seat starts researching (its first pending skill becomes current).
    void startResearch() { ASSERT_TRUE(seat(1)->setSkillTree(GameTest::skills({10, 3}))); }

    //! A 3 x 3 library (1..3, 1..3): one central spot (2, 2), no wall spot.
    RoomLibrary* buildLibrary() { return buildRoom<RoomLibrary>(rect(1, 1, 3, 3)); }

    //! A creature using the room through its use-room action, standing at its work position.
    Creature* worker(RoomLibrary& library, const CreatureDefinition* def)
    {
        // The work position lies 0.3 short of the centre of spot (2, 2) along y. useRoom gathers
        // points from there; from a corner of the room it sends the creature walking instead.
        Creature* creature = addCreature(def, seat(1), 2.0f, 1.7f);
        // The action is what claims a spot in the library, and clearing the action queue gives the
        // spot back. When the library refuses the creature, no spot is taken.
        creature->pushAction(std::make_unique<CreatureActionUseRoom>(*creature, library, false));
        return creature;
    }

    // Searches the whole map, so a book laid outside the room would be found too.
    std::vector<SkillEntity*> books()
    {
        std::vector<SkillEntity*> out;
        for (RenderedMovableEntity* entity : map().getRenderedMovableEntities())
            if (entity->getObjectType() == GameEntityType::skillEntity)
                out.push_back(static_cast<SkillEntity*>(entity));
        return out;
    }

    // The scholar's class has a Library affinity with efficiency 2.0. The brute's class names only
    // the training hall, so a library finds no affinity for it.
    const CreatureDefinition* mScholar = nullptr;
    const CreatureDefinition* mBrute = nullptr;
};
}

TEST_F(RoomLibraryTest, FurnitureOnTheSpotsAndNoBookOnAFurnishedTile)
{
    makeClaimedWall(2, 5, seat(1)); // a wall spot at (2, 4) toward +y (the row y + 2 is the room's)
    RoomLibrary* library = buildRoom<RoomLibrary>(rect(1, 1, 3, 4));
    EXPECT_EQ(std::vector<Tile*>{tile(2, 2)}, library->getActiveSpotsCentral());
    BuildingObject* furniture = library->getBuildingObjectFromTile(tile(2, 2));
    ASSERT_NE(nullptr, furniture);
    // Either mesh may stand on a central spot, so both are accepted.
    EXPECT_TRUE(furniture->getMeshName() == "Bookcase" || furniture->getMeshName() == "Podium");
    EXPECT_FLOAT_EQ(2.3f, furniture->getPosition().y);
    BuildingObject* shelf = library->getBuildingObjectFromTile(tile(2, 4));
    ASSERT_NE(nullptr, shelf);
    EXPECT_EQ("Bookshelf", shelf->getMeshName());
    EXPECT_EQ(std::vector<Tile*>{tile(2, 2)}, library->getUnusedSpots()); // walls are no work places

    // The furnished tile never takes a book, even once its spot is gone.
    library->removeCoveredTile(tile(1, 2));
    library->updateLayout();
    EXPECT_TRUE(library->getActiveSpotsCentral().empty());
    EXPECT_TRUE(library->getUnusedSpots().empty());
    EXPECT_FALSE(static_cast<const RoomLibraryTileData*>(library->getTileData(tile(2, 2)))->mCanHaveSkillEntity);
}

TEST_F(RoomLibraryTest, AdmitsWhileResearchingWithRoomForBooksAndAFreeSpot)
{
    RoomLibrary* library = buildLibrary();
    Creature* wizard = addCreature(mScholar, seat(1), 2.0f, 1.7f);
    EXPECT_FALSE(library->canAcceptCreature(wizard)); // nothing researched

    startResearch();
    EXPECT_TRUE(library->canAcceptCreature(wizard));

    // A book lying in the room fills the only place.
    SkillEntity* book = new SkillEntity(&map(), "Book", 10);
    book->addToGameMap();
    book->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    // Books are counted by where they lie at the moment, so moving this one out below is enough to
    // free its place.
    EXPECT_EQ(1u, library->countSkillEntities());
    EXPECT_FALSE(library->canAcceptCreature(wizard));
    book->setPosition(Ogre::Vector3(7.0f, 7.0f, 0.0f));
    EXPECT_EQ(0u, library->countSkillEntities());

    Creature* first = worker(*library, mScholar);
    EXPECT_EQ(tile(2, 2), library->getCreaturesSpots().at(first));
    EXPECT_FALSE(library->canAcceptCreature(wizard)); // no free spot left
    first->clearActionQueue();
    EXPECT_TRUE(library->getCreaturesSpots().empty());
    EXPECT_EQ(std::vector<Tile*>{tile(2, 2)}, library->getUnusedSpots());
}

TEST_F(RoomLibraryTest, WorkGathersPointsIntoBooks)
{
    startResearch();
    RoomLibrary* library = buildLibrary();
    Creature* wizard = worker(*library, mScholar);
    ASSERT_EQ(1u, library->getCreaturesSpots().size());
    wizard->setWakefulness(50.0);

    EXPECT_FALSE(library->useRoom(wizard, false));
    EXPECT_EQ(60, library->getSkillPoints()); // 30 x efficiency 2
    EXPECT_DOUBLE_EQ(48.0, wizard->getWakefulness());
    EXPECT_EQ(3, wizard->getJobCooldown());
    EXPECT_TRUE(books().empty());

    // useRoom does not refuse because of the job cooldown, so it can be called again at once. 60 +
    // 60 = 120 points make one book of 100 and leave 20.
    EXPECT_FALSE(library->useRoom(wizard, false));
    EXPECT_EQ(20, library->getSkillPoints());
    std::vector<SkillEntity*> made = books();
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(100, made[0]->getSkillPoints());
    EXPECT_EQ(seat(1), made[0]->getSeat());
    Tile* bookTile = made[0]->getPositionTile();
    ASSERT_NE(nullptr, bookTile);
    EXPECT_NE(tile(2, 2), bookTile);
    EXPECT_EQ(library, bookTile->getCoveringBuilding());
}

TEST_F(RoomLibraryTest, ClassWithoutLibraryAffinityWorksForNothing)
{
    startResearch();
    RoomLibrary* library = buildLibrary();
    Creature* troll = worker(*library, mBrute);
    // Less than the 2 that a turn costs the wizard in the test above, so the result must stop at 0
    // rather than go negative. Tiredness and cooldown apply even though no points are earned.
    troll->setWakefulness(1.0);
    mLog.clear();
    EXPECT_FALSE(library->useRoom(troll, false));
    EXPECT_EQ(0, library->getSkillPoints());
    EXPECT_DOUBLE_EQ(0.0, troll->getWakefulness());
    EXPECT_EQ(3, troll->getJobCooldown());
    const std::string line = "name=" + library->getName() + ", creature=" + troll->getName()
        + ", creatureRoomAffinityType=0";
    EXPECT_EQ(1u, criticalCount(line));
    std::vector<std::string> modules;
    for (const auto& logged : mLog.lines())
    {
        if (logged.message == line)
            modules.push_back(logged.module);
    }
    EXPECT_EQ(std::vector<std::string>{"RoomLibrary"}, modules);
}

TEST_F(RoomLibraryTest, WorkerAwayFromItsSpotIsSentThere)
{
    startResearch();
    RoomLibrary* library = buildLibrary();
    Creature* wizard = worker(*library, mScholar);
    wizard->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    wizard->clearDestinations(EntityAnimation::idleAnim, true, true);
    // Taken after the destinations are cleared, so that the one extra action below comes from
    // useRoom alone.
    const size_t before = wizard->getActions().size();
    EXPECT_FALSE(library->useRoom(wizard, false));
    EXPECT_EQ(0, library->getSkillPoints());
    EXPECT_EQ(before + 1, wizard->getActions().size()); // the walk toward the work tile
}

TEST_F(RoomLibraryTest, UpkeepSendsWorkersAwayWithoutResearchOrWithTooManyBooks)
{
    startResearch();
    RoomLibrary* library = buildRoom<RoomLibrary>(rect(1, 1, 5, 3)); // central spots (2, 2) and (4, 2)
    ASSERT_EQ(2, library->getNumActiveSpots());
    Creature* a = worker(*library, mScholar);
    worker(*library, mScholar);
    ASSERT_EQ(2u, library->getCreaturesSpots().size());

    // Two workers, two spots: one book is already one too many; one worker leaves per turn.
    SkillEntity* book = new SkillEntity(&map(), "Book", 10);
    book->addToGameMap();
    book->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    // Two workers and one book make 3 for 2 spots, so one worker goes. On the second turn 1 + 1
    // fits and nobody else leaves.
    library->doUpkeep();
    EXPECT_EQ(1u, library->getCreaturesSpots().size());
    library->doUpkeep();
    EXPECT_EQ(1u, library->getCreaturesSpots().size());

    // Research done: everybody leaves.
    ASSERT_TRUE(seat(1)->setSkillTree({}));
    (void)a;
    worker(*library, mScholar); // refused: nothing researched
    library->doUpkeep();
    EXPECT_TRUE(library->getCreaturesSpots().empty());
    EXPECT_EQ(0u, library->numCreaturesUsingRoom());
}

TEST_F(RoomLibraryTest, PointsAreSavedWithTheRoomAndNotTakenFromAnAbsorbedLibrary)
{
    RoomLibrary* library = buildLibrary();
    startResearch();
    Creature* wizard = worker(*library, mScholar);
    library->useRoom(wizard, false);
    std::ostringstream os;
    library->exportToStream(os);
    // The points are the last line of the entry: the final four characters are a newline, 60 and a
    // newline.
    EXPECT_EQ("\n60\n", os.str().substr(os.str().size() - 4));

    RoomLibrary* other = buildRoom<RoomLibrary>(rect(5, 5, 7, 7));
    Creature* otherWizard = worker(*other, mScholar);
    // The spot of this library is (6, 6), so its work position is (6.0, 5.7).
    otherWizard->setPosition(Ogre::Vector3(6.0f, 5.7f, 0.0f));
    other->useRoom(otherWizard, false);
    // Frees the spot before the merge. The sum of 2 below is then one spot in use by the first
    // wizard and one free spot taken over.
    otherWizard->clearActionQueue();
    library->absorbRoom(other);
    // Still the library's own 60 and not 120: points gathered by the absorbed room are not added.
    EXPECT_EQ(60, library->getSkillPoints());
    EXPECT_EQ(2u, library->getUnusedSpots().size() + library->getCreaturesSpots().size());
    EXPECT_TRUE(other->getUnusedSpots().empty());

    // A library entry without its points line is refused.
    RoomLibrary* read = new RoomLibrary(&map());
    // The stream ends after the tile line, just where the points would be read.
    std::istringstream missing("Library_9\t1\t1\n9\t9\n");
    EXPECT_FALSE(read->importFromStream(missing));
    read->addToGameMap();
}
