/*
 * Checks how a dormitory hands out beds and keeps them in step with their owners: fitting and
 * turning a bed, claiming and releasing it, carrying a knocked out owner to it, saving and reading
 * it, and merging two rooms. A claim starts from a corner tile and gives back the sleep tile,
 * which becomes the creature's home; a release later finds the bed through that home tile. So the
 * home must be set after a claim, and when a creature moves it must change only once the old bed
 * is released. Beds read from a level stay pending by creature name until restoreSeatsVision links
 * them.
 */
#include "RoomUseFixture.h"

#include "creatureaction/CreatureAction.h"
#include "entities/BuildingObject.h"
#include "rooms/RoomDormitory.h"

#include <sstream>

using roomtest::RoomUseTest;

namespace
{
// The map, seats, creature classes and log come from the base fixture; only the two bed helpers
// are added here.
class RoomDormitoryTest : public RoomUseTest
{
protected:
    static Creature* owner(const RoomDormitory& room, Tile* t)
    {
        // The tile must be one the room covers, since its data is used without a check. A null
        // result means that no bed holds the tile.
        return static_cast<const RoomDormitoryTileData*>(room.getTileData(t))->mCreature;
    }

    //! Claims a bed with its corner at (x, y) and makes the sleep tile the creature's home.
    static Tile* claim(RoomDormitory& room, Creature* creature, Tile* corner)
    {
        // The corner and the sleep tile differ when the class sleeps elsewhere in its bed. Null
        // means the bed could not be placed; the creature then keeps the home it had.
        Tile* sleepTile = room.claimBedOnTile(corner, creature);
        if (sleepTile != nullptr)
            creature->setHomeTile(sleepTile);
        return sleepTile;
    }
};
}

TEST_F(RoomDormitoryTest, LongBedTurnsToFitANarrowDormitory)
{
    // A 2 x 1 bed sleeping in its second column, in a dormitory 1 wide and 2 long along y.
    RoomDormitory* dorm = buildRoom<RoomDormitory>(rect(1, 1, 1, 2));
    const CreatureDefinition* def = addClass("Troll", "", 2, 1, 2, 1);
    Creature* troll = addCreature(def, seat(1), 1.0f, 1.0f);

    // checkBedFits tests the sizes just as given: unturned, the bed would need (2, 1), which lies
    // outside the room. Trying the turned bed is left to claimBedOnTile, which succeeds next.
    EXPECT_FALSE(dorm->checkBedFits(tile(1, 1), 2, 1, dorm->getFreeBedTiles()));
    Tile* sleepTile = claim(*dorm, troll, tile(1, 1));
    ASSERT_EQ(tile(1, 2), sleepTile); // column and row swapped: (1 + 1 - 1, 1 + 2 - 1)
    ASSERT_EQ(1u, dorm->getBeds().size());
    const DormitoryBed& bed = dorm->getBeds()[0];
    EXPECT_DOUBLE_EQ(90.0, bed.mRotation);
    EXPECT_EQ((std::vector<Tile*>{tile(1, 1), tile(1, 2)}), bed.mTiles);
    // An unturned bed gives (0, -1), as the next test shows; turning it swaps the two parts.
    EXPECT_EQ(Ogre::Vector3(-1.0f, 0.0f, 0.0f), dorm->getSleepDirection(troll)); // (dy, dx)
    EXPECT_EQ(troll, owner(*dorm, tile(1, 1)));

    BuildingObject* object = dorm->getBuildingObjectFromTile(sleepTile);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ("TrollBed", object->getMeshName());
    // The object is registered under the sleep tile but stands in the middle of the bed: tiles (1,
    // 1) and (1, 2) give x = 1 and y = (1 + 2) / 2 = 1.5.
    EXPECT_FLOAT_EQ(1.0f, object->getPosition().x);
    EXPECT_FLOAT_EQ(1.5f, object->getPosition().y);
}

TEST_F(RoomDormitoryTest, BedFittingBothWaysIsNotTurned)
{
    RoomDormitory* dorm = buildRoom<RoomDormitory>(rect(1, 1, 2, 2));
    const CreatureDefinition* def = addClass("Troll", "", 2, 1, 1, 1);
    Creature* troll = addCreature(def, seat(1), 1.0f, 1.0f);
    ASSERT_EQ(tile(1, 1), claim(*dorm, troll, tile(1, 1)));
    // In a 2 x 2 room both directions fit, and the unturned one wins.
    EXPECT_DOUBLE_EQ(0.0, dorm->getBeds()[0].mRotation);
    EXPECT_EQ((std::vector<Tile*>{tile(1, 1), tile(2, 1)}), dorm->getBeds()[0].mTiles);
    EXPECT_EQ(Ogre::Vector3(0.0f, -1.0f, 0.0f), dorm->getSleepDirection(troll));

    // A tile inside that bed cannot be another creature's corner.
    Creature* other = addCreature(def, seat(1), 1.0f, 2.0f);
    // The bed of the first creature covers (1, 1) and (2, 1), so (2, 1) is taken although it is
    // not that bed's corner.
    EXPECT_EQ(nullptr, dorm->claimBedOnTile(tile(2, 1), other));
    EXPECT_EQ(tile(1, 2), claim(*dorm, other, tile(1, 2)));
    // Two beds of two tiles fill the four tiles of the room, which leaves no corner to find.
    EXPECT_TRUE(dorm->getFreeBedTiles().empty());
    EXPECT_EQ(nullptr, dorm->findBedTileForCreature(other));
}

TEST_F(RoomDormitoryTest, FindingACornerNeedsEnoughFreeTilesWithHitPoints)
{
    // A strip of three tiles: the 2 x 2 bed fits in neither direction, while the 3 x 1 bed fits
    // exactly, from (1, 1).
    RoomDormitory* dorm = buildRoom<RoomDormitory>(rect(1, 1, 3, 1));
    const CreatureDefinition* big = addClass("Dragon", "", 2, 2, 1, 1);
    const CreatureDefinition* flat = addClass("Snake", "", 3, 1, 1, 1);
    const CreatureDefinition* broken = addClass("Ghost", "", 0, 1, 1, 1);

    EXPECT_EQ(nullptr, dorm->findBedTileForCreature(addCreature(big, seat(1), 1.0f, 1.0f)));
    EXPECT_EQ(tile(1, 1), dorm->findBedTileForCreature(addCreature(flat, seat(1), 1.0f, 1.0f)));

    // A tile without hit points is never part of a bed.
    const_cast<TileData*>(dorm->getTileData(tile(2, 1)))->mHP = 0.0;
    // With the middle tile out, only (1, 1) and (3, 1) are usable, and the bed needs three tiles
    // in a row.
    EXPECT_EQ(nullptr, dorm->findBedTileForCreature(addCreature(flat, seat(1), 1.0f, 1.0f)));

    mLog.clear();
    Creature* ghost = addCreature(broken, seat(1), 1.0f, 1.0f);
    EXPECT_EQ(nullptr, dorm->findBedTileForCreature(ghost));
    // A class with a zero bed size is refused with a log line that names the creature, rather than
    // passing for a bed that needs no tiles. The log was cleared first so that exactly one line is
    // counted.
    EXPECT_EQ(1u, criticalCount("creature=" + ghost->getName() + " wrong bed size bedDim1=0, bedDim2=1"));
    // checkBedFits guards against the same sizes itself and logs its own line, as it can be called
    // without a creature.
    EXPECT_FALSE(dorm->checkBedFits(tile(1, 1), 0, 1, dorm->getFreeBedTiles()));
    EXPECT_EQ(1u, criticalCount("wrong bed size x=0, y=1"));
}

TEST_F(RoomDormitoryTest, SellingATileOfABedGivesTheWholeBedUp)
{
    RoomDormitory* dorm = buildRoom<RoomDormitory>(rect(1, 1, 3, 3));
    const CreatureDefinition* def = addClass("Troll", "", 2, 2, 1, 1);
    Creature* troll = addCreature(def, seat(1), 1.0f, 1.0f);
    ASSERT_EQ(tile(1, 1), claim(*dorm, troll, tile(1, 1)));
    // The 2 x 2 bed takes four of the nine tiles, leaving 9 - 4 = 5.
    EXPECT_EQ(5u, dorm->getFreeBedTiles().size());

    // (2, 2) is the bed's far tile, neither its corner nor its sleep tile. Losing it still ends
    // the whole bed: the owner's home, the bed entry, its object and the hold on the other three
    // tiles go together.
    EXPECT_TRUE(dorm->removeCoveredTile(tile(2, 2)));
    EXPECT_EQ(nullptr, troll->getHomeTile());
    EXPECT_TRUE(dorm->getBeds().empty());
    EXPECT_EQ(nullptr, dorm->getBuildingObjectFromTile(tile(1, 1)));
    EXPECT_EQ(nullptr, owner(*dorm, tile(1, 2)));
    EXPECT_EQ(8u, dorm->getFreeBedTiles().size()); // the 8 tiles still covered, all free

    mLog.clear();
    // A release starts from the creature's home tile, so without a home it fails with a log line
    // and changes nothing.
    EXPECT_FALSE(dorm->releaseBed(troll)); // no home any more
    EXPECT_EQ(1u, criticalCount("creatureName=" + troll->getName()));
}

TEST_F(RoomDormitoryTest, NewBedInTheSameRoomSurvivesReleasingTheOldOne)
{
    RoomDormitory* dorm = buildRoom<RoomDormitory>(rect(1, 1, 4, 1));
    const CreatureDefinition* def = addClass("Troll", "", 1, 1, 1, 1);
    Creature* troll = addCreature(def, seat(1), 1.0f, 1.0f);
    ASSERT_EQ(tile(1, 1), claim(*dorm, troll, tile(1, 1)));

    // The find-home step: claim the new bed, give up the old one, then move home.
    Tile* newSleepTile = dorm->claimBedOnTile(tile(3, 1), troll);
    ASSERT_EQ(tile(3, 1), newSleepTile);
    // For a moment the creature holds two beds. The home tile is still (1, 1), so the old bed is
    // the one released; with the home moved first, the release would find the new bed instead.
    EXPECT_TRUE(dorm->releaseBed(troll));
    troll->setHomeTile(newSleepTile);

    ASSERT_EQ(1u, dorm->getBeds().size());
    EXPECT_EQ(tile(3, 1), dorm->getBeds()[0].mSleepTile);
    EXPECT_EQ(troll, owner(*dorm, tile(3, 1)));
    EXPECT_EQ(nullptr, owner(*dorm, tile(1, 1)));
    EXPECT_NE(nullptr, dorm->getBuildingObjectFromTile(tile(3, 1)));
    EXPECT_EQ(nullptr, dorm->getBuildingObjectFromTile(tile(1, 1)));
}

TEST_F(RoomDormitoryTest, KnockedOutOwnerIsCarriedToItsBedAndSleeps)
{
    RoomDormitory* dorm = buildRoom<RoomDormitory>(rect(1, 1, 3, 1));
    const CreatureDefinition* def = addClass("Troll", "", 1, 1, 1, 1);
    Creature* troll = addCreature(def, seat(1), 2.0f, 1.0f);
    Creature* carrier = addCreature(def, seat(1), 2.0f, 1.0f);
    Creature* enemy = addCreature(def, seat(3), 3.0f, 1.0f);
    ASSERT_EQ(tile(3, 1), claim(*dorm, troll, tile(3, 1)));

    EXPECT_FALSE(dorm->hasCarryEntitySpot(troll)); // awake
    troll->setKoTurnCounter(-5);
    EXPECT_TRUE(dorm->hasCarryEntitySpot(troll));
    enemy->setKoTurnCounter(-5);
    // Being knocked out is not enough: this creature of another seat has no bed here, so the room
    // offers it no spot.
    EXPECT_FALSE(dorm->hasCarryEntitySpot(enemy));
    // The spot is the owner's own sleep tile, not just some free tile of the room.
    EXPECT_EQ(tile(3, 1), dorm->askSpotForCarriedEntity(troll));
    EXPECT_EQ(nullptr, dorm->askSpotForCarriedEntity(enemy));

    // Let go elsewhere: nothing.
    dorm->notifyCarryingStateChanged(carrier, troll);
    // The creature still lies at (2, 1) and not on its sleep tile (3, 1), so it stays knocked out
    // and gets no action.
    EXPECT_EQ(-5, troll->getKoTurnCounter());
    EXPECT_TRUE(troll->getActions().empty());

    // Only the carried creature is moved. Its own position decides here, not the carrier's, which
    // stays at (2, 1).
    troll->setPosition(Ogre::Vector3(3.0f, 1.0f, 0.0f));
    dorm->notifyCarryingStateChanged(carrier, troll);
    // Reaching the bed ends the knock-out at once and pushes the sleep action.
    EXPECT_EQ(0, troll->getKoTurnCounter());
    ASSERT_EQ(1u, troll->getActions().size());
    EXPECT_EQ(CreatureActionType::sleep, troll->peekAction()->getType());
}

TEST_F(RoomDormitoryTest, DroppedCreatureLooksForABedThenSleeps)
{
    RoomDormitory* dorm = buildRoom<RoomDormitory>(rect(1, 1, 3, 1));
    Creature* troll = addCreature(addClass("Troll", ""), seat(1), 2.0f, 1.0f);
    dorm->creatureDropped(troll);
    // Actions form a stack, so the last one pushed comes first: findHome at index 1 runs before
    // the sleep action waiting beneath it.
    ASSERT_EQ(2u, troll->getActions().size());
    EXPECT_EQ(CreatureActionType::sleep, troll->getActions()[0]->getType());
    EXPECT_EQ(CreatureActionType::findHome, troll->getActions()[1]->getType());
    EXPECT_FALSE(dorm->yieldsToNeeds(troll, false));
    EXPECT_FALSE(dorm->yieldsToBadMood(troll, false));
}

TEST_F(RoomDormitoryTest, BedsSurviveALevelRoundTrip)
{
    RoomDormitory* dorm = buildRoom<RoomDormitory>(rect(1, 1, 3, 2));
    const CreatureDefinition* def = addClass("Troll", "", 2, 1, 2, 1);
    Creature* troll = addCreature(def, seat(1), 1.0f, 1.0f, true);
    Creature* imp = addCreature(addClass("Imp", ""), seat(1), 1.0f, 2.0f, true);
    // The sleep place counts from 1 within the bed: corner (1, 1) with place (2, 1) gives tile (1
    // + 2 - 1, 1 + 1 - 1) = (2, 1).
    ASSERT_EQ(tile(2, 1), claim(*dorm, troll, tile(1, 1)));
    ASSERT_EQ(tile(3, 2), claim(*dorm, imp, tile(3, 2)));

    std::ostringstream os;
    dorm->exportToStream(os);
    const std::string text = os.str();
    // After the number of beds, a bed line holds the owner's name, the corner and the rotation.
    // The corner is written and not the sleep tile, so the first line says 1 1 although its owner
    // sleeps on (2, 1).
    EXPECT_NE(std::string::npos, text.find("\n2\n" + troll->getName() + "\t1\t1\t0\n" + imp->getName() + "\t3\t2\t0\n"))
        << text;

    // The entry read back: the beds wait for their owners, then link to them.
    EXPECT_TRUE(dorm->releaseBed(troll));
    // Both owners have to be without a bed before the copy links them, or the homes checked below
    // could be left over from the first room.
    EXPECT_TRUE(dorm->releaseBed(imp));
    RoomDormitory* copy = new RoomDormitory(&map());
    std::istringstream is(text);
    ASSERT_TRUE(copy->importFromStream(is));
    copy->addToGameMap();
    // Reading only notes names and corners. The creatures are looked up later, so the order in
    // which a level is read does not matter to the beds.
    ASSERT_EQ(2u, copy->getPendingBeds().size());
    EXPECT_EQ(troll->getName(), copy->getPendingBeds()[0].mCreatureName);
    EXPECT_EQ(3, copy->getPendingBeds()[1].mCornerX);

    // This call turns the pending beds into real ones: it finds the owners by name, claims the
    // tiles, sets the homes and places the bed objects.
    copy->restoreSeatsVision();
    EXPECT_TRUE(copy->getPendingBeds().empty());
    ASSERT_EQ(2u, copy->getBeds().size());
    EXPECT_EQ(tile(2, 1), troll->getHomeTile());
    EXPECT_EQ(tile(3, 2), imp->getHomeTile());
    EXPECT_EQ((std::vector<Tile*>{tile(1, 1), tile(2, 1)}), copy->getBeds()[0].mTiles);
    EXPECT_DOUBLE_EQ(0.0, copy->getBeds()[0].mRotation);
    ASSERT_NE(nullptr, copy->getBuildingObjectFromTile(tile(2, 1)));
    EXPECT_FLOAT_EQ(1.5f, copy->getBuildingObjectFromTile(tile(2, 1))->getPosition().x);
}

// A bed read from a level links its owner only where it still fits: a corner far off the map
// at either end of the integers, or a class whose sleep place lies at the far end of them, is
// left with a log line (the sleep tile is never reckoned from such numbers); a sound bed
// beside them links.
TEST_F(RoomDormitoryTest, BedsFarOffTheMapOrOfAHugeSleepPlaceAreLeftUnlinked)
{
    Creature* sleeper = addCreature(addClass("Sleeper", ""), seat(1), 1.0f, 1.0f, true);
    // For this class the sleep column would be 1 + 2147483647 - 1, and the first addition already
    // leaves the int32 range.
    Creature* giant = addCreature(addClass("Giant", "", 2147483647, 1, 2147483647, 1), seat(1), 2.0f, 1.0f, true);
    Creature* troll = addCreature(addClass("Troll", "", 2, 1, 2, 1), seat(1), 3.0f, 1.0f, true);
    // Each case's dormitory covers x 1..3 on two rows of its own; a corner given as "row"
    // stands on its first row.
    const struct
    {
        // Corners are kept as text because they go straight into the level entry, and because
        // "row" has to stand for a number that is known only inside the loop.
        Creature* creature;
        std::string cornerX;
        std::string cornerY;
        bool linked;
    } cases[] = {
        {sleeper, "2147483647", "row", false},
        {sleeper, "-2147483648", "row", false},
        {sleeper, "1", "2147483647", false},
        {giant, "1", "row", false},
        {troll, "2", "row", true},
    };
    int32_t row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.creature->getName() + " at " + c.cornerX + ", " + c.cornerY);
        // The 6 is the number of tile lines that follow, three columns by two rows, and has to
        // match what the loops write.
        std::string text = "Dormitory_" + std::to_string(row) + "\t1\t6\n";
        for (int32_t x = 1; x <= 3; ++x)
            for (int32_t y = row; y <= row + 1; ++y)
                text += std::to_string(x) + "\t" + std::to_string(y) + "\n";
        // One bed, with its corner as the case gives it and rotation 0.
        text += "1\n" + c.creature->getName() + "\t" + c.cornerX + "\t"
            + (c.cornerY == "row" ? std::to_string(row) : c.cornerY) + "\t0\n";
        RoomDormitory* room = new RoomDormitory(&map());
        std::istringstream is(text);
        ASSERT_TRUE(room->importFromStream(is));
        room->addToGameMap();
        // Clears what reading and adding the room may have logged, so the check below sees only
        // the lines from linking the beds.
        mLog.clear();
        room->restoreSeatsVision();
        EXPECT_EQ(c.linked ? 1u : 0u, room->getBeds().size());
        // A bed is either linked without a critical line or left out with one.
        EXPECT_EQ(c.linked, mLog.critical().empty());
        row += 2;
    }
    // The last case is the fifth, so its rows start at 4 x 2 = 8. Corner (2, 8) with sleep place
    // (2, 1) gives (2 + 2 - 1, 8 + 1 - 1) = (3, 8).
    EXPECT_EQ(tile(3, 8), troll->getHomeTile());
}

TEST_F(RoomDormitoryTest, BadBedLinesAreRefused)
{
    // In turn: a bed line with no count before it, a bed line that breaks off after one
    // coordinate, and a count of 99 with a single line behind it.
    const char* cases[] = {"Troll1\t1\t1\n", "1\nTroll1\t1\n", "99\nTroll1\t1\t1\t0\n"};
    for (const char* extra : cases)
    {
        RoomDormitory room(&map());
        std::istringstream is("Dormitory_9\t1\t1\n5\t5\n" + std::string(extra));
        EXPECT_FALSE(room.importFromStream(is)) << extra;
        // A failed read keeps nothing, not even the one complete bed line of the last case.
        EXPECT_TRUE(room.getPendingBeds().empty());
    }
}

TEST_F(RoomDormitoryTest, AbsorbingADormitoryKeepsBothRoomsBeds)
{
    RoomDormitory* first = buildRoom<RoomDormitory>(rect(1, 1, 2, 1));
    RoomDormitory* second = buildRoom<RoomDormitory>(rect(1, 3, 2, 3));
    const CreatureDefinition* def = addClass("Troll", "", 1, 1, 1, 1);
    Creature* a = addCreature(def, seat(1), 1.0f, 1.0f);
    Creature* b = addCreature(def, seat(1), 1.0f, 3.0f);
    claim(*first, a, tile(1, 1));
    claim(*second, b, tile(2, 3));

    // The beds move with their tile owners and their objects. The creatures' home tiles stay as
    // they were, so the absorbing room can release a bed it never handed out itself.
    first->absorbRoom(second);
    ASSERT_EQ(2u, first->getBeds().size());
    EXPECT_TRUE(second->getBeds().empty());
    EXPECT_EQ(b, owner(*first, tile(2, 3)));
    EXPECT_NE(nullptr, first->getBuildingObjectFromTile(tile(2, 3)));
    EXPECT_TRUE(first->releaseBed(b));
    EXPECT_EQ(1u, first->getBeds().size());
}
