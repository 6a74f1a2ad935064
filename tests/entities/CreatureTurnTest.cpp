/*
 * Runs creatures through whole turns and through events such as collapse, drop and change of seat.
 * Most tests build a class, spawn a creature on the map, set its counters or needs by hand and
 * call doUpkeep once per turn. Results are read from the creature, its action stack, the log and
 * the messages sent by the recording server. Log and message queue keep what earlier steps left,
 * so they are emptied before a step whose output is checked. The last test works on a client map
 * without this fixture.
 */
#include "CreatureLifeFixture.h"

#include "creatureaction/CreatureAction.h"
#include "creatureaction/CreatureActionType.h"
#include "creatureeffect/CreatureEffectSlap.h"
#include "creatureeffect/CreatureEffectSpeedChange.h"
#include "creaturemood/CreatureMood.h"
#include "entities/TreasuryObject.h"
#include "game/SkillType.h"
#include "giftboxes/GiftBoxSkill.h"

#include <algorithm>

using namespace lifetest;

namespace
{
// Searches the lines of all levels for a part of the text, not just the critical ones. The tests
// use it to see which branch a turn took.
bool logged(const LogCapture& log, const std::string& text)
{
    for (const LogCapture::Line& line : log.lines())
        if (line.message.find(text) != std::string::npos)
            return true;
    return false;
}

//! The mood and loyalty chat lines sent since the last flush.
std::vector<std::string> chatLines(RecordingServer& server)
{
    std::vector<std::string> texts;
    // Flushing empties the queue, so a second call starts afresh. The reference is not const
    // because reading from the fields changes the packet.
    for (RecordingServer::Sent& sent : server.flush())
    {
        if (sent.type != ServerNotificationType::chatServer)
            continue;
        std::string text;
        sent.fields >> text;
        // Only the mood and loyalty lines; the actions tell the owner other things.
        for (const char* end : {" is unhappy !", " is furious !", " is not under your control anymore !"})
        {
            const std::string suffix(end);
            // The length is compared first: for a text shorter than the suffix the subtraction
            // would wrap around and compare would throw.
            if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
                texts.push_back(text);
        }
    }
    return texts;
}

// Keeps the order of getActions. After a drop the search action comes first and the job it led to
// second.
std::vector<CreatureActionType> stackTypes(const Creature& creature)
{
    std::vector<CreatureActionType> types;
    for (const CreatureActionPtr& action : creature.getActions())
        types.push_back(action->getType());
    return types;
}
}

class CreatureTurnTest : public LifeTest
{
};

TEST_F(CreatureTurnTest, StunnedCreatureOnlyCountsDown)
{
    // The last argument is the healing per turn, so a normal turn would raise 5.0 to 6.0.
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter, ClassLines(), 1.0);
    Creature* creature = spawn(def, 1, 4, 4);
    creature->setHP(5.0);
    // A positive counter is a stun, a negative one a knock-out.
    creature->setKoTurnCounter(1);
    // The status bits are worked out by this call; no upkeep has run yet that could have set them.
    creature->updateOverlayStatusValue();
    EXPECT_NE(0u, creature->getOverlayMoodValue() & CreatureStatus::stunned);

    // The counter reaches 0 and the status bit goes in this turn, but the creature still sits it
    // out. Healing starts with the next upkeep.
    creature->doUpkeep();
    EXPECT_EQ(0, creature->getKoTurnCounter());
    EXPECT_EQ(0u, creature->getOverlayMoodValue() & CreatureStatus::stunned);
    // Nothing else this turn: no healing.
    EXPECT_DOUBLE_EQ(5.0, creature->getHP(nullptr));

    creature->doUpkeep();
    EXPECT_DOUBLE_EQ(6.0, creature->getHP(nullptr));
}

TEST_F(CreatureTurnTest, KnockedOutCreatureDiesWhenItsCounterRunsOut)
{
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter);
    Creature* creature = spawn(def, 1, 4, 4);
    // Five turns are more than the test runs, so the effect can't be gone because it expired.
    creature->addCreatureEffect(new CreatureEffectSlap(5, ""));
    EXPECT_EQ(1, creature->getNbSlapEffects());
    creature->setKoTurnCounter(-2);

    creature->doUpkeep();
    // The effects of a knocked-out creature are released and dropped.
    EXPECT_TRUE(creature->getEntityParticleEffects().empty());
    EXPECT_EQ(0, creature->getNbSlapEffects());
    EXPECT_EQ(-1, creature->getKoTurnCounter());
    EXPECT_TRUE(creature->isAlive());

    // The counter goes from -1 to 0, and the creature dies in the same upkeep. That upkeep already
    // counts as the first turn of death.
    creature->doUpkeep();
    EXPECT_EQ(0, creature->getKoTurnCounter());
    EXPECT_FALSE(creature->isAlive());
    EXPECT_EQ(7u, creature->getOverlayHealthValue());
    EXPECT_TRUE(logged(mLog, "Creature=" + creature->getName() + " RIP"));
    EXPECT_EQ(1u, creature->getDeathCounter());
}

TEST_F(CreatureTurnTest, CorpsesLeaveTheMapInTime)
{
    struct Case
    {
        CreatureJob job;
        // The death counter at which the body still lies there; the next upkeep queues it for
        // deletion.
        uint32_t turnsLying;
    };
    // A worker's corpse goes in the turn after its death; a fighter's after the death counter (10).
    for (const Case& c : {Case{CreatureJob::Worker, 1}, Case{CreatureJob::Fighter, 10}})
    {
        CreatureDefinition* def = makeClass(c.job == CreatureJob::Worker ? "Digger" : "Brute", c.job);
        Creature* creature = spawn(def, 1, 2, 2);
        creature->setHP(0.0);
        creature->doUpkeep();
        ASSERT_EQ(1u, creature->getDeathCounter());
        // The upkeep above set the death counter to 1. The worker skips this loop, while the
        // fighter runs it nine times, up to a counter of 10. The upkeep after the loop removes
        // either of them.
        for (uint32_t turn = 1; turn < c.turnsLying; ++turn)
        {
            creature->doUpkeep();
            EXPECT_FALSE(creature->getIsQueuedForDeletion()) << turn;
        }
        creature->doUpkeep();
        EXPECT_TRUE(creature->getIsQueuedForDeletion());
        // Carries out the deletion, so the next case starts without this body. The creature
        // pointer must not be used after this.
        mMap.processDeletionQueue();
    }
}

TEST_F(CreatureTurnTest, CollapseDropsCarriedGoldAndSkill)
{
    CreatureDefinition* def = makeClass("Digger", CreatureJob::Worker);
    Creature* creature = spawn(def, 1, 3, 5);
    creature->setGoldCarried(250);
    creature->setCarriedSkill(SkillType::roomTreasury);
    creature->collapse();
    EXPECT_EQ(0, creature->getGoldCarried());
    EXPECT_EQ(SkillType::nullSkillType, creature->getCarriedSkill());

    bool foundGold = false;
    bool foundBox = false;
    // The creature may share the tile with what it dropped, so the entities are told apart by
    // their type and not by position in the list.
    for (GameEntity* entity : tile(3, 5)->getEntitiesInTile())
    {
        if (TreasuryObject* gold = dynamic_cast<TreasuryObject*>(entity))
        {
            foundGold = true;
            EXPECT_EQ(250, gold->getGoldValue());
        }
        if (GiftBoxSkill* box = dynamic_cast<GiftBoxSkill*>(entity))
        {
            foundBox = true;
            EXPECT_NE(std::string::npos, box->getName().find("DroppedBy" + creature->getName()));
        }
    }
    EXPECT_TRUE(foundGold);
    EXPECT_TRUE(foundBox);
}

TEST_F(CreatureTurnTest, LevelUpTakesOneLevelAndDropsTheSurplus)
{
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter);
    // The entries are the experience needed to leave levels 1, 2 and 3: 5, 10 and 0.
    std::istringstream xp("5 10 0 [/XP]");
    CreatureDefinition::loadXPTable(xp, def);
    Creature* creature = spawn(def, 1, 4, 4);
    // 17 is 12 more than the 5 needed. The surplus would also pay for level 3, but one call gives
    // one level and sets the experience to 0.
    creature->setExp(17.0);
    creature->checkLevelUp();
    EXPECT_EQ(2u, creature->getLevel());
    EXPECT_DOUBLE_EQ(0.0, creature->getExp());
    EXPECT_DOUBLE_EQ(12.0, creature->getMaxHp());
    EXPECT_TRUE(creature->getNeedsClientRefresh());

    creature->setExp(9.0);
    creature->checkLevelUp();
    EXPECT_EQ(2u, creature->getLevel());

    // Level 3 has no entry above 0 in this table.
    creature->setExp(10.0);
    creature->checkLevelUp();
    EXPECT_EQ(3u, creature->getLevel());
    mLog.clear();
    // The entry for level 3 is 0, which means no further level and not a free one, however much
    // experience there is. The case is logged.
    creature->setExp(1000.0);
    creature->checkLevelUp();
    EXPECT_EQ(3u, creature->getLevel());
    EXPECT_TRUE(logged(mLog, "creature=" + creature->getName() + ", newXP=0"));
}

TEST_F(CreatureTurnTest, RogueCreatureKeepsItsNeedsAndMood)
{
    // With this class a hunger of 90 would give a creature of another seat -90000 mood points, far
    // past the furious threshold.
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter, {"", "", "Hunger\t0\t-1000"});
    Creature* creature = spawn(def, 0, 4, 4);
    creature->setWakefulness(50.0);
    creature->setHunger(90.0);
    creature->setMoodLevel(CreatureMoodLevel::Happy);
    // The mood cooldown is at most 5 turns in the test below, so eight turns leave room for a new
    // mood if rogue creatures were given one.
    for (int turn = 0; turn < 8; ++turn)
        creature->doUpkeep();
    EXPECT_DOUBLE_EQ(50.0, creature->getWakefulness());
    EXPECT_DOUBLE_EQ(90.0, creature->getHunger());
    EXPECT_EQ(CreatureMoodLevel::Happy, creature->getMoodLevel());
}

TEST_F(CreatureTurnTest, MoodChangesSendTheirMessages)
{
    // Hunger points: (hunger - 0) x -100; with the default thresholds 15 is Upset, 25 Angry, 35 Furious.
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter, {"", "", "Hunger\t0\t-100"});
    Creature* creature = spawn(def, 1, 4, 4);
    struct Case
    {
        CreatureMoodLevel from;
        double hunger;
        CreatureMoodLevel to;
        // The text expected after the creature's name, or nullptr when no line may be sent.
        const char* message;
    };
    // The line about being unhappy is sent when a Neutral or Happy creature falls to Upset or
    // Angry. Going from Upset to Angry sends nothing, reaching Furious has its own line, and
    // getting better is silent.
    const Case cases[] = {{CreatureMoodLevel::Neutral, 25.0, CreatureMoodLevel::Angry, " is unhappy !"},
        {CreatureMoodLevel::Happy, 15.0, CreatureMoodLevel::Upset, " is unhappy !"},
        {CreatureMoodLevel::Upset, 25.0, CreatureMoodLevel::Angry, nullptr},
        {CreatureMoodLevel::Angry, 35.0, CreatureMoodLevel::Furious, " is furious !"},
        {CreatureMoodLevel::Furious, 25.0, CreatureMoodLevel::Angry, nullptr},
        {CreatureMoodLevel::Angry, 5.0, CreatureMoodLevel::Neutral, nullptr}};
    for (const Case& c : cases)
    {
        creature->setMoodLevel(c.from);
        creature->setHunger(c.hunger);
        // The case before may have left a cooldown of up to 5 turns, which would put off the new
        // mood. At 0 it is worked out in this upkeep.
        creature->setMoodCooldownTurns(0);
        // Drops the messages of the previous case.
        mServer.flush();
        creature->doUpkeep();
        EXPECT_EQ(c.to, creature->getMoodLevel()) << c.hunger;
        std::vector<std::string> chats = chatLines(mServer);
        if (c.message == nullptr)
            EXPECT_TRUE(chats.empty()) << c.hunger;
        else
            EXPECT_EQ(std::vector<std::string>{creature->getName() + c.message}, chats);
        // The new cooldown is not a fixed number, so its range is checked.
        EXPECT_GE(creature->getMoodCooldownTurns(), 0);
        EXPECT_LE(creature->getMoodCooldownTurns(), 5);
    }
}

TEST_F(CreatureTurnTest, FuriousLongEnoughTurnsRogue)
{
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter, {"", "", "Hunger\t0\t-100"});
    Creature* creature = spawn(def, 1, 4, 4);
    creature->setHunger(50.0);
    // The first furious turn counts 0: the 121st turn reaches the default maximum of 120.
    for (int turn = 0; turn < 120; ++turn)
    {
        // Set again in each turn, so that nothing the turn does to the hunger can end the fury. 50
        // gives -5000 points, well past the furious threshold.
        creature->setHunger(50.0);
        creature->doUpkeep();
        ASSERT_EQ(seat(1), creature->getSeat()) << turn;
    }
    // The first furious turn counted as 0, so 120 turns give 119.
    EXPECT_EQ(119, creature->getNbTurnsFurious());
    mServer.flush();
    creature->setHunger(50.0);
    creature->doUpkeep();
    EXPECT_EQ(seat(0), creature->getSeat());
    EXPECT_EQ(CreatureMoodLevel::Neutral, creature->getMoodLevel());
    EXPECT_DOUBLE_EQ(0.0, creature->getHunger());
    std::vector<std::string> chats = chatLines(mServer);
    // Asserted because front() on an empty vector is undefined.
    ASSERT_FALSE(chats.empty());
    EXPECT_EQ(creature->getName() + " is not under your control anymore !", chats.front());

    // Not furious any more: the count restarts.
    creature->doUpkeep();
    // -1 stands for a creature that is not furious; 0 would already be its first furious turn.
    EXPECT_EQ(-1, creature->getNbTurnsFurious());
}

TEST_F(CreatureTurnTest, SkillWarmupHoldsTheCreatureBack)
{
    // The first number is the cooldown of 10 turns, the second the warm-up of 3.
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter, {"HasteSelf\t10\t3\t1\t20\t1.5", "", ""});
    Creature* creature = spawn(def, 1, 4, 4);
    ASSERT_EQ(1u, creature->getSkillData().size());
    EXPECT_EQ(10, creature->getSkillData()[0].mCooldown);
    // A new creature starts with the full cooldown. Setting it to 0 lets the skill be used in the
    // first turn.
    creature->getSkillData()[0].mCooldown = 0;

    // The turn of use and the next three do nothing else; the fifth runs the actions.
    for (int turn = 0; turn < 5; ++turn)
    {
        // Emptied in each turn, so a line found below was written in this turn.
        mLog.clear();
        creature->doUpkeep();
        // Either line shows that the turn got as far as the actions, whether or not there was one
        // to try.
        bool actionsRan = logged(mLog, "creature=" + creature->getName() + " action queue empty")
            || logged(mLog, "creature=" + creature->getName() + " trying action=");
        EXPECT_EQ(turn == 4, actionsRan) << turn;
    }
    // Used in the first turn, the skill went back to 10 and lost one in each of the four turns
    // after it.
    EXPECT_EQ(6, creature->getSkillData()[0].mCooldown);
    EXPECT_EQ(1u, creature->getEntityParticleEffects().size());
}

TEST_F(CreatureTurnTest, EverySupportSkillIsTriedInATurn)
{
    // Cooldown and warm-up are 0, so using one skill does not keep the next from being used in the
    // same turn. The fourth column is the level needed, 1 for the first two and 5 for the last.
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter,
        {"HealSelf\t0\t0\t1\t2\t1\nHasteSelf\t0\t0\t1\t2\t1.5\nHasteSelf\t0\t0\t5\t2\t1.5", "", ""});
    Creature* creature = spawn(def, 1, 4, 4);
    // Below full health, so that the heal has something to do.
    creature->setHP(4.0);
    creature->doUpkeep();
    // Both level-1 skills were used; the level-5 one was not.
    ASSERT_EQ(2u, creature->getEntityParticleEffects().size());
    EXPECT_EQ("SpellCreatureHeal", creature->getEntityParticleEffects()[0]->mScript);
    EXPECT_EQ("SpellCreatureHaste", creature->getEntityParticleEffects()[1]->mScript);
}

TEST_F(CreatureTurnTest, ExpiredSpeedEffectRestoresTheClassSpeeds)
{
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter);
    Creature* creature = spawn(def, 1, 4, 4);
    // Two turns last through two upkeeps; the third finds the effect run out, removes it and sets
    // the modifier back to 1.0.
    creature->addCreatureEffect(new CreatureEffectSpeedChange(2, "", 1.5));
    creature->doUpkeep();
    EXPECT_DOUBLE_EQ(1.5, creature->getGroundSpeed());
    creature->doUpkeep();
    EXPECT_DOUBLE_EQ(1.5, creature->getGroundSpeed());
    creature->doUpkeep();
    EXPECT_DOUBLE_EQ(1.0, creature->getGroundSpeed());
    EXPECT_DOUBLE_EQ(1.0, creature->getSpeedModifier());
    EXPECT_TRUE(creature->getEntityParticleEffects().empty());
}

TEST_F(CreatureTurnTest, ChangeSeatResetsTheCreature)
{
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter);
    Creature* creature = spawn(def, 1, 4, 4);
    creature->setMoodLevel(CreatureMoodLevel::Angry);
    creature->setMoodPoints(-2500);
    creature->setWakefulness(10.0);
    creature->setHunger(70.0);
    // The count is set by hand without any effects behind it, so the 0 below comes from the reset
    // and not from effects that ended.
    creature->setNbSlapEffects(2);
    creature->changeSeat(seat(2));
    EXPECT_EQ(seat(2), creature->getSeat());
    EXPECT_EQ(CreatureMoodLevel::Neutral, creature->getMoodLevel());
    EXPECT_EQ(0, creature->getMoodPoints());
    EXPECT_DOUBLE_EQ(100.0, creature->getWakefulness());
    EXPECT_DOUBLE_EQ(0.0, creature->getHunger());
    EXPECT_EQ(0, creature->getNbSlapEffects());
    EXPECT_TRUE(mLog.critical().empty());

    // A change to the seat it already has is refused with a log line.
    creature->changeSeat(seat(2));
    ASSERT_EQ(1u, mLog.critical().size());
    EXPECT_EQ("creature=" + creature->getName() + ", seatId=2", mLog.critical()[0]);
}

TEST_F(CreatureTurnTest, DroppedWorkerTakesAJobFromWhereItLands)
{
    CreatureDefinition* digger = makeClass("Digger", CreatureJob::Worker);
    // Claimed ground of seat 1 at (4, 4); the worker lands on the unclaimed (4, 5).
    tile(4, 4)->claimTile(seat(1));
    Creature* creature = spawn(digger, 1, 2, 2);
    creature->drop(Ogre::Vector3(4.0f, 5.0f, 0.0f));
    EXPECT_EQ((std::vector<CreatureActionType>{CreatureActionType::searchGroundTileToClaim,
                  CreatureActionType::claimGroundTile}),
        stackTypes(*creature));

    // A marked wall beside it wins over the claim.
    tile(5, 5)->setFullness(100.0);
    tile(5, 5)->computeTileVisual();
    tile(5, 5)->setMarkedForDigging(true, seat(1)->getPlayer());
    // Makes sure the mark was accepted; without it the next drop would find no wall to dig and the
    // test would fail for the wrong reason.
    ASSERT_TRUE(tile(5, 5)->getMarkedForDigging(seat(1)->getPlayer()));
    // The second drop replaces the stack: the claim actions of the first are gone and not buried
    // under the new ones.
    creature->drop(Ogre::Vector3(4.0f, 5.0f, 0.0f));
    EXPECT_EQ((std::vector<CreatureActionType>{CreatureActionType::searchTileToDig, CreatureActionType::digTile}),
        stackTypes(*creature));
}

// A worker dropped where another already claims up to the tile's limit gets no claim there,
// and the claimers' count stays right: the first claimer ends without a "Cannot remove
// worker" line.
TEST_F(CreatureTurnTest, DroppedWorkerLeavesAFullyClaimedTileToItsClaimers)
{
    CreatureDefinition* digger = makeClass("Digger", CreatureJob::Worker);
    // Ground: claimed ground of seat 1 at (4, 4); the workers land on the unclaimed (4, 5).
    // Wall: the dirt wall (1, 2) beside seat 1's claimed ground (1, 1), where they land,
    // with nothing else around to claim.
    tile(4, 4)->claimTile(seat(1));
    for (Tile* t : {tile(1, 1), tile(0, 1), tile(1, 0), tile(2, 1)})
        t->claimTile(seat(1));
    tile(1, 2)->setFullness(100.0);
    tile(1, 2)->computeTileVisual();
    const struct
    {
        const char* kind;
        Ogre::Vector3 landing;
        Tile* claimed;
        CreatureActionType job;
        // The search action expected below the job on the stack.
        CreatureActionType search;
    } cases[] = {
        {"ground", Ogre::Vector3(4.0f, 5.0f, 0.0f), tile(4, 5), CreatureActionType::claimGroundTile,
            CreatureActionType::searchGroundTileToClaim},
        {"wall", Ogre::Vector3(1.0f, 1.0f, 0.0f), tile(1, 2), CreatureActionType::claimWallTile,
            CreatureActionType::searchWallTileToClaim},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        mLog.clear();
        std::vector<Creature*> claimers;
        // Fills the tile with workers until it takes no more. The bound of 10 ends the loop if the
        // tile should never report itself full.
        while (c.claimed->canWorkerClaim() && claimers.size() < 10)
        {
            claimers.push_back(spawn(digger, 1, 2, 2));
            claimers.back()->drop(c.landing);
            ASSERT_EQ((std::vector<CreatureActionType>{c.search, c.job}), stackTypes(*claimers.back()));
        }
        // Read from the tile, so the limit is not written into the test.
        const uint32_t full = c.claimed->getNbWorkersClaiming();

        Creature* late = spawn(digger, 1, 2, 2);
        late->drop(c.landing);
        // The late worker may find other work nearby, so just the absence of this job is checked.
        EXPECT_FALSE(late->isActionInList(c.job));
        EXPECT_EQ(full, c.claimed->getNbWorkersClaiming());
        // Clearing its actions must not take a place away from the others, since it holds none.
        late->clearActionQueue();
        EXPECT_EQ(full, c.claimed->getNbWorkersClaiming());

        // Each claimer gives back its own place. If the count had gone wrong before, it would not
        // end at 0 or a critical line would appear.
        for (Creature* claimer : claimers)
            claimer->clearActionQueue();
        EXPECT_EQ(0u, c.claimed->getNbWorkersClaiming());
        EXPECT_TRUE(mLog.critical().empty()) << (mLog.critical().empty() ? "" : mLog.critical()[0]);
    }
}

TEST_F(CreatureTurnTest, DroppedWorkerWithoutDigRateDoesNotDig)
{
    // The two zeros after 100 are the dig rate and its growth, so this worker can't dig at any
    // level.
    CreatureDefinition* def = addClass(new CreatureDefinition("Claimer", CreatureJob::Worker, "C.mesh", "", 1, 1, 1,
        1, 0.0, -1.0, 4, 100, 0.0, 0.0, 0.5, 0.0));
    tile(4, 4)->claimTile(seat(1));
    tile(5, 5)->setFullness(100.0);
    tile(5, 5)->computeTileVisual();
    tile(5, 5)->setMarkedForDigging(true, seat(1)->getPlayer());
    Creature* creature = spawn(def, 1, 2, 2);
    // The same marked wall wins over the claim for a worker that can dig; here the claim is taken.
    creature->drop(Ogre::Vector3(4.0f, 5.0f, 0.0f));
    EXPECT_EQ((std::vector<CreatureActionType>{CreatureActionType::searchGroundTileToClaim,
                  CreatureActionType::claimGroundTile}),
        stackTypes(*creature));
}

TEST_F(CreatureTurnTest, DroppedCreatureIsStunnedFromItsClass)
{
    // The last argument is the number of turns a drop stuns creatures of this class.
    CreatureDefinition* def = makeClass("Imp", CreatureJob::Fighter, ClassLines(), 0.0, 3);
    Creature* creature = spawn(def, 1, 2, 2);
    creature->drop(Ogre::Vector3(3.0f, 3.0f, 0.0f));
    EXPECT_EQ(3, creature->getKoTurnCounter());
    // The drop sets the status bit itself, before any upkeep.
    EXPECT_NE(0u, creature->getOverlayMoodValue() & CreatureStatus::stunned);
    EXPECT_TRUE(creature->getActions().empty());
}

TEST(CreatureClientTurnTest, DroppedOnAClientItCannotBeSlappedForTwoTurns)
{
    LogCapture log;
    GameMap clientMap(false, GameMapType::gameMap);
    ASSERT_TRUE(clientMap.createNewMap(4, 4));
    // Declared after the map, so the creature is destroyed before the map it points to.
    Creature creature(&clientMap);
    creature.drop(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(2u, creature.getDropCooldown());
    creature.clientUpkeep();
    EXPECT_EQ(1u, creature.getDropCooldown());
    creature.clientUpkeep();
    // One upkeep more than the cooldown needs: the value stays at 0 and does not wrap around.
    creature.clientUpkeep();
    EXPECT_EQ(0u, creature.getDropCooldown());
}
