#ifndef BD_CREATURE_H
#define BD_CREATURE_H

#include "creatureaction/CreatureActionType.h"
#include "creaturemood/CreatureMood.h"
#include "entities/MovableGameEntity.h"
#include "game/SkillType.h"
#include "gamemap/GameMap.h"
#include "utils/Subject.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <vector>

class BDPacket;
class CreatureAction;
class CreatureDefinition;
class CreatureEffect;
class CreatureOverlayStatus;
class CreatureSkill;
class GameMap;
class Room;
class Seat;
class Tile;
class Weapon;

namespace CEGUI
{
class Window;
class EventArgs;
}

//! Deletes an action where its class is known (lets Creature.h forward-declare it).
struct CreatureActionDeleter
{
    CreatureActionDeleter() = default;
    //! From std::make_unique<SomeAction>(...).
    template <class T>
    CreatureActionDeleter(const std::default_delete<T>&) // NOLINT: implicit on purpose
    {
    }
    void operator()(CreatureAction* action) const;
};
//! An owning pointer to an action on a creature's stack.
using CreatureActionPtr = std::unique_ptr<CreatureAction, CreatureActionDeleter>;

//! The sounds a creature makes; the class gives the sound family of the first five.
enum class CreatureSound : int32_t
{
    pickup = 0,
    drop = 1,
    attack = 2,
    die = 3,
    slap = 4,
    dig = 5
};

//! Overlay status bits sent to clients (mOverlayMoodValue).
namespace CreatureStatus
{
constexpr uint32_t angry = 0x1;
constexpr uint32_t furious = 0x2;
constexpr uint32_t getFee = 0x4;
constexpr uint32_t leaveDungeon = 0x8;
constexpr uint32_t ko = 0x10;
constexpr uint32_t hungry = 0x20;
constexpr uint32_t tired = 0x40;
constexpr uint32_t stunned = 0x80;
constexpr uint32_t inPrison = 0x100;
constexpr uint32_t callToWar = 0x200;
}

//! A creature's counters for one skill of its class. The skill belongs to the class.
struct CreatureSkillData
{
    CreatureSkillData(const CreatureSkill* skill, int32_t cooldown, int32_t warmup) :
        mSkill(skill), mCooldown(cooldown), mWarmup(warmup)
    {
    }

    const CreatureSkill* mSkill;
    //! Turns before the skill may be tried again.
    int32_t mCooldown;
    //! Turns during which the creature does nothing else after using the skill.
    int32_t mWarmup;
};

//! A timed creature effect held in the entity's particle-effect list. Owns the effect.
class CreatureParticleEffect : public EntityParticleEffect
{
public:
    CreatureParticleEffect(Creature* creature, const std::string& name, const std::string& script,
                           int32_t nbTurns, CreatureEffect* effect);
    ~CreatureParticleEffect() override;

    CreatureParticleEffect(const CreatureParticleEffect&) = delete;
    CreatureParticleEffect& operator=(const CreatureParticleEffect&) = delete;

    EntityParticleEffectType getEntityParticleEffectType() override { return EntityParticleEffectType::creature; }

    CreatureEffect* mEffect;
    Creature* mCreature;
};

//! A living creature of a seat: a digging worker or a fighter. The server's map holds the
//! real creatures and runs their turn; each client holds mirrors of the creatures its seat
//! sees, kept current by the update record. A creature is also a walker for path finding.
class Creature final : public MovableGameEntity, public Subject, public GameMap::PathMover
{
public:
    static constexpr uint32_t MAX_LEVEL = 30;
    //! Most creature effects one level line may hold.
    static constexpr uint32_t MAX_CREATURE_EFFECTS = 256;

    //! The empty creature that the readers fill.
    explicit Creature(GameMap* gameMap);
    //! A new level-1 creature of a class for a seat at a position (not yet on the map).
    Creature(GameMap* gameMap, const CreatureDefinition* definition, Seat* seat, const Ogre::Vector3& position);
    ~Creature() override;

    // ---- GameEntity / MovableGameEntity overrides ----

    //! Moves the creature and what it carries; on a client the mouse-over highlight follows.
    void setPosition(const Ogre::Vector3& v, GameMap* gameMap = nullptr) override;
    GameEntityType getObjectType() const override { return GameEntityType::creature; }
    bool canDisplayStatsWindow(Seat* seat) override { (void)seat; return true; }
    //! Client: opens the stats window (nothing when it is open).
    void createStatsWindow() override;
    bool canSlap(Seat* seat) override;
    //! Server: one slap of the keeper hand (in the editor the creature is deleted).
    void slap() override;
    bool tryPickup(Seat* seat) override;
    void pickup() override;
    bool tryDrop(Seat* seat, Tile* tile) override;
    //! A keeper puts the creature down (CreatureTurn.cpp).
    void drop(const Ogre::Vector3& v) override;
    //! Client: rescales the creature for its level; false.
    bool resizeMeshInHand() override;
    void exportToPacketForUpdate(BDPacket& os, const Seat* seat) override;
    void importFromPacketForUpdate(BDPacket& is) override;
    //! Alive, not knocked out, not captive.
    bool isAttackable(Tile* tile, Seat* seat) const override
    {
        (void)tile;
        (void)seat;
        return mHp > 0.0 && mKoTurnCounter >= 0 && mSeatPrison == nullptr;
    }
    //! One server turn of the creature (CreatureTurn.cpp).
    void doUpkeep() override;
    //! Client: the creature's part of the client turn (CreatureTurn.cpp).
    void clientUpkeep() override;
    std::vector<Tile*> getCoveredTiles() override;
    Tile* getCoveredTile(int32_t index) override;
    uint32_t numCoveredTiles() const override;
    double getHP(Tile* tile) const override { (void)tile; return mHp; }
    //! Damage reduced by the defenses, capped at the hit points left (CreatureCombat.cpp).
    double takeDamage(GameEntity* attacker, double absoluteDamage, double physicalDamage, double magicalDamage,
                      double elementDamage, Tile* tileTakingDamage, bool ko) override;
    void addToGameMap(GameMap* gameMap = nullptr) override;
    void removeFromGameMap(GameMap* gameMap = nullptr) override;
    EntityCarryType getEntityCarryType(Creature* carrier) override;
    void notifyEntityCarryOn(Creature* carrier) override;
    //! True unless the class is a worker (CreatureCombat.cpp).
    bool isDangerous(const Creature* creature, int32_t distance) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    void exportToPacket(BDPacket& os, const Seat* seat) const override;
    void importFromPacket(BDPacket& is) override;
    void createMeshLocal(EntityNotificationReason reason) override;
    void destroyMeshLocal(EntityNotificationReason reason) override;
    void fireAddEntity(Seat* seat, bool async, EntityNotificationReason reason) override;
    void fireRemoveEntity(Seat* seat, EntityNotificationReason reason) override;
    void notifyEndWalk() override;
    //! Each positive coordinate of a walk destination moves by up to 0.3 at random.
    void correctDestination(Ogre::Vector2& destination) override;
    //! Per frame: movement and animation, then vision debug and overlay.
    void update(float timeSinceLastFrame) override;
    //! Speed on the position tile (1.0 and a CRITICAL line without one).
    double getMoveSpeed() const override;
    double getAnimationSpeedFactor() const override { return mSpeedModifier; }

    // ---- path finding walker ----

    double getGroundSpeed() const override { return mGroundSpeed; }
    double getWaterSpeed() const override { return mWaterSpeed; }
    double getLavaSpeed() const override { return mLavaSpeed; }
    bool isWorker() const override;
    Seat* getSeat() const override { return mSeat; }
    //! Speed on a tile: a covering building decides on the server, a bridge gives the ground
    //! speed on a client, else the terrain. A null tile gives 1.0 and a CRITICAL line.
    double getMoveSpeedOnTile(Tile* tile) const override;
    //! On its own server map, off buildings, the terrain picks one of the three speeds.
    bool getTerrainSpeeds(const GameMap& map, double& ground, double& water, double& lava) const override;
    using GameMap::PathMover::canGoThroughTile;

    // ---- records ----

    //! A new creature from a level line; null (and the creature deleted) when it cannot be read.
    static Creature* getCreatureFromStream(GameMap* gameMap, std::istream& is);

    //! The observer that every creature made on a client's map gets (the developer
    //! console, for the level's event scripts); null for none. Main thread.
    static void setClientMapObserver(Observer* observer) { msClientMapObserver = observer; }
    static Observer* getClientMapObserver() { return msClientMapObserver; }
    //! A new creature from a full record; returned whatever the read gave.
    static Creature* getCreatureFromPacket(GameMap* gameMap, BDPacket& is);
    //! The column header of creature lines.
    static std::string getCreatureStreamFormat();
    //! The status bits as the given seat may see them.
    uint32_t getOverlayMoodValueForSeat(const Seat* seat) const;

    // ---- definition, level and statistics ----

    //! Resolves the class when there is none yet, fills the skill entries (server) and
    //! rebuilds the statistics.
    void setupDefinition(GameMap& gameMap, const CreatureDefinition* defaultWorkerCreatureDefinition);
    //! Max HP, rates, speeds and defenses from the class and the level.
    void buildStats();
    void setLevel(uint32_t level);
    //! Negative amounts are ignored.
    void receiveExp(double experience);
    //! At most one level per call (CreatureTurn.cpp).
    void checkLevelUp();

    // ---- state queries (server: real values; client: overlay values) ----

    bool isAlive() const { return isOnServerMap() ? mHp > 0.0 : mOverlayHealthValue < 7; }
    bool isHurt() const;
    bool isHungry() const;
    bool isTired() const;
    bool isKo() const;
    bool isInPrison() const { return mSeatPrison != nullptr; }

    // ---- setters ----

    void setHP(double hp);
    void heal(double hp);
    void setJobCooldown(int32_t val);
    //! Pay day: a creature of a seat other than the rogue seat claims its class fee.
    void increaseGoldFee();
    //! The seat of the room holding the creature captive, or none.
    void setSeatPrison(Room* prison);
    void setDefenseModifier(double phy, double mag, double ele);
    void clearDefenseModifier();
    void setMoveSpeedModifier(double modifier);
    void clearMoveSpeedModifier();
    void setStrengthModifier(double modifier) { mStrengthModifier = modifier; }
    void clearStrengthModifier() { mStrengthModifier = 1.0; }
    //! Lowers the wakefulness (floored at 0); the rogue seat's creatures keep theirs.
    void decreaseWakefulness(double value);
    //! Knock-out and stun end (CreatureCombat.cpp).
    void resetKoTurns();

    // ---- creature effects ----

    //! Takes ownership, starts the effect and marks the creature for refresh.
    void addCreatureEffect(CreatureEffect* effect);
    //! Lets the effect end at the next upkeep; false when the creature does not carry it.
    bool stopCreatureEffect(CreatureEffect* effect);

    // ---- overlay values (server) ----

    void updateOverlayHealthValue();
    void updateOverlayStatusValue();

    // ---- action stack (CreatureActions.cpp) ----

    //! Takes ownership; records the type as tried this turn.
    void pushAction(CreatureActionPtr&& action);
    void popAction();
    bool isActionInList(CreatureActionType action) const;
    bool isActionTriedThisTurn(CreatureActionType action) const;
    //! Chooses and pushes the next action; true for another pass.
    bool decideNextAction();
    void clearActionQueue();
    void goToSleep();
    void leaveDungeon();
    bool setDestination(Tile* tile);
    bool setDestinationNextToTile(Tile* tileToDig, Tile* tileToStand);
    void setRandomDestinationInSight(const std::string& animation);
    //! Stops the walk where a queued destination can no longer be entered.
    void checkWalkPathValid();

    // ---- orders (server) ----

    void fight();
    void fightNaturalEnemy(Creature* enemy);
    void flee();

    // ---- turn, death and seat (CreatureTurn.cpp) ----

    void collapse();
    void changeSeat(Seat* newSeat);

    // ---- combat (CreatureCombat.cpp) ----

    void computeVisibleTiles();
    std::vector<GameEntity*> getVisibleEnemyObjects();
    //! Whether getVisibleEnemyObjects() would list anything.
    bool hasVisibleEnemy() const;
    bool searchBestTargetInList(const std::vector<GameEntity*>& listObjects, const std::vector<Tile*>& tilesForbidden,
                                GameEntity*& attackedObject, Tile*& attackedTile, Tile*& positionTile,
                                CreatureSkillData*& creatureSkillData);
    //! One attack; returns the new experience.
    double useAttack(CreatureSkillData& skillData, GameEntity& entityAttack, Tile& tileAttack, bool ko,
                     bool notifyPlayerIfHit);

    // ---- carrying ----

    //! Server: a worker starts carrying an entity.
    void carryEntity(GameEntity* carriedEntity);
    //! Server: the creature stops carrying (the caller puts the entity down).
    void releaseCarriedEntity();

    // ---- vision ----

    //! Server: recomputes the sight and shares it with the seat.
    void computeVision();
    //! Server: turns the vision debug on and sends the seen tiles.
    void refreshVisDebug();
    //! Server: turns the vision debug off.
    void stopVisDebug();
    //! Client: shows the vision indicators of these tiles.
    void showVisDebugTiles(const std::vector<Tile*>& visibleTiles);
    //! Client: removes every vision indicator.
    void hideVisDebugTiles();

    // ---- messages (server) ----

    void fireCreatureRefreshIfNeeded();
    void fireCreatureSound(CreatureSound sound);
    void fireChatMsgBecameRogue();
    void fireChatMsgFurious();
    void fireChatMsgUnhappy();
    void fireChatMsgLeavingDungeon();
    void fireChatMsgLeftDungeon();
    void fireChatMsgTookFee(int32_t goldTaken);

    // ---- presentation (client) ----

    //! Server: the markup text of the stats window.
    std::string getStatsText();
    //! Client: shows the text received in the open stats window.
    void updateStatsWindow(const std::string& txt);
    void createWeaponMeshes();
    void destroyWeaponMeshes();
    //! Client: outlines the creature in its seat's colour (once its mesh exists).
    void setOutline();
    //! Client: highlights the creature under the mouse, and takes the highlight away.
    void addBrighter();
    void removeBrighter();
    //! Client: tells the mouse-over highlight that the creature moved, or that it leaves
    //! the map (it is highlighted no more).
    void notifyMouseOverOfMove();
    void notifyMouseOverOfRemoval();
    void destroyStatsWindow();
    bool closeStatsWindow(const CEGUI::EventArgs& e);

    // ---- accessors ----

    const CreatureDefinition* getDefinition() const { return mDefinition; }
    const std::string& getDefinitionString() const { return mDefinitionString; }
    uint32_t getLevel() const { return mLevel; }
    double getExp() const { return mExp; }
    void setExp(double exp) { mExp = exp; }
    double getMaxHp() const { return mMaxHP; }
    double getHpRaw() const { return mHp; }
    const std::string& getHpString() const { return mHpString; }
    double getWakefulness() const { return mWakefulness; }
    void setWakefulness(double value) { mWakefulness = value; }
    double getHunger() const { return mHunger; }
    void setHunger(double value) { mHunger = value; }
    double getDigRate() const { return mDigRate; }
    double getClaimRate() const { return mClaimRate; }
    double getPhysicalDefense() const { return mPhysicalDefense; }
    double getMagicalDefense() const { return mMagicalDefense; }
    double getElementDefense() const { return mElementDefense; }
    double getStrengthModifier() const { return mStrengthModifier; }
    double getSpeedModifier() const { return mSpeedModifier; }
    const Weapon* getWeaponL() const { return mWeaponL; }
    const Weapon* getWeaponR() const { return mWeaponR; }
    void setWeaponL(const Weapon* weapon) { mWeaponL = weapon; }
    void setWeaponR(const Weapon* weapon) { mWeaponR = weapon; }
    Tile* getHomeTile() const { return mHomeTile; }
    void setHomeTile(Tile* tile) { mHomeTile = tile; }
    uint32_t getDeathCounter() const { return mDeathCounter; }
    void setDeathCounter(uint32_t value) { mDeathCounter = value; }
    int32_t getJobCooldown() const { return mJobCooldown; }
    int32_t getGoldFee() const { return mGoldFee; }
    void setGoldFee(int32_t gold) { mGoldFee = gold; }
    int32_t getGoldCarried() const { return mGoldCarried; }
    void setGoldCarried(int32_t gold) { mGoldCarried = gold; }
    //! The purse may come from a level file at any size: the sum saturates.
    void addGoldCarried(int32_t gold);
    SkillType getCarriedSkill() const { return mCarriedSkill; }
    void setCarriedSkill(SkillType skill) { mCarriedSkill = skill; }
    const std::string& getCarriedWeapon() const { return mCarriedWeapon; }
    CEGUI::Window* getStatsWindow() const { return mStatsWindow; }
    int32_t getNbTurnsWithoutFight() const { return mNbTurnsWithoutFight; }
    void setNbTurnsWithoutFight(int32_t value) { mNbTurnsWithoutFight = value; }
    //! The tiles within the sight radius and those in sight, as last computed (computeVision),
    //! in the order of circularRegion and visibleTiles.
    SightTiles getTilesWithinSightRadius() const;
    //! The tiles in sight, read from the map's grid (empty without a map).
    TileListView getVisibleTiles() const;
    //! What the upkeep saw this turn: the number of enemies and allies in sight
    //! (getVisibleEnemyObjects() lists the enemies now) and the allies it can walk to.
    uint32_t getVisibleEnemyCount() const { return mVisibleEnemyCount; }
    uint32_t getVisibleAllyCount() const { return mVisibleAllyCount; }
    //! The allies this turn's upkeep can walk to: the map's list while this creature's upkeep
    //! holds it (claimReachableAllies), else empty. The count stays until the next upkeep fills it.
    const std::vector<GameEntity*>& getReachableAllies() const;
    uint32_t getReachableAllyCount() const { return mReachableAllyCount; }
    //! Takes the map's reachable allies list for this creature, emptied (needs a map).
    std::vector<GameEntity*>& claimReachableAllies();
    //! Bottom first; the last element is the top.
    const std::vector<CreatureActionPtr>& getActions() const { return mActions; }
    //! The top action, or null on an empty stack.
    CreatureAction* peekAction() const { return mActions.empty() ? nullptr : mActions.back().get(); }
    const std::vector<CreatureActionType>& getActionTypesTried() const { return mActionTypesTried; }
    const std::vector<Tile*>& getVisDebugTiles() const { return mVisDebugTiles; }
    bool getVisDebugEnabled() const { return mVisDebugEnabled; }
    GameEntity* getCarriedEntity() const { return mCarriedEntity; }
    int32_t getMoodCooldownTurns() const { return mMoodCooldownTurns; }
    void setMoodCooldownTurns(int32_t turns) { mMoodCooldownTurns = turns; }
    CreatureMoodLevel getMoodLevel() const { return mMoodLevel; }
    void setMoodLevel(CreatureMoodLevel level) { mMoodLevel = level; }
    int32_t getMoodPoints() const { return mMoodPoints; }
    void setMoodPoints(int32_t points) { mMoodPoints = points; }
    int32_t getNbTurnsFurious() const { return mNbTurnsFurious; }
    void setNbTurnsFurious(int32_t turns) { mNbTurnsFurious = turns; }
    uint32_t getOverlayHealthValue() const { return mOverlayHealthValue; }
    uint32_t getOverlayMoodValue() const { return mOverlayMoodValue; }
    CreatureOverlayStatus* getOverlayStatus() const { return mOverlayStatus; }
    //! The render manager stores the overlay object here.
    void setOverlayStatus(CreatureOverlayStatus* overlay) { mOverlayStatus = overlay; }
    bool getNeedsClientRefresh() const { return mNeedsClientRefresh; }
    void setNeedsClientRefresh() { mNeedsClientRefresh = true; }
    uint32_t getDropCooldown() const { return mDropCooldown; }
    void setDropCooldown(uint32_t turns) { mDropCooldown = turns; }
    int32_t getKoTurnCounter() const { return mKoTurnCounter; }
    void setKoTurnCounter(int32_t value) { mKoTurnCounter = value; }
    Seat* getSeatPrison() const { return mSeatPrison; }
    int32_t getNbSlapEffects() const { return mNbSlapEffects; }
    void setNbSlapEffects(int32_t value) { mNbSlapEffects = value; }
    const std::vector<CreatureSkillData>& getSkillData() const { return mSkillData; }
    std::vector<CreatureSkillData>& getSkillData() { return mSkillData; }
    bool getParkRequested() const { return mParkRequested; }
    void setParkRequested(bool value) { mParkRequested = value; }
    bool getParked() const { return mParked; }
    void setParked(bool value) { mParked = value; }
    CreatureEffect* getDigEffect() const { return mDigEffect; }
    void setDigEffect(CreatureEffect* effect) { mDigEffect = effect; }

    // ---- turn, moods, combat ----
private:
    //! Turn steps (CreatureTurn.cpp).
    void upkeepCreatureEffects();
    void moveToArenaGate(Room& arena);
    void upkeepMood();
    //! True when a skill keeps the creature warming up this turn.
    bool upkeepSkills();
    void dropWorkerChoosesJob(Tile& landingTile);
    //! The best stand tile among the candidates to reach a target tile within a squared range
    //! (CreatureCombat.cpp); null when none is reachable.
    Tile* findFightStandTile(Tile& myTile, Tile& targetTile, int32_t range, const std::vector<Tile*>& tilesForbidden);

public:
    // ---- end turn, moods, combat ----

    // ---- actions ----

    //! The action passes of one server turn: empties the list of types tried, then runs at
    //! most 20 passes (the top action's step, or the idle decision on an empty stack) while
    //! they return true, then counts the turn on the actions of the stack (every action one
    //! turn, the top one also one active turn). Called by the creature's upkeep.
    void runActionPasses();
    //! OR of the overlay status flags of every action on the stack.
    uint32_t getActionsStatusFlags() const;

    // actionb:
    //! Counts the job cooldown down by 1 (no slap shortening).
    void decreaseJobCooldown();

    // ---- end actions ----

private:
    //! Shared by both constructors: every field at its default.
    void initDefaults();
    //! A weapon by name ("none" gives null); an unknown name gives null, with a CRITICAL
    //! line when logUnknown is set.
    const Weapon* weaponFromName(const std::string& name, bool logUnknown) const;
    //! Stops the walk and clears the stack (the orders' common start).
    void stopAndClearActions();
    //! Sends the chat line to the owner when it is a human player still in the game.
    void fireChatMsg(const std::string& text);
    //! The arena under a tile decides whether the creature may be dropped there.
    bool arenaAcceptsDrop(Tile* tile);
    void addSlapEffect(uint32_t nbTurns);
    //! One entry per skill of the class, each waiting its cooldown.
    void fillSkillData();
    //! The creature effects of a level line: a tab and the effect's own line each.
    void exportCreatureEffectsToStream(std::ostream& os) const;
    //! One effect of a level line, or null.
    CreatureEffect* loadCreatureEffect(std::istream& is);

    bool mParkRequested;
    bool mParked;
    CreatureEffect* mDigEffect;
    double mPhysicalDefense;
    double mMagicalDefense;
    double mElementDefense;
    double mStrengthModifier;
    const Weapon* mWeaponL;
    const Weapon* mWeaponR;
    Tile* mHomeTile;
    std::string mDefinitionString;
    static Observer* msClientMapObserver;
    const CreatureDefinition* mDefinition;
    bool mVisDebugEnabled;
    double mWakefulness;
    double mHunger;
    uint32_t mLevel;
    std::string mHpString;
    double mMaxHP;
    double mExp;
    double mGroundSpeed;
    double mWaterSpeed;
    double mLavaSpeed;
    double mDigRate;
    double mClaimRate;
    uint32_t mDeathCounter;
    int32_t mJobCooldown;
    int32_t mGoldFee;
    int32_t mGoldCarried;
    SkillType mCarriedSkill;
    std::string mCarriedWeapon;
    CEGUI::Window* mStatsWindow;
    int32_t mNbTurnsWithoutFight;
    //! The sight last computed: the tile (only compared, a null tile: never computed), its
    //! position, the radius, the map's sight clock then, and the tiles in sight. It is kept
    //! while the creature stays there and no tile within its radius changes its sight. The
    //! tiles within the radius are listed from the position (no list kept).
    const Tile* mVisionTile = nullptr;
    int32_t mVisionX = 0;
    int32_t mVisionY = 0;
    //! Where mVisibleSlots lie (radius -1 before the first sight): the forces queries skip a side
    //! the map's force index has nobody for there.
    GameMap::SightArea mVisionArea;
    const GameMap::SightArea* visionArea() const { return mVisionArea.mRadius >= 0 ? &mVisionArea : nullptr; }
    int32_t mVisionRadius = -1;
    uint64_t mVisionClock = 0;
    //! The tiles in sight as slots of the map's grid, in the order of visibleTiles, and as
    //! columns of bits around the position (SightColumns), for the walks that look for a few marked tiles.
    std::vector<uint32_t> mVisibleSlots;
    std::vector<uint64_t> mVisibleColumns;
    uint32_t mVisibleEnemyCount = 0;
    uint32_t mVisibleAllyCount = 0;
    uint32_t mReachableAllyCount = 0;
    uint64_t mReachableAlliesTicket = 0;
    std::vector<CreatureActionPtr> mActions;
    std::vector<Tile*> mVisDebugTiles;
    std::vector<CreatureActionType> mActionTypesTried;
    GameEntity* mCarriedEntity;
    int32_t mMoodCooldownTurns;
    CreatureMoodLevel mMoodLevel;
    int32_t mMoodPoints;
    int32_t mNbTurnsFurious;
    uint32_t mOverlayHealthValue;
    uint32_t mOverlayMoodValue;
    CreatureOverlayStatus* mOverlayStatus;
    bool mNeedsClientRefresh;
    uint32_t mDropCooldown;
    double mSpeedModifier;
    int32_t mNbSlapEffects;
    std::vector<CreatureSkillData> mSkillData;
};

#endif // BD_CREATURE_H
