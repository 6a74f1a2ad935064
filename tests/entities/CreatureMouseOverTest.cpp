// The creature under the mouse on a client map, without a window: the highlight follows the
// mouse and the creatures' own moves under a still pointer, and a creature that leaves the
// map (as the server's removeEntity message takes it out) is highlighted no more, so that
// the next mouse move never touches it once it is deleted (the checked build reports such a
// use).
#include "CreatureLifeFixture.h"

#include "modes/InputManager.h"
#include "network/BDClient.h"
#include "network/BDPacket.h"
#include "network/ServerNotificationType.h"

#include <cmath>

using namespace lifetest;

namespace
{
//! A client that handles the server messages handed to it, on the given map.
class MessageClient : public BDClient
{
public:
    explicit MessageClient(GameMap* map) { setGameMap(map); }
    bool handle(ServerNotificationType type, BDPacket& packet) { return processMessage(type, packet); }
};

class CreatureMouseOverTest : public LifeTest
{
protected:
    void SetUp() override
    {
        LifeTest::SetUp();
        ASSERT_TRUE(mClientMap.createNewMap(SIZE, SIZE));
        for (int32_t x = 0; x < SIZE; ++x)
            for (int32_t y = 0; y < SIZE; ++y)
                mClientMap.getTile(x, y)->setFullness(0.0);
        mClientMap.setAllNeighbors();
        // Seat 1 is the local player's; seat 2 an enemy.
        for (int32_t id = 1; id <= 2; ++id)
        {
            Seat* seat = new Seat(&mClientMap);
            seat->mId = id;
            seat->mTeamId = id;
            ASSERT_TRUE(mClientMap.addSeat(seat));
            Player* player = new Player(&mClientMap, id);
            player->setNickname("keeper" + std::to_string(id));
            player->setIsHuman(true);
            ASSERT_TRUE(mClientMap.addPlayer(player));
            player->setSeat(seat);
            seat->setPlayer(player);
        }
        mClientMap.setLocalPlayer(mClientMap.getSeatById(1)->getPlayer());
        mFighter = makeClass("Fighter", CreatureJob::Fighter);
        ASSERT_EQ(mInput.mHoverKind, SelectionEntityWanted::creatureAliveAllied);
    }

    //! A creature of the seat arrives on the client map as the addEntity message puts it there.
    Creature* arrive(const std::string& name, int32_t seatId, float x, float y)
    {
        Creature* creature = new Creature(&mClientMap, mFighter, mClientMap.getSeatById(seatId),
            Ogre::Vector3(x, y, 0.0f));
        creature->setName(name);
        creature->addToGameMap(&mClientMap);
        creature->setPosition(creature->getPosition(), &mClientMap);
        return creature;
    }

    //! What the in-game screen does when the mouse moves over the ground point.
    void pointAt(float x, float y)
    {
        mInput.mMouseGroundPosition = Ogre::Vector3(x, y, 0.0f);
        const Tile* tile = mClientMap.getTile(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)));
        ASSERT_NE(tile, nullptr);
        mInput.setTileUnderMouse(tile->getX(), tile->getY());
        mInput.hoverTile(tile);
    }

    //! The server's removeEntity message for the creature (the creature is gone out of sight
    //! or its corpse removed); the map deletes it at its next deletion pass.
    void removedByTheServer(const std::string& name)
    {
        BDPacket packet;
        packet << static_cast<int32_t>(GameEntityType::creature) << name
               << static_cast<uint32_t>(GameMapType::gameMap);
        mClient.handle(ServerNotificationType::removeEntity, packet);
        mClientMap.processDeletionQueue();
    }

    void walk(Creature* creature, float x, float y)
    {
        creature->setPosition(Ogre::Vector3(x, y, 0.0f), &mClientMap);
    }

    InputManager mInput{nullptr};
    GameMap mClientMap{false, GameMapType::gameMap};
    MessageClient mClient{&mClientMap};
    CreatureDefinition* mFighter = nullptr;
};

TEST_F(CreatureMouseOverTest, ACreatureThatLeavesTheMapIsHoveredNoMore)
{
    Creature* imp = arrive("Imp1", 1, 4.0f, 4.0f);
    arrive("Imp2", 1, 6.0f, 6.0f);
    pointAt(4.1f, 4.0f);
    ASSERT_EQ(mInput.mEntityHovered, imp);

    removedByTheServer("Imp1");
    EXPECT_EQ(mClientMap.getCreature("Imp1"), nullptr);
    EXPECT_EQ(mInput.mEntityHovered, nullptr);

    // The mouse moves on, over the emptied tile, then to the other creature.
    pointAt(4.2f, 4.0f);
    EXPECT_EQ(mInput.mEntityHovered, nullptr);
    pointAt(6.0f, 6.0f);
    EXPECT_EQ(mInput.mEntityHovered, mClientMap.getCreature("Imp2"));

    // A creature not hovered leaves: the hovered one stays.
    arrive("Imp3", 1, 2.0f, 2.0f);
    removedByTheServer("Imp3");
    EXPECT_EQ(mInput.mEntityHovered, mClientMap.getCreature("Imp2"));

    // The whole map cleared (the game ends) takes the hovered one with it.
    mClientMap.clearAll();
    EXPECT_EQ(mInput.mEntityHovered, nullptr);
}

TEST_F(CreatureMouseOverTest, TheHighlightFollowsCreaturesUnderAStillPointer)
{
    Creature* walker = arrive("Walker", 1, 2.0f, 4.0f);
    Creature* other = arrive("Other", 1, 6.0f, 6.0f);
    Creature* enemy = arrive("Enemy", 2, 4.0f, 2.0f);
    pointAt(4.0f, 4.0f);
    ASSERT_EQ(mInput.mEntityHovered, nullptr);

    // The pointer stays still; the creatures move. Each step: who walks where, and who is
    // highlighted after it.
    struct Step
    {
        Creature* creature;
        float x, y;
        Creature* hovered;
        const char* what;
    };
    const Step steps[] = {
        {walker, 3.0f, 4.0f, nullptr, "one tile short of the pointer"},
        {walker, 3.8f, 4.0f, walker, "walks under the pointer"},
        {walker, 3.9f, 4.1f, walker, "moves on the same tile"},
        {enemy, 4.0f, 3.9f, walker, "an enemy is not of the hover kind"},
        {other, 4.0f, 4.05f, other, "a nearer one comes"},
        {walker, 4.3f, 4.2f, other, "the farther one moves on the tile"},
        {other, 5.0f, 4.0f, nullptr, "the highlighted one walks away"},
        {walker, 4.1f, 4.0f, walker, "the one left there moves"},
        {enemy, 7.0f, 7.0f, walker, "an enemy walks elsewhere"},
        {walker, 4.0f, 5.0f, nullptr, "the last one walks away"},
    };
    for (const Step& step : steps)
    {
        walk(step.creature, step.x, step.y);
        EXPECT_EQ(mInput.mEntityHovered, step.hovered) << step.what;
    }

    // A creature walking away that was not highlighted leaves the highlight alone.
    walk(other, 4.0f, 4.0f);
    ASSERT_EQ(mInput.mEntityHovered, other);
    walk(walker, 1.0f, 1.0f);
    EXPECT_EQ(mInput.mEntityHovered, other);

    // The server's creatures (its own thread in a local game) never touch the client's
    // highlight, on the tile under the mouse or leaving it.
    Creature* serverCreature = spawn(mFighter, 1, 3, 4);
    serverCreature->setPosition(Ogre::Vector3(4.0f, 4.0f, 0.0f));
    serverCreature->setPosition(Ogre::Vector3(5.0f, 4.0f, 0.0f));
    EXPECT_EQ(mInput.mEntityHovered, other);
    serverCreature->removeFromGameMap();
    serverCreature->queueForDeletion();
}

} // namespace
