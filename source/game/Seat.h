#ifndef BD_SEAT_H
#define BD_SEAT_H

#include "entities/TileVisual.h"
#include "game/SeatData.h"
#include "gamemap/GameMapType.h"

#include <OgreColourValue.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

class BDPacket;
class Building;
class CreatureDefinition;
class GameMap;
class Goal;
class Player;
class Skill;
class SpawnCondition;
class SpawnSeatView;
class Tile;


//! One seat's knowledge of one tile: what its player was last shown.
struct TileStateNotified
{
    TileVisual mTileVisual = TileVisual::nullTileVisual;
    int32_t mSeatIdOwner = -1;
    bool mMarkedForDigging = false;
    bool mVisionTurnLast = false;
    bool mVisionTurnCurrent = false;
    Building* mBuilding = nullptr;
};

//! One side of a match: a keeper with its team, resources, goals, research, spawn pool and
//! its own knowledge of the map (fog of war). Owned by its GameMap.
class Seat : public SeatData
{
public:
    explicit Seat(GameMap* gameMap);
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    //! Seat 0, team 0, inactive; outside the editor with its player "Inactive rogue AI"
    //! (id 0), added to the map.
    static Seat* createRogueSeat(GameMap* gameMap);

    //! Seat set-up values: 0 inactive, 1 and 2 a computer keeper (KeeperAIType + 1), above
    //! that a human player's id.
    static int32_t keeperAITypeToConfigPlayerId(int32_t keeperAIType);
    static int32_t configPlayerIdToKeeperAIType(int32_t configPlayerId);

    GameMap* getGameMap() const { return mGameMap; }

    // Identity and teams. A missing seat is neither an ally nor an enemy.
    bool isSameSeat(const Seat* seat) const { return seat == this; }
    bool isAlliedSeat(const Seat* seat) const { return seat != nullptr && seat->mTeamId == mTeamId; }
    bool isEnemySeat(const Seat* seat) const { return seat != nullptr && seat->mTeamId != mTeamId; }
    //! Null-safe forms for entities that may have no seat: false when either is missing.
    static bool areAllied(const Seat* a, const Seat* b);
    static bool areEnemies(const Seat* a, const Seat* b);
    void addAlliedSeat(Seat* seat);
    const std::vector<Seat*>& getAlliedSeats() const { return mAlliedSeats; }
    uint32_t getTeamIndex() const { return mTeamIndex; }
    void setTeamIndex(uint32_t teamIndex) { mTeamIndex = teamIndex; }

    // Player binding and settings.
    Player* getPlayer() const { return mPlayer; }
    void setPlayer(Player* player);
    //! True when the seat's player exists and is human.
    bool isHumanSeat() const;
    void setPlayerSettings(bool koCreatures);
    bool getKoCreatures() const { return mKoCreatures; }

    // The starting tile (mStartingX, mStartingY), where the camera starts.
    //! A level that never set it (0, 0) gets the middle of the seat's temple, else of its
    //! first room, else its first creature's tile (server, after the level is read). The
    //! level file keeps its own value: a placed start is written back as 0, 0.
    void placeStartIfUnset(GameMap& gameMap);
    bool isStartPlaced() const { return mStartPlaced; }

    // Resources.
    //! Refuses (false, nothing taken) an amount above the seat's mana.
    bool takeMana(double amount);
    int32_t getGoldMined() const { return mGoldMined; }
    //! Gold dug out by the seat's workers.
    //! The count may come from a level file at any size: the sum saturates.
    void addGoldMined(int32_t gold);
    const Ogre::ColourValue& getColorValue() const { return mColorValue; }
    void setColorValue(const Ogre::ColourValue& colorValue) { mColorValue = colorValue; }

    // Goals (the goal objects belong to the map).
    void addGoal(Goal* goal);
    uint32_t checkAllGoals();
    uint32_t checkAllCompletedGoals();
    void clearUncompleteGoals() { mUncompleteGoals.clear(); }
    void clearCompletedGoals() { mCompletedGoals.clear(); }
    uint32_t numUncompleteGoals() const { return static_cast<uint32_t>(mUncompleteGoals.size()); }
    uint32_t numCompletedGoals() const { return static_cast<uint32_t>(mCompletedGoals.size()); }
    uint32_t numFailedGoals() const { return static_cast<uint32_t>(mFailedGoals.size()); }
    Goal* getUncompleteGoal(uint32_t index) const;
    Goal* getCompletedGoal(uint32_t index) const;
    Goal* getFailedGoal(uint32_t index) const;

    // Spawning and game start.
    //! The next fighter class a portal of this seat brings, or null. The view answers what
    //! the spawn conditions ask of the seat's dungeon.
    const CreatureDefinition* getNextFighterClassToSpawn(const SpawnSeatView& view);
    //! The same with the conditions and base points given (the game's generator draws).
    const CreatureDefinition* getNextFighterClassToSpawn(const SpawnSeatView& view,
        const std::function<const std::vector<const SpawnCondition*>&(const CreatureDefinition&)>& conditions,
        uint32_t baseSpawnPoint);
    //! Server set-up at game start: spawn pool, worker class, research lists, saved knowledge.
    void initSeat();
    const std::vector<std::pair<const CreatureDefinition*, bool>>& getSpawnPool() const { return mSpawnPool; }
    const CreatureDefinition* getDefaultWorkerClass() const { return mDefaultWorkerClass; }

    // Research.
    void addResearchPoints(int32_t points);
    //! Marks the skill researched; false when it already was or names no research item.
    bool addSkill(SkillType type);
    void startNextSkill(SkillType skippedType);
    //! Replaces the research queue; on the server a queue naming a forbidden, unknown or
    //! not yet researchable skill is refused whole (false, queue unchanged).
    bool setSkillTree(const std::vector<SkillType>& skills);
    //! Replaces the done list; a list naming no research item is refused (false).
    bool setSkillsDone(const std::vector<SkillType>& skills);
    bool isSkillDone(SkillType type) const;
    //! 1-based position in the queue, 0 when absent.
    uint32_t getSkillIndexInQueue(SkillType type) const;
    bool getCurrentSkillProgress(SkillType& type, float& progress) const;
    bool isSkillTreeExhausted() const;
    int32_t getResearchPoints() const { return mResearchPoints; }
    const Skill* getCurrentSkill() const { return mCurrentSkill; }
    const std::vector<SkillType>& getSkillDone() const { return mSkillDone; }
    const std::vector<SkillType>& getSkillPending() const { return mSkillPending; }
    bool getSkillTreeChanged() const { return mSkillTreeChanged; }
    void setSkillTreeChanged(bool changed) { mSkillTreeChanged = changed; }

    // Vision (server).
    void clearTilesWithVision();
    //! Recounts the seat's rooms with hit points left, by kind (seats with a player only).
    void countRoomsByType();
    void notifyVisionOnTile(Tile* tile, GameMapType mapType);
    bool hasVisionOnTile(Tile* tile) const;
    void sendVisibleTiles();

    // Tile knowledge (server).
    void initTileKnowledge(GameMap* gameMap, int32_t width, int32_t height);
    void updateTileStateForSeat(Tile* tile, bool restoring);
    void notifyTileVisionChanged(Tile* tile);
    void notifyBuildingAddedOnTile(Building* building, Tile* tile);
    void notifyBuildingRemovedFromTile(Building* building, Tile* tile);
    void setTileMarkedForDigging(Tile* tile, bool marked);
    bool isTileDiggableForClient(Tile* tile) const;
    void clearDraggableTilesStates() { mDraggableTilesStates.clear(); }
    //! The seat's knowledge of the tile in the game-map or the draggable list; null when none.
    const TileStateNotified* getTileState(Tile* tile) const;
    const TileStateNotified* getDraggableTileState(Tile* tile) const;
    const std::map<std::pair<int32_t, int32_t>, TileStateNotified>& getLoadedTilesStates() const
    {
        return mLoadedTilesStates;
    }

    // Tile messages (server).
    //! The seat's 10-field view of the tile; nothing (after a log) for a seat without a
    //! human player.
    void exportTileToPacket(BDPacket& packet, Tile* tile, bool restoring) const;
    void sendChangedTiles();

    // Vision markers of the debug view.
    bool toggleVisualDebug();
    void sendSeatVisualDebug();
    void displayVisualDebugTiles(const std::vector<Tile*>& tiles);
    void stopVisualDebugTiles();
    bool isVisualDebugActive() const { return mVisualDebugActive; }

    // Level-file seat block (without the "[Seat]" and "[/Seat]" lines of the frame).
    bool exportToStream(std::ostream& os) const;
    //! Reads the block after "[Seat]" up to and including "[/Seat]"; false on a format error.
    bool importFromStream(std::istream& is);
    void exportTileVisualListToStream(TileVisual tileVisual, std::ostream& os) const;
    //! True when the block was read, or when "[/Seat]" came in its place (then
    //! seatEnded is set by the second form).
    static bool importListFromStream(Seat& seat, TileVisual tileVisual, std::istream& is);
    static bool importListFromStream(Seat& seat, TileVisual tileVisual, std::istream& is, bool& seatEnded);

    // Members read and set directly by the map, the server and the modes.
    GameMap* mGameMap;
    Player* mPlayer;
    int32_t mGoldMined;
    Ogre::ColourValue mColorValue;
    uint32_t mTeamIndex;
    int32_t mConfigPlayerId;
    int32_t mConfigTeamId;
    int32_t mConfigFactionIndex;

private:
    //! Knowledge lists are walked by tile coordinates (then identity), so the saved lists
    //! and the messages come out in the same order on every run.
    struct TileOrder
    {
        bool operator()(const Tile* a, const Tile* b) const;
    };
    using TileStates = std::map<Tile*, TileStateNotified, TileOrder>;

    bool isServerMap() const;
    void queueChat(const std::string& text, int32_t eventMessageType) const;
    void restoreLoadedTilesStates();
    //! Queues refreshTiles for the tiles of one knowledge list (step of sendChangedTiles).
    void sendChangedTilesOfList(TileStates& states, GameMapType mapType);
    void sendVisibleTilesOfList(const TileStates& states, GameMapType mapType);

    std::vector<Goal*> mUncompleteGoals;
    std::vector<Goal*> mCompletedGoals;
    std::vector<Goal*> mFailedGoals;
    std::vector<Seat*> mAlliedSeats;
    std::vector<std::pair<const CreatureDefinition*, bool>> mSpawnPool;
    const CreatureDefinition* mDefaultWorkerClass;
    TileStates mTilesStates;
    TileStates mDraggableTilesStates;
    std::map<std::pair<int32_t, int32_t>, TileStateNotified> mLoadedTilesStates;
    std::vector<Tile*> mVisualDebugTiles;
    bool mVisualDebugActive;
    int32_t mResearchPoints;
    const Skill* mCurrentSkill;
    bool mSkillTreeChanged;
    std::vector<SkillType> mSkillDone;
    std::vector<SkillType> mSkillPending;
    bool mKoCreatures;
    //! The start tile was placed by placeStartIfUnset, not read from the level.
    bool mStartPlaced;
};

#endif // BD_SEAT_H
