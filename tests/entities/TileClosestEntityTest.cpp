// The creature of a tile nearest to the point under the mouse: what the screens highlight
// and pick. Other collected entities are reported and passed over.
#include "CreatureLifeFixture.h"

#include "entities/ChickenEntity.h"

using namespace lifetest;

namespace
{
class TileClosestEntityTest : public LifeTest
{
protected:
    Creature* place(const CreatureDefinition* def, int32_t seatId, float x, float y)
    {
        Creature* creature = new Creature(&mMap, def, seat(seatId), Ogre::Vector3(x, y, 0.0f));
        creature->addToGameMap();
        creature->addEntityToPositionTile();
        return creature;
    }
};

TEST_F(TileClosestEntityTest, NearestCreatureToThePointerWins)
{
    CreatureDefinition* fighter = makeClass("Fighter", CreatureJob::Fighter);
    Creature* first = place(fighter, 1, 4.0f, 4.0f);
    Creature* second = place(fighter, 2, 4.3f, 4.2f);
    Creature* twin = place(fighter, 2, 4.0f, 4.0f);
    Tile* tile = mMap.getTile(4, 4);
    ASSERT_EQ(tile->numEntitiesByType(GameEntityType::creature), 3u);

    EXPECT_EQ(tile->getClosestEntity(SelectionEntityWanted::creatureAlive, 4.4f, 4.3f), second);
    // Of two at the same distance the first one found.
    EXPECT_EQ(tile->getClosestEntity(SelectionEntityWanted::creatureAlive, 3.8f, 3.9f), first);
    EXPECT_NE(twin, first);
    EXPECT_EQ(mMap.getTile(1, 1)->getClosestEntity(SelectionEntityWanted::creatureAlive, 4.0f, 4.0f), nullptr);
    EXPECT_EQ(tile->getClosestEntity(SelectionEntityWanted::none, 4.0f, 4.0f), nullptr);

    // A selection that also collects a chicken reports it and keeps to the creatures.
    ChickenEntity chicken(&mMap, "Chicken");
    ASSERT_TRUE(tile->addEntity(&chicken));
    mLog.clear();
    EXPECT_EQ(tile->getClosestEntity(SelectionEntityWanted::any, 3.8f, 3.9f), first);
    ASSERT_EQ(mLog.critical().size(), 1u);
    EXPECT_EQ(mLog.critical()[0].rfind("entityName=", 0), 0u) << mLog.critical()[0];
    EXPECT_NE(mLog.critical()[0].find("Chicken"), std::string::npos) << mLog.critical()[0];
    EXPECT_NE(mLog.critical()[0].find(", entityType=9"), std::string::npos) << mLog.critical()[0];
    tile->removeEntity(&chicken);
}
} // namespace
