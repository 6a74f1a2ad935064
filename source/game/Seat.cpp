#include "game/Seat.h"

#include "utils/LogManager.h"

// Early skeleton: the bodies land as the tile, map and entity classes arrive.
#define NOT_IMPLEMENTED() BD_LOG_ERR("not implemented")

Seat::Seat(GameMap* gameMap) :
    mGameMap(gameMap),
    mPlayer(nullptr),
    mGoldMined(0),
    mColorValue(1.0f, 1.0f, 1.0f, 1.0f),
    mTeamIndex(0),
    mConfigPlayerId(-1),
    mConfigTeamId(-1),
    mConfigFactionIndex(-1),
    mDefaultWorkerClass(nullptr),
    mVisualDebugActive(false),
    mResearchPoints(0),
    mCurrentSkill(nullptr),
    mSkillTreeChanged(false),
    mKoCreatures(true)
{
}

Seat* Seat::createRogueSeat(GameMap*) { NOT_IMPLEMENTED(); return nullptr; }
int32_t Seat::keeperAITypeToConfigPlayerId(int32_t keeperAIType) { return keeperAIType + 1; }
int32_t Seat::configPlayerIdToKeeperAIType(int32_t configPlayerId) { return configPlayerId >= 3 ? 2 : configPlayerId - 1; }
bool Seat::isAlliedSeat(const Seat* seat) const { return seat != nullptr && seat->mTeamId == mTeamId; }
bool Seat::isEnemySeat(const Seat* seat) const { return seat != nullptr && seat->mTeamId != mTeamId; }
bool Seat::areAllied(const Seat* a, const Seat* b) { return a != nullptr && a->isAlliedSeat(b); }
bool Seat::areEnemies(const Seat* a, const Seat* b) { return a != nullptr && a->isEnemySeat(b); }
void Seat::addAlliedSeat(Seat* seat) { mAlliedSeats.push_back(seat); }
void Seat::setPlayer(Player*) { NOT_IMPLEMENTED(); }
bool Seat::isHumanSeat() const { NOT_IMPLEMENTED(); return false; }
void Seat::setPlayerSettings(bool koCreatures) { mKoCreatures = koCreatures; NOT_IMPLEMENTED(); }
bool Seat::takeMana(double amount) { if (amount > mMana) return false; mMana -= amount; return true; }
void Seat::addGoal(Goal* goal) { mUncompleteGoals.push_back(goal); }
uint32_t Seat::checkAllGoals() { NOT_IMPLEMENTED(); return numUncompleteGoals(); }
uint32_t Seat::checkAllCompletedGoals() { NOT_IMPLEMENTED(); return numCompletedGoals(); }
Goal* Seat::getUncompleteGoal(uint32_t index) const { return index < mUncompleteGoals.size() ? mUncompleteGoals[index] : nullptr; }
Goal* Seat::getCompletedGoal(uint32_t index) const { return index < mCompletedGoals.size() ? mCompletedGoals[index] : nullptr; }
Goal* Seat::getFailedGoal(uint32_t index) const { return index < mFailedGoals.size() ? mFailedGoals[index] : nullptr; }
const CreatureDefinition* Seat::getNextFighterClassToSpawn(const SpawnSeatView&) { NOT_IMPLEMENTED(); return nullptr; }
void Seat::initSeat() { NOT_IMPLEMENTED(); }
void Seat::addResearchPoints(int32_t) { NOT_IMPLEMENTED(); }
bool Seat::addSkill(SkillType) { NOT_IMPLEMENTED(); return false; }
void Seat::startNextSkill(SkillType) { NOT_IMPLEMENTED(); }
bool Seat::setSkillTree(const std::vector<SkillType>&) { NOT_IMPLEMENTED(); return false; }
void Seat::setSkillsDone(const std::vector<SkillType>&) { NOT_IMPLEMENTED(); }
bool Seat::isSkillDone(SkillType type) const { for (SkillType t : mSkillDone) if (t == type) return true; return false; }
uint32_t Seat::getSkillIndexInQueue(SkillType type) const { for (uint32_t i = 0; i < mSkillPending.size(); ++i) if (mSkillPending[i] == type) return i + 1; return 0; }
bool Seat::getCurrentSkillProgress(SkillType& type, float& progress) const { if (static_cast<int32_t>(mCurrentSkillType) == 0) return false; type = mCurrentSkillType; progress = mCurrentSkillProgress; return true; }
bool Seat::isSkillTreeExhausted() const { NOT_IMPLEMENTED(); return false; }
void Seat::clearTilesWithVision() { NOT_IMPLEMENTED(); }
void Seat::notifyVisionOnTile(Tile*, GameMapType) { NOT_IMPLEMENTED(); }
bool Seat::hasVisionOnTile(Tile*) const { NOT_IMPLEMENTED(); return false; }
void Seat::sendVisibleTiles() { NOT_IMPLEMENTED(); }
void Seat::initTileKnowledge(GameMap*, int32_t, int32_t) { NOT_IMPLEMENTED(); }
void Seat::updateTileStateForSeat(Tile*, bool) { NOT_IMPLEMENTED(); }
void Seat::notifyTileVisionChanged(Tile*) { NOT_IMPLEMENTED(); }
void Seat::notifyBuildingAddedOnTile(Building*, Tile*) { NOT_IMPLEMENTED(); }
void Seat::notifyBuildingRemovedFromTile(Building*, Tile*) { NOT_IMPLEMENTED(); }
void Seat::setTileMarkedForDigging(Tile*, bool) { NOT_IMPLEMENTED(); }
bool Seat::isTileDiggableForClient(Tile*) const { NOT_IMPLEMENTED(); return false; }
const TileStateNotified* Seat::getTileState(Tile* tile) const { auto it = mTilesStates.find(tile); return it == mTilesStates.end() ? nullptr : &it->second; }
const TileStateNotified* Seat::getDraggableTileState(Tile* tile) const { auto it = mDraggableTilesStates.find(tile); return it == mDraggableTilesStates.end() ? nullptr : &it->second; }
void Seat::exportTileToPacket(BDPacket&, Tile*, bool) { NOT_IMPLEMENTED(); }
void Seat::sendChangedTiles() { NOT_IMPLEMENTED(); }
bool Seat::toggleVisualDebug() { NOT_IMPLEMENTED(); return mVisualDebugActive; }
void Seat::sendSeatVisualDebug() { NOT_IMPLEMENTED(); }
void Seat::displayVisualDebugTiles(const std::vector<Tile*>&) { NOT_IMPLEMENTED(); }
void Seat::stopVisualDebugTiles() { NOT_IMPLEMENTED(); }
bool Seat::exportToStream(std::ostream&) const { NOT_IMPLEMENTED(); return false; }
bool Seat::importFromStream(std::istream&) { NOT_IMPLEMENTED(); return false; }
void Seat::exportTileVisualListToStream(TileVisual, std::ostream&) const { NOT_IMPLEMENTED(); }
bool Seat::importListFromStream(Seat&, TileVisual, std::istream&) { NOT_IMPLEMENTED(); return false; }
TileStateNotified& Seat::tileStateFor(Tile* tile) { return mTilesStates[tile]; }
bool Seat::isServerMap() const { NOT_IMPLEMENTED(); return false; }
void Seat::restoreLoadedTilesStates() { NOT_IMPLEMENTED(); }
void Seat::sendChangedTilesOfList(TileStates&, GameMapType) { NOT_IMPLEMENTED(); }
void Seat::sendVisibleTilesOfList(const TileStates&, GameMapType) { NOT_IMPLEMENTED(); }
bool Seat::TileOrder::operator()(const Tile* a, const Tile* b) const { return a < b; }
