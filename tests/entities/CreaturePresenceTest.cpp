/*
 * Builds single creatures on a small server map and checks what they tell clients and which hand
 * actions they allow. Most tests follow one cycle: change or query a creature, take the recorded
 * messages with mServer.flush(), then compare their kinds, receivers and fields. A flush also
 * empties the record, so one placed before the step under test discards what the setup sent.
 * readField consumes a message's fields front to back, so the reads must follow the order in which
 * the fields were written. Error paths are checked through the critical lines in mLog.
 */
#include "EntityTestFixture.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/TreasuryObject.h"
#include "rooms/Room.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace entitytest;

namespace
{
// Sound families are written without the "Creatures/" prefix that the played names carry. No dig
// family is given, and the sound test relies on that gap to reach the default one.
const char* const IMP_CLASS = R"(
    Name Imp
    [Stats]
    CreatureJob Worker MeshName Imp.mesh MinHP 10
    SoundFamilyPickup Imp/Pickup SoundFamilyDrop Imp/Drop SoundFamilyAttack Imp/Attack SoundFamilyDie Imp/Die
    SoundFamilySlap Imp/Slap
    [/Stats]
    [/Creature]
)";

// Reduces messages to their kinds, so that one vector comparison checks both their number and
// their order before a test indexes into them.
std::vector<ServerNotificationType> types(const std::vector<RecordingServer::Sent>& sent)
{
    std::vector<ServerNotificationType> out;
    for (const RecordingServer::Sent& s : sent)
        out.push_back(s.type);
    return out;
}

//! The smallest room kind: enough to hold a creature captive.
class TestPrison : public Room
{
public:
    explicit TestPrison(GameMap* gameMap) : Room(gameMap) {}
    RoomType getType() const override { return RoomType::prison; }
};

class CreaturePresenceTest : public ServerMapTest
{
protected:
    // Prepares one worker class read from text and one fighter class built with constructor
    // defaults. A fatal assertion here keeps the test body from running, so the tests can use mImp
    // without a null check.
    void SetUp() override
    {
        ServerMapTest::SetUp();
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t y = 0; y < 6; ++y)
                tile(x, y)->computeTileVisual();
        std::istringstream is(IMP_CLASS);
        mImp = CreatureDefinition::load(is, CreatureDefinitionTable());
        ASSERT_NE(nullptr, mImp);
        addClass(mImp);
        mKnight = addClass(new CreatureDefinition("Knight", CreatureJob::Fighter, "Knight.mesh"));
    }

    // The creature belongs to the caller and is not added to the map here. It stands at (2,2,0),
    // the position that the sound, release and stats checks expect. The log is cleared last, so a
    // test sees only the critical lines that follow its latest make call. A null owner is accepted
    // and gives a creature without a seat.
    std::unique_ptr<Creature> make(const CreatureDefinition* def, Seat* owner, const std::string& name)
    {
        auto creature = std::make_unique<Creature>(&mMap, def, owner, Ogre::Vector3(2, 2, 0));
        creature->setName(name);
        mLog.clear();
        return creature;
    }

    CreatureDefinition* mImp = nullptr;
    CreatureDefinition* mKnight = nullptr;
};

TEST_F(CreaturePresenceTest, CarrierAppearsAndDisappearsWithWhatItCarries)
{
    auto imp = make(mImp, seat(1), "Imp1");
    // Declared after imp, so it is destroyed first; the release at the end of the test drops the
    // carrier's pointer before that happens.
    TreasuryObject gold(&mMap, 100);
    gold.setName("Gold1");
    imp->carryEntity(&gold);
    EXPECT_EQ(&gold, imp->getCarriedEntity());
    mServer.flush();

    imp->addSeatWithVision(seat(1), false);
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    // carryEntity refers to both entities by name, so it comes after the two addEntity messages
    // that introduce them.
    ASSERT_EQ((std::vector<ServerNotificationType>{ServerNotificationType::addEntity,
                  ServerNotificationType::addEntity, ServerNotificationType::carryEntity}),
        types(sent));
    EXPECT_EQ(player(1), sent[2].player);
    EXPECT_EQ("Imp1", readField<std::string>(sent[2].fields));
    EXPECT_EQ(GameEntityType::treasuryObject, static_cast<GameEntityType>(readField<int32_t>(sent[2].fields)));
    EXPECT_EQ("Gold1", readField<std::string>(sent[2].fields));

    imp->removeSeatWithVision(seat(1));
    sent = mServer.flush();
    // Losing sight runs the other way round: the link is undone first, and the carrier itself is
    // removed last, as the checks on sent[2] show.
    ASSERT_EQ((std::vector<ServerNotificationType>{ServerNotificationType::releaseCarriedEntity,
                  ServerNotificationType::removeEntity, ServerNotificationType::removeEntity}),
        types(sent));
    EXPECT_EQ("Imp1", readField<std::string>(sent[0].fields));
    // Skips the entity type, which stands between the carrier's name and the carried object's
    // name.
    readField<int32_t>(sent[0].fields);
    EXPECT_EQ("Gold1", readField<std::string>(sent[0].fields));
    EXPECT_EQ(Ogre::Vector3(2, 2, 0), readField<Ogre::Vector3>(sent[0].fields));
    EXPECT_EQ(GameEntityType::creature, static_cast<GameEntityType>(readField<int32_t>(sent[2].fields)));
    EXPECT_EQ("Imp1", readField<std::string>(sent[2].fields));
    // The fields of removeEntity are entity type, name and map type, the same order that
    // removedByTheServer writes in the mouse-over test.
    EXPECT_EQ(1u, readField<uint32_t>(sent[2].fields));

    // Letting go tells the seats that see the carrier; with nothing carried only a log line.
    imp->addSeatWithVision(seat(1), false);
    mServer.flush();
    imp->releaseCarriedEntity();
    EXPECT_EQ(nullptr, imp->getCarriedEntity());
    EXPECT_EQ(std::vector<ServerNotificationType>{ServerNotificationType::releaseCarriedEntity},
        types(mServer.flush()));
    imp->releaseCarriedEntity();
    EXPECT_TRUE(mServer.flush().empty());
    EXPECT_EQ(std::vector<std::string>{"name=Imp1"}, mLog.critical());
}

TEST_F(CreaturePresenceTest, RefreshGoesOnlyToHumanSeatsAfterAChange)
{
    auto knight = make(mKnight, seat(1), "Knight1");
    knight->addSeatWithVision(seat(1), false);
    knight->addSeatWithVision(seat(2), false);
    knight->addSeatWithVision(seat(3), false);
    // Uses up any refresh still pending from creation and setup, so that the next call starts from
    // an unchanged creature.
    knight->fireCreatureRefreshIfNeeded();
    mServer.flush();

    knight->fireCreatureRefreshIfNeeded();
    EXPECT_TRUE(mServer.flush().empty());

    // Changing the hit points is what marks the creature for a refresh.
    knight->setHP(knight->getMaxHp() * 0.5);
    knight->fireCreatureRefreshIfNeeded();
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    // Three seats see the knight but only two messages go out: seat 3 gets none.
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(player(1), sent[0].player);
    EXPECT_EQ(player(2), sent[1].player);
    EXPECT_EQ(ServerNotificationType::entitiesRefresh, sent[0].type);
    // The message starts with the number of entities in it, here 1, followed by type and name for
    // the entity.
    EXPECT_EQ(1u, readField<uint32_t>(sent[0].fields));
    EXPECT_EQ(GameEntityType::creature, static_cast<GameEntityType>(readField<int32_t>(sent[0].fields)));
    EXPECT_EQ("Knight1", readField<std::string>(sent[0].fields));
    EXPECT_FALSE(knight->getNeedsClientRefresh());
}

TEST_F(CreaturePresenceTest, SoundsUseTheClassFamilies)
{
    auto imp = make(mImp, seat(1), "Imp1");
    imp->addSeatWithVision(seat(1), false);
    imp->addSeatWithVision(seat(3), false);
    mServer.flush();

    const struct
    {
        CreatureSound sound;
        std::string name;
    } cases[] = {{CreatureSound::pickup, "Creatures/Imp/Pickup"}, {CreatureSound::slap, "Creatures/Imp/Slap"},
        {CreatureSound::dig, "Creatures/Default/Dig"}};
    for (const auto& c : cases)
    {
        imp->fireCreatureSound(c.sound);
        std::vector<RecordingServer::Sent> sent = mServer.flush();
        // Seats 1 and 3 both see the imp, yet one message is sent, because seat 3 is not served.
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(ServerNotificationType::playSpatialSound, sent[0].type);
        EXPECT_EQ(c.name, readField<std::string>(sent[0].fields));
        // The two integers after the name are the tile coordinates, x = 2 and y = 2 from the
        // position (2,2,0).
        EXPECT_EQ(2, readField<int32_t>(sent[0].fields));
        EXPECT_EQ(2, readField<int32_t>(sent[0].fields));
    }

    // The value 6 matches no known sound; such a value is logged and nothing is sent.
    imp->fireCreatureSound(static_cast<CreatureSound>(6));
    EXPECT_TRUE(mServer.flush().empty());
    EXPECT_EQ(std::vector<std::string>{"Wrong CreatureSound value=6"}, mLog.critical());
}

TEST_F(CreaturePresenceTest, EventLinesReachOnlyAHumanOwnerStillPlaying)
{
    auto knight = make(mKnight, seat(1), "Knight1");
    // The wording depends on the fee still owed after the payment: with 5 left the 20 is "from its
    // fee", with 0 left it is the whole fee. No seat was given vision, since these lines go to the
    // owner and not to onlookers.
    knight->setGoldFee(5);
    knight->fireChatMsgTookFee(20);
    knight->setGoldFee(0);
    knight->fireChatMsgTookFee(20);
    knight->fireChatMsgFurious();
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(ServerNotificationType::chatServer, sent[0].type);
    EXPECT_EQ("Knight1 took 20 from its fee", readField<std::string>(sent[0].fields));
    EXPECT_EQ(2, readField<int32_t>(sent[0].fields));
    EXPECT_EQ("Knight1 took its fee: 20", readField<std::string>(sent[1].fields));
    EXPECT_EQ("Knight1 is furious !", readField<std::string>(sent[2].fields));

    auto computers = make(mKnight, seat(3), "Knight3");
    computers->fireChatMsgUnhappy();
    auto noSeat = make(mKnight, nullptr, "Knight4");
    noSeat->fireChatMsgLeftDungeon();
    player(2)->notifyDefeat();
    mServer.flush();
    auto lost = make(mKnight, seat(2), "Knight2");
    lost->fireChatMsgLeavingDungeon();
    EXPECT_TRUE(mServer.flush().empty());
}

TEST_F(CreaturePresenceTest, HandRulesForPickupSlapAndDrop)
{
    auto knight = make(mKnight, seat(1), "Knight1");
    // Puts the knight on its tile's list. It must be taken off again before the unique_ptr deletes
    // it, which the last line of the test does.
    knight->addEntityToPositionTile();
    EXPECT_TRUE(knight->tryPickup(seat(1)));
    EXPECT_FALSE(knight->tryPickup(seat(2)));
    EXPECT_TRUE(knight->canSlap(seat(1)));
    EXPECT_FALSE(knight->canSlap(seat(2)));

    // A counter below zero keeps even the owner from picking the knight up; setting it back to 0
    // lifts that.
    knight->setKoTurnCounter(-4);
    EXPECT_FALSE(knight->tryPickup(seat(1)));
    knight->setKoTurnCounter(0);

    // A captive belongs to the hand of the seat holding it.
    TestPrison prison(&mMap);
    prison.setSeat(seat(2));
    knight->setSeatPrison(&prison);
    EXPECT_EQ(seat(2), knight->getSeatPrison());
    EXPECT_TRUE(knight->getNeedsClientRefresh());
    // Clears the flag, so that the check after the second cell sees only the effect of that move.
    knight->fireCreatureRefreshIfNeeded();
    TestPrison otherCell(&mMap);
    otherCell.setSeat(seat(2));
    // Clients need a refresh only when the holding seat changes. Both cells belong to seat 2, so
    // moving between them leaves the flag unset.
    knight->setSeatPrison(&otherCell);
    EXPECT_FALSE(knight->getNeedsClientRefresh());
    EXPECT_TRUE(knight->tryPickup(seat(2)));
    EXPECT_FALSE(knight->tryPickup(seat(1)));
    EXPECT_TRUE(knight->canSlap(seat(2)));
    EXPECT_FALSE(knight->canSlap(seat(1)));

    // Drops: never on a wall; a worker on seen dirt; a fighter only on claimed ground.
    auto imp = make(mImp, seat(1), "Imp1");
    tile(4, 4)->setFullness(100.0);
    // Recomputed after the change of fullness, as SetUp does for the open tiles.
    tile(4, 4)->computeTileVisual();
    EXPECT_FALSE(imp->tryDrop(seat(1), tile(4, 4)));
    EXPECT_TRUE(imp->tryDrop(seat(1), tile(3, 3)));
    EXPECT_FALSE(knight->tryDrop(seat(1), tile(3, 3)));
    // Claiming the tile for seat 1 turns the refusal just above into a yes for that seat, while
    // seat 2 is still refused on the same tile.
    tile(3, 3)->claimTile(seat(1));
    EXPECT_TRUE(knight->tryDrop(seat(1), tile(3, 3)));
    EXPECT_FALSE(knight->tryDrop(seat(2), tile(3, 3)));

    // In the editor any walkable tile will do, and a slap deletes the creature.
    mServer.setEditor(true);
    // Tile (1,1) is unclaimed, which would rule out a fighter outside the editor. The full tile
    // (4,4) stays forbidden in both modes.
    EXPECT_TRUE(knight->tryDrop(seat(2), tile(1, 1)));
    EXPECT_FALSE(knight->tryDrop(seat(2), tile(4, 4)));
    mServer.setEditor(false);
    knight->removeEntityFromPositionTile();
}

TEST_F(CreaturePresenceTest, VisionDebugOnServerAndIndicatorsOnClient)
{
    auto knight = make(mKnight, seat(1), "Knight1");
    knight->addEntityToPositionTile();
    knight->refreshVisDebug();
    EXPECT_TRUE(knight->getVisDebugEnabled());
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(std::vector<ServerNotificationType>{ServerNotificationType::refreshCreatureVisDebug}, types(sent));
    // A null player means that the message is not addressed to one particular player.
    EXPECT_EQ(nullptr, sent[0].player);
    EXPECT_EQ("Knight1", readField<std::string>(sent[0].fields));
    EXPECT_TRUE(readField<bool>(sent[0].fields));
    EXPECT_EQ(knight->getVisibleTiles().size(), readField<uint32_t>(sent[0].fields));
    // Keeps the size comparison above from passing with zero tiles on both sides.
    EXPECT_FALSE(knight->getVisibleTiles().empty());

    knight->stopVisDebug();
    sent = mServer.flush();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Knight1", readField<std::string>(sent[0].fields));
    EXPECT_FALSE(readField<bool>(sent[0].fields));
    EXPECT_FALSE(knight->getVisDebugEnabled());
    knight->removeEntityFromPositionTile();

    // Client: indicators follow the list received; the same list changes nothing.
    GameMap clientMap(false, GameMapType::gameMap);
    ASSERT_TRUE(clientMap.createNewMap(4, 4));
    Creature mirror(&clientMap);
    std::vector<Tile*> seen = {clientMap.getTile(0, 0), clientMap.getTile(1, 0)};
    mirror.showVisDebugTiles(seen);
    EXPECT_EQ(seen, mirror.getVisDebugTiles());
    mirror.showVisDebugTiles(seen);
    EXPECT_EQ(seen, mirror.getVisDebugTiles());
    // The new list overlaps the old one: (0,0) has to go, (1,0) stays and (2,2) is added.
    mirror.showVisDebugTiles({clientMap.getTile(1, 0), clientMap.getTile(2, 2)});
    EXPECT_EQ((std::vector<Tile*>{clientMap.getTile(1, 0), clientMap.getTile(2, 2)}), mirror.getVisDebugTiles());
    mirror.hideVisDebugTiles();
    EXPECT_TRUE(mirror.getVisDebugTiles().empty());
    EXPECT_FALSE(mirror.getVisDebugEnabled());
}

TEST_F(CreaturePresenceTest, StatsTextShowsTheLinesOfTheJob)
{
    auto knight = make(mKnight, seat(1), "Knight1");
    auto imp = make(mImp, seat(1), "Imp1");
    const std::string fighterText = knight->getStatsText();
    const std::string workerText = imp->getStatsText();
    EXPECT_NE(std::string::npos, fighterText.find("\nWakefulness: 100\nHunger: 0\n"));
    EXPECT_EQ(std::string::npos, fighterText.find("Dig rate: "));
    EXPECT_NE(std::string::npos, workerText.find("\nDig rate: "));
    EXPECT_NE(std::string::npos, workerText.find("\nDance rate: "));
    EXPECT_EQ(std::string::npos, workerText.find("Wakefulness: "));
    EXPECT_NE(std::string::npos, fighterText.find("Weapons:\n - Left: none\n - Right: none\nDefense (P/M/E): 3 / 1.5 / 1.5\n"));
    // Position 0 means that the text has to begin with this header, not merely contain it.
    EXPECT_EQ(0u, fighterText.find("[font='MedievalSharp-12'][colour='CCBBBBFF']Characteristics"
                                   "[font='MedievalSharp-10'][colour='FFFFFFFF']\nLevel: 1\n"));
    // The knight is idle, so no entries stand between the "Actions:", "Destinations:" and "Mood:"
    // headings.
    EXPECT_NE(std::string::npos, fighterText.find("\nSeat and team IDs: 1 / 1\nPosition: (2,2,0)\nActions:\n"
                                                  "Destinations:\nMood: "));
}

TEST_F(CreaturePresenceTest, OrdersNeedAPositionTile)
{
    // Built directly because make always uses (2,2). No tile exists at negative coordinates, so
    // this creature has no position tile.
    auto knight = std::make_unique<Creature>(&mMap, mKnight, seat(1), Ogre::Vector3(-20, -20, 0));
    knight->setName("Knight1");
    mLog.clear();
    knight->fightNaturalEnemy(nullptr);
    ASSERT_EQ(1u, mLog.critical().size());
    // Only the start of the line is compared, which leaves the formatting of the position open.
    EXPECT_EQ(0u, mLog.critical()[0].find("name=Knight1, pos="));
}
}
