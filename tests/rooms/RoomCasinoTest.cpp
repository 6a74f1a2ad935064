#include "../creatureaction/JobTestWorld.h"

#include "creatureaction/CreatureActionFightFriendly.h"
#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/BuildingObject.h"
#include "rooms/RoomCasino.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
const std::vector<std::string> ROWS = {
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};

class RoomCasinoTest : public ::testing::Test
{
protected:
    void SetUp() override { Random::setSeed(7); }

    void makeWorld(const std::string& roomsConfig)
    {
        mWorld = std::make_unique<JobTestWorld>(ROWS, roomsConfig);
        mGambler = mWorld->addClass("Gambler", "Casino 5 0.0");
    }

    //! A casino over x1..x2, y1..y2 of seat 1 with its tables laid out.
    RoomCasino* addCasino(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        RoomCasino* casino = mWorld->addRoom<RoomCasino>(mWorld->seat(1), x1, y1, x2, y2);
        casino->updateLayout();
        return casino;
    }

    //! A creature of seat 1 with gold that starts using the casino.
    Creature* addPlayer(RoomCasino& casino, int32_t gold, int32_t x, int32_t y)
    {
        Creature* creature = mWorld->addCreature(mGambler, mWorld->seat(1), x, y);
        creature->setGoldCarried(gold);
        creature->pushAction(std::make_unique<CreatureActionUseRoom>(*creature, casino, false));
        return creature;
    }

    //! The creature stands at its place of the table and uses the room.
    void sitDown(RoomCasino& casino, Creature& creature, Tile* table, float offset)
    {
        creature.setPosition(Ogre::Vector3(static_cast<float>(table->getX()),
            static_cast<float>(table->getY()) + offset, 0.0f));
        casino.useRoom(&creature, false);
    }

    const CasinoTable& tableAt(const RoomCasino& casino, int32_t x, int32_t y)
    {
        return casino.getTables().at(mWorld->tile(x, y));
    }

    std::unique_ptr<JobTestWorld> mWorld;
    CreatureDefinition* mGambler = nullptr;
};

TEST_F(RoomCasinoTest, TablesOnCentralSpotsAndBeerOnWalls)
{
    makeWorld("");
    // x 0..2, y 0..5: central spots (1, 1) and (1, 3).
    RoomCasino* casino = addCasino(0, 0, 2, 5);
    ASSERT_EQ(casino->getTables().size(), 2u);
    EXPECT_EQ(casino->getTables().begin()->first, mWorld->tile(1, 1));
    for (const auto& entry : casino->getTables())
    {
        BuildingObject* table = casino->getBuildingObjectFromTile(entry.first);
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(table->getMeshName() == "CasinoPokerTable" || table->getMeshName() == "Roulette");
        EXPECT_EQ(entry.second.mCooldown, 0);
    }
    BuildingObject* wall = casino->createSpotObject(ActiveSpotPlace::wallMinusX, mWorld->tile(0, 1));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->getMeshName(), "CasinoWallBeer");
    EXPECT_FLOAT_EQ(wall->getRotationAngle(), 90.0f);
    delete wall;
}

TEST_F(RoomCasinoTest, SeatsGoToWaitingPlayersFirstAndLonePartnersRegroup)
{
    makeWorld("");
    ASSERT_TRUE(mWorld->actionStackWorks()) << "the creatures\' action stack must hold what is pushed on it";
    RoomCasino* casino = addCasino(0, 0, 2, 5);
    Tile* first = mWorld->tile(1, 1);
    Tile* second = mWorld->tile(1, 3);

    Creature* broke = mWorld->addCreature(mGambler, mWorld->seat(1), 1, 1);
    EXPECT_FALSE(casino->canAcceptCreature(broke));

    Creature* a = addPlayer(*casino, 10, 1, 1);
    Creature* b = addPlayer(*casino, 10, 1, 1);
    Creature* c = addPlayer(*casino, 10, 1, 3);
    EXPECT_EQ(tableAt(*casino, 1, 1).mFirstSeat.mCreature, a);
    EXPECT_EQ(tableAt(*casino, 1, 1).mSecondSeat.mCreature, b);
    EXPECT_EQ(tableAt(*casino, 1, 3).mFirstSeat.mCreature, c);

    // a leaves: b is alone and joins c, who waits alone at the other table.
    a->clearActionQueue();
    EXPECT_EQ(tableAt(*casino, 1, 1).mFirstSeat.mCreature, nullptr);
    EXPECT_EQ(tableAt(*casino, 1, 1).mSecondSeat.mCreature, nullptr);
    EXPECT_EQ(tableAt(*casino, 1, 3).mSecondSeat.mCreature, b);
    EXPECT_FALSE(tableAt(*casino, 1, 3).mSecondSeat.mIsSeated);

    // b leaves: c waits alone at the second table while the first is empty; a newcomer
    // joins the waiting player rather than the empty table that comes first.
    b->clearActionQueue();
    Creature* d = addPlayer(*casino, 10, 1, 1);
    EXPECT_EQ(tableAt(*casino, 1, 3).mFirstSeat.mCreature, c);
    EXPECT_EQ(tableAt(*casino, 1, 3).mSecondSeat.mCreature, d);
    EXPECT_EQ(tableAt(*casino, 1, 1).mFirstSeat.mCreature, nullptr);
    (void)first;
    (void)second;
    EXPECT_EQ(casino->numCreaturesUsingRoom(), 2u);
}

struct GameCase
{
    std::string config;
    int32_t goldFirst;
    int32_t goldSecond;
    int32_t ownerGold;
    int32_t firstAfter;
    int32_t secondAfter;
};

void PrintTo(const GameCase& c, std::ostream* os)
{
    *os << c.config << ", purses " << c.goldFirst << " and " << c.goldSecond;
}

class RoomCasinoGameTest : public RoomCasinoTest, public ::testing::WithParamInterface<GameCase>
{
};

TEST_P(RoomCasinoGameTest, StakesCutAndWinnerGold)
{
    const GameCase& c = GetParam();
    makeWorld(c.config + "\nCasinoWakefulnessPerWork 10\nCasinoCooldownWorkMin 3\nCasinoCooldownWorkMax 3\n");
    StubRoom* vault = mWorld->addRoom<StubRoom>(mWorld->seat(1), 6, 0, 6, 0, RoomType::treasury);
    vault->mStorage = 1000;
    mWorld->placeOnMap(vault);
    RoomCasino* casino = addCasino(0, 0, 2, 2);
    Tile* table = mWorld->tile(1, 1);

    Creature* first = addPlayer(*casino, c.goldFirst, 0, 0);
    Creature* second = addPlayer(*casino, c.goldSecond, 0, 0);
    sitDown(*casino, *first, table, RoomCasino::SEAT_OFFSET);
    sitDown(*casino, *second, table, -RoomCasino::SEAT_OFFSET);
    sitDown(*casino, *first, table, RoomCasino::SEAT_OFFSET);
    ASSERT_TRUE(tableAt(*casino, 1, 1).mFirstSeat.mIsSeated);
    ASSERT_TRUE(tableAt(*casino, 1, 1).mSecondSeat.mIsSeated);

    casino->doUpkeep();

    // Neither class has any skill at gambling: the first seat wins.
    EXPECT_EQ(vault->mGold, c.ownerGold);
    EXPECT_EQ(first->getGoldCarried(), c.firstAfter);
    EXPECT_EQ(second->getGoldCarried(), c.secondAfter);
    EXPECT_DOUBLE_EQ(first->getWakefulness(), 90.0);
    EXPECT_DOUBLE_EQ(second->getWakefulness(), 90.0);
    EXPECT_EQ(first->getJobCooldown(), 3);
    EXPECT_EQ(tableAt(*casino, 1, 1).mCooldown, 3);

    // The table waits for its cooldown before the next game.
    casino->doUpkeep();
    EXPECT_EQ(tableAt(*casino, 1, 1).mCooldown, 2);
    EXPECT_EQ(first->getGoldCarried(), c.firstAfter);
}

INSTANTIATE_TEST_SUITE_P(Casino, RoomCasinoGameTest, ::testing::Values(
    GameCase{"CasinoBet 100\nCasinoFee 0.25", 30, 500, 15, 45, 470},
    GameCase{"CasinoBet 100\nCasinoFee 1.5", 30, 500, 60, 0, 470},
    GameCase{"CasinoBet 20\nCasinoFee 0", 100, 100, 0, 120, 80},
    // A negative stake or share would make gold out of nothing: both count as 0.
    GameCase{"CasinoBet -50\nCasinoFee -1", 100, 100, 0, 100, 100},
    // Purses as large as a level or saved game may give: the winner's sum saturates, and a
    // stake as large as a purse makes a pot beyond the int32 range, of which the owner's
    // treasury keeps what fits.
    GameCase{"CasinoBet 100\nCasinoFee 0", INT32_MAX, INT32_MAX, 0, INT32_MAX, INT32_MAX - 100},
    GameCase{"CasinoBet 2147483647\nCasinoFee 0.25", INT32_MAX, INT32_MAX, 1000, INT32_MAX, 0},
    GameCase{"CasinoBet 2147483647\nCasinoFee 1", INT32_MAX, INT32_MAX, 1000, 0, 0}));

TEST_F(RoomCasinoTest, BrokePlayerLeavesItsSeat)
{
    makeWorld("");
    ASSERT_TRUE(mWorld->actionStackWorks()) << "the creatures\' action stack must hold what is pushed on it";
    RoomCasino* casino = addCasino(0, 0, 2, 2);
    Creature* first = addPlayer(*casino, 1, 0, 0);
    Creature* second = addPlayer(*casino, 5, 0, 0);
    first->setGoldCarried(0);

    EXPECT_TRUE(casino->useRoom(first, false));
    EXPECT_EQ(tableAt(*casino, 1, 1).mFirstSeat.mCreature, nullptr);
    EXPECT_EQ(tableAt(*casino, 1, 1).mSecondSeat.mCreature, second);
    // It left through its own room use; a friendly fight, if any, binds both of them.
    const bool firstFights = JobTestWorld::topType(*first) == CreatureActionType::fightFriendly;
    const bool secondFights = JobTestWorld::topType(*second) == CreatureActionType::fightFriendly;
    EXPECT_EQ(firstFights, secondFights);
    EXPECT_FALSE(first->isActionInList(CreatureActionType::useRoom));
}

TEST_F(RoomCasinoTest, RemovedTableSendsItsPlayersAway)
{
    makeWorld("");
    ASSERT_TRUE(mWorld->actionStackWorks()) << "the creatures\' action stack must hold what is pushed on it";
    RoomCasino* casino = addCasino(0, 0, 2, 2);
    Creature* first = addPlayer(*casino, 5, 0, 0);
    Creature* second = addPlayer(*casino, 5, 0, 0);

    casino->removeSpotObject(ActiveSpotPlace::central, mWorld->tile(1, 1));
    EXPECT_TRUE(casino->getTables().empty());
    EXPECT_TRUE(first->getActions().empty());
    EXPECT_TRUE(second->getActions().empty());
    EXPECT_EQ(casino->numCreaturesUsingRoom(), 0u);
    EXPECT_TRUE(mWorld->log().problems().empty());
}

TEST_F(RoomCasinoTest, MergedCasinosKeepEveryTable)
{
    makeWorld("");
    ASSERT_TRUE(mWorld->actionStackWorks()) << "the creatures\' action stack must hold what is pushed on it";
    RoomCasino* a = addCasino(0, 0, 2, 2);
    RoomCasino* b = addCasino(3, 0, 5, 2);
    Creature* player = addPlayer(*b, 5, 4, 1);

    a->absorbRoom(b);
    EXPECT_EQ(a->getTables().size(), 2u);
    EXPECT_EQ(a->getTables().count(mWorld->tile(4, 1)), 1u);
    EXPECT_TRUE(b->getTables().empty());
    // The absorbed casino's player was sent back to work.
    EXPECT_EQ(JobTestWorld::topType(*player), CreatureActionType::searchJob);
}
}
