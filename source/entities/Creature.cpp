#include "entities/Creature.h"

#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/Weapon.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <istream>
#include <ostream>

namespace
{
const std::string NOT_IMPLEMENTED = "not implemented";
}

Creature::Creature(GameMap* gameMap) :
    MovableGameEntity(gameMap)
{
    initDefaults();
}

Creature::Creature(GameMap* gameMap, const CreatureDefinition* definition, Seat* seat,
                   const Ogre::Vector3& position) :
    MovableGameEntity(gameMap)
{
    initDefaults();
    mDefinition = definition;
    mSeat = seat;
    mPosition = position;
    BD_LOG_ERR(NOT_IMPLEMENTED);
}

void Creature::initDefaults()
{
    mParkRequested = false;
    mParked = false;
    mDigEffect = nullptr;
    mPhysicalDefense = 3.0;
    mMagicalDefense = 1.5;
    mElementDefense = 0.0;
    mStrengthModifier = 1.0;
    mWeaponL = nullptr;
    mWeaponR = nullptr;
    mHomeTile = nullptr;
    mDefinition = nullptr;
    mVisDebugEnabled = false;
    mWakefulness = 100.0;
    mHunger = 0.0;
    mLevel = 1;
    mHp = 10.0;
    mMaxHP = 10.0;
    mExp = 0.0;
    mGroundSpeed = 1.0;
    mWaterSpeed = 0.0;
    mLavaSpeed = 0.0;
    mDigRate = 0.0;
    mClaimRate = 0.0;
    mDeathCounter = 0;
    mJobCooldown = 0;
    mGoldFee = 0;
    mGoldCarried = 0;
    mCarriedSkill = SkillType::nullSkillType;
    mCarriedWeapon = "none";
    mStatsWindow = nullptr;
    mNbTurnsWithoutFight = 0;
    mCarriedEntity = nullptr;
    mMoodCooldownTurns = 0;
    mMoodLevel = static_cast<CreatureMoodLevel>(1);
    mMoodPoints = 0;
    mNbTurnsFurious = -1;
    mOverlayHealthValue = 0;
    mOverlayMoodValue = 0;
    mOverlayStatus = nullptr;
    mNeedsClientRefresh = false;
    mDropCooldown = 0;
    mSpeedModifier = 1.0;
    mKoTurnCounter = 0;
    mSeatPrison = nullptr;
    mNbSlapEffects = 0;
}

Creature::~Creature()
{
    mSkillData.clear();
    clearActionQueue();
}

// ---- interim bodies (replaced as the operations land) ----

void Creature::setPosition(const Ogre::Vector3& v, GameMap* gameMap) { MovableGameEntity::setPosition(v, gameMap); }
void Creature::createStatsWindow() { BD_LOG_ERR(NOT_IMPLEMENTED); }
bool Creature::canSlap(Seat*) { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
void Creature::slap() { BD_LOG_ERR(NOT_IMPLEMENTED); }
bool Creature::tryPickup(Seat*) { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
void Creature::pickup() { BD_LOG_ERR(NOT_IMPLEMENTED); }
bool Creature::tryDrop(Seat*, Tile*) { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
bool Creature::resizeMeshInHand() { return false; }
void Creature::exportToPacketForUpdate(BDPacket& os, const Seat* seat) { GameEntity::exportToPacketForUpdate(os, seat); BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::importFromPacketForUpdate(BDPacket& is) { GameEntity::importFromPacketForUpdate(is); BD_LOG_ERR(NOT_IMPLEMENTED); }
std::vector<Tile*> Creature::getCoveredTiles() { return {getPositionTile()}; }
Tile* Creature::getCoveredTile(int32_t) { BD_LOG_ERR(NOT_IMPLEMENTED); return nullptr; }
uint32_t Creature::numCoveredTiles() const { return getPositionTile() != nullptr ? 1 : 0; }
void Creature::addToGameMap(GameMap*) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::removeFromGameMap(GameMap*) { BD_LOG_ERR(NOT_IMPLEMENTED); }
EntityCarryType Creature::getEntityCarryType(Creature*) { return EntityCarryType::notCarryable; }
void Creature::notifyEntityCarryOn(Creature*) { removeEntityFromPositionTile(); }
void Creature::exportToStream(std::ostream& os) const { MovableGameEntity::exportToStream(os); BD_LOG_ERR(NOT_IMPLEMENTED); }
bool Creature::importFromStream(std::istream&) { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
void Creature::exportToPacket(BDPacket& os, const Seat* seat) const { MovableGameEntity::exportToPacket(os, seat); BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::importFromPacket(BDPacket& is) { MovableGameEntity::importFromPacket(is); BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::createMeshLocal(EntityNotificationReason) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::destroyMeshLocal(EntityNotificationReason reason) { GameEntity::destroyMeshLocal(reason); }
void Creature::fireAddEntity(Seat*, bool, EntityNotificationReason) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fireRemoveEntity(Seat*, EntityNotificationReason) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::notifyEndWalk() { if (mParkRequested) mParked = true; MovableGameEntity::notifyEndWalk(); }
void Creature::update(float t) { MovableGameEntity::update(t); }
double Creature::getMoveSpeed() const { return getMoveSpeedOnTile(getPositionTile()); }
bool Creature::isWorker() const { return false; }
double Creature::getMoveSpeedOnTile(Tile*) const { BD_LOG_ERR(NOT_IMPLEMENTED); return 1.0; }
Creature* Creature::getCreatureFromStream(GameMap*, std::istream&) { BD_LOG_ERR(NOT_IMPLEMENTED); return nullptr; }
Creature* Creature::getCreatureFromPacket(GameMap* gameMap, BDPacket& is) { Creature* c = new Creature(gameMap); c->importFromPacket(is); return c; }
std::string Creature::getCreatureStreamFormat() { return std::string(); }
uint32_t Creature::getOverlayMoodValueForSeat(const Seat*) const { return 0; }
void Creature::setupDefinition(GameMap&, const CreatureDefinition*) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::buildStats() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::setLevel(uint32_t) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::receiveExp(double e) { if (e >= 0.0) mExp += e; }
bool Creature::isAlive() const { return mHp > 0.0; }
bool Creature::isHurt() const { return mHp < mMaxHP; }
bool Creature::isHungry() const { return mHunger >= 80.0; }
bool Creature::isTired() const { return mWakefulness <= 20.0; }
bool Creature::isKo() const { return mKoTurnCounter != 0; }
void Creature::setHP(double) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::heal(double) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::setJobCooldown(int32_t val) { mJobCooldown = val; }
void Creature::increaseGoldFee() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::setSeatPrison(Room*) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::setDefenseModifier(double, double, double) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::clearDefenseModifier() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::setMoveSpeedModifier(double) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::clearMoveSpeedModifier() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::decreaseWakefulness(double) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::addCreatureEffect(CreatureEffect*) { BD_LOG_ERR(NOT_IMPLEMENTED); }
bool Creature::stopCreatureEffect(CreatureEffect*) { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
void Creature::updateOverlayHealthValue() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::updateOverlayStatusValue() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::clearActionQueue() { while (!mActions.empty()) mActions.erase(mActions.begin()); }
void Creature::checkWalkPathValid() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fight() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fightNaturalEnemy(Creature*) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::flee() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::carryEntity(GameEntity*) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::releaseCarriedEntity() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::computeVision() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::refreshVisDebug() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::stopVisDebug() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::showVisDebugTiles(const std::vector<Tile*>&) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::hideVisDebugTiles() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fireCreatureRefreshIfNeeded() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fireCreatureSound(CreatureSound) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fireChatMsgBecameRogue() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fireChatMsgFurious() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fireChatMsgUnhappy() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fireChatMsgLeavingDungeon() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fireChatMsgLeftDungeon() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::fireChatMsgTookFee(int32_t) { BD_LOG_ERR(NOT_IMPLEMENTED); }
std::string Creature::getStatsText() { BD_LOG_ERR(NOT_IMPLEMENTED); return std::string(); }
void Creature::updateStatsWindow(const std::string&) { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::createWeaponMeshes() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::destroyWeaponMeshes() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::destroyStatsWindow() { BD_LOG_ERR(NOT_IMPLEMENTED); }
bool Creature::closeStatsWindow(const CEGUI::EventArgs&) { BD_LOG_ERR(NOT_IMPLEMENTED); return true; }
void Creature::addBrighter() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::removeBrighter() { BD_LOG_ERR(NOT_IMPLEMENTED); }
void Creature::setOutline() { BD_LOG_ERR(NOT_IMPLEMENTED); }
const Weapon* Creature::weaponFromName(const std::string&, bool) const { return nullptr; }
void Creature::stopAndClearActions() { clearActionQueue(); }
void Creature::fireChatMsg(const std::string&) { BD_LOG_ERR(NOT_IMPLEMENTED); }
