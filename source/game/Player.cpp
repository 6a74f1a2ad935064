#include "game/Player.h"

#include "utils/LogManager.h"

// Early skeleton: the bodies land as the tile, map and entity classes arrive.
#define NOT_IMPLEMENTED() BD_LOG_ERR("not implemented")

PlayerEvent* PlayerEvent::getPlayerEventFromPacket(GameMap*, BDPacket&) { NOT_IMPLEMENTED(); return nullptr; }
bool PlayerEvent::importFromPacket(GameMap*, BDPacket&) { NOT_IMPLEMENTED(); return false; }
void PlayerEvent::exportToPacket(GameMap*, BDPacket&) const { NOT_IMPLEMENTED(); }

Player::Player(GameMap* gameMap, int32_t id) :
    mId(id),
    mGameMap(gameMap),
    mSeat(nullptr),
    mIsHuman(false),
    mNoSkillInQueueTime(0.0f),
    mNoWorkerTime(0.0f),
    mNoTreasuryAvailableTime(0.0f),
    mCreatureNoBedTime(0.0f),
    mCreatureNoFoodTime(0.0f),
    mHasLost(false),
    mSpellsCooldown(NB_SPELL_TYPES, std::make_pair(0u, 0.0f)),
    mWorkersActions(NB_CREATURE_ACTION_TYPES, 0)
{
}

Player::~Player()
{
    for (PlayerEvent* event : mEvents)
        delete event;
}

void Player::pickUpEntity(GameEntity*) { NOT_IMPLEMENTED(); }
bool Player::isDropHandPossible(Tile*, uint32_t) const { NOT_IMPLEMENTED(); return false; }
void Player::dropHand(Tile*, uint32_t) { NOT_IMPLEMENTED(); }
void Player::rotateHand(int32_t) { NOT_IMPLEMENTED(); }
void Player::addEntityToHand(GameEntity* entity) { mObjectsInHand.insert(mObjectsInHand.begin(), entity); }
uint32_t Player::getSpellCooldownTurns(SpellType) const { NOT_IMPLEMENTED(); return 0; }
void Player::setSpellCooldownTurns(SpellType, uint32_t) { NOT_IMPLEMENTED(); }
void Player::decreaseSpellCooldownTurns() { NOT_IMPLEMENTED(); }
void Player::decreaseSpellCooldowns(float) { NOT_IMPLEMENTED(); }
float Player::getSpellCooldownSmooth(SpellType) const { NOT_IMPLEMENTED(); return 0.0f; }
float Player::getSpellCooldownSmoothTime(SpellType) const { NOT_IMPLEMENTED(); return 0.0f; }
void Player::notifyWorkerAction(GameEntity*, CreatureActionType) { NOT_IMPLEMENTED(); }
void Player::notifyWorkerStopsAction(GameEntity*, CreatureActionType) { NOT_IMPLEMENTED(); }
uint32_t Player::getWorkerCountForAction(CreatureActionType) const { NOT_IMPLEMENTED(); return 0; }
std::vector<CreatureActionType> Player::getWorkerPreferredActions(GameEntity*) const { NOT_IMPLEMENTED(); return {}; }
void Player::notifyNoBed(GameEntity*) { NOT_IMPLEMENTED(); }
void Player::notifyNoFood(GameEntity*) { NOT_IMPLEMENTED(); }
void Player::notifyNoTreasuryAvailable() { NOT_IMPLEMENTED(); }
void Player::notifyEmptySkillQueue() { NOT_IMPLEMENTED(); }
void Player::notifyDefeat() { NOT_IMPLEMENTED(); }
void Player::notifyTeamFighting(Player*, Tile*) { NOT_IMPLEMENTED(); }
void Player::fireEvents() { NOT_IMPLEMENTED(); }
void Player::updateEvents(const std::vector<PlayerEvent*>&) { NOT_IMPLEMENTED(); }
const PlayerEvent* Player::getNextEvent(uint32_t&) const { NOT_IMPLEMENTED(); return nullptr; }
void Player::markTilesForDigging(bool, const std::vector<Tile*>&, bool) { NOT_IMPLEMENTED(); }
void Player::upkeepPlayer(double) { NOT_IMPLEMENTED(); }
bool Player::isServerMap() const { NOT_IMPLEMENTED(); return false; }
int32_t Player::seatId() const { return 0; }
void Player::sendChat(const std::string&, int32_t) { NOT_IMPLEMENTED(); }
bool Player::checkSpellIndex(SpellType) const { NOT_IMPLEMENTED(); return false; }
bool Player::checkActionIndex(CreatureActionType) const { NOT_IMPLEMENTED(); return false; }
