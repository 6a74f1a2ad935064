#ifndef BD_ROOMPORTALWAVE_H
#define BD_ROOMPORTALWAVE_H

#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

class Creature;
class PersistentObject;

//! One wave of attackers: the creatures (class name and level, in level-file order) and
//! the window of game turns in which the wave may come (max -1: no end).
struct PortalWaveData
{
    int64_t mSpawnTurnMin = 0;
    int64_t mSpawnTurnMax = -1;
    std::vector<std::pair<std::string, uint32_t>> mCreatures;

    //! Whether the window contains the turn.
    bool isOpenAt(int64_t turn) const { return mSpawnTurnMin <= turn && (mSpawnTurnMax == -1 || mSpawnTurnMax >= turn); }
};

//! A hostile gate placed by a level for an attacking side. At regular intervals it brings
//! one of the waves whose window is open; between waves it looks for enemy dungeons, warns
//! their keepers and leads its creatures there (a call to war on a reachable temple, or a
//! path for its workers to dig). Claiming destroys it. It listens to the temple it targets.
class RoomPortalWave : public Room, public GameEntityListener
{
public:
    //! Turns between two searches for enemy dungeons: drawn in [min, max].
    static constexpr uint32_t DETECTION_COUNTDOWN_MIN = 10;
    static constexpr uint32_t DETECTION_COUNTDOWN_MAX = 20;

    explicit RoomPortalWave(GameMap* gameMap);
    ~RoomPortalWave() override;

    bool isAttackable(Tile* tile, Seat* seat) const override;
    //! Planning, detection countdown and spawn steps.
    void doUpkeep() override;
    //! Post-load: the portal object is shown to the seats that know its tile.
    void restoreSeatsVision() override;
    //! The room's lines, the wave portal's line, then the "[Waves]" block.
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    void destroyMeshLocal(EntityNotificationReason reason) override;
    bool shouldDisplayTileMesh() const override { return true; }
    //! Creates or relinks the portal object; no active spots.
    void updateLayout(GameMap* gameMap = nullptr) override;
    bool isClaimable(Seat* seat) const override;
    //! Claim points; when they run out every tile loses its hit points.
    void claimForSeat(Seat* seat, Tile* tile, double amount) override;
    bool canSeatSellBuilding(Seat* seat) const override;
    bool removeCoveredTile(Tile* tile) override;
    //! Also stops listening to the target temple.
    void removeFromGameMap(GameMap* gameMap = nullptr) override;
    void absorbRoom(Room* room) override;
    RoomType getType() const override { return RoomType::portalWave; }
    void setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles) override;
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    // ---- listener of the target temple ----

    std::string getListenerName() const override { return getName(); }
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    // ---- waves ----

    //! Moves the waves between the waiting and active lists for the current turn, then
    //! brings one active wave while the seat is below the absolute creature limit.
    void spawnDueWaves();
    //! Brings at most maxCreatures creatures of the wave onto the central tile.
    void spawnWave(const PortalWaveData& wave, uint32_t maxCreatures);
    //! Takes the wave (owned); it goes to the active or waiting list by the current turn.
    void addWave(PortalWaveData* wave);

    // ---- attack planning ----

    //! Enemy seats with a temple within the search range; builds the search circle.
    void searchEnemySeatsInRange();
    //! The seats to attack, from the seats found, by the strategy.
    void pickSeatsToAttack();
    //! Enemy seats whose claimed tiles reach the search circle are found and warned; then
    //! the creatures are led (call to war, else digging).
    void detectEnemyDungeons();
    //! A call to war at the nearest temple to attack that a creature of the seat can walk
    //! to; true when such a temple exists.
    bool placeCallToWarOnTarget();
    //! Keeps or replans the path to dig toward a temple to attack and marks it for digging;
    //! true when tiles were given to dig.
    bool chooseDungeonToAttack();
    //! Walks from start toward target, appending the tiles to dig; true when it arrived.
    bool findAttackPath(Tile* start, Tile* target, const Creature* worker, std::vector<Tile*>& path);

    // ---- accessors ----

    uint32_t getSpawnTurnCounter() const { return mSpawnTurnCounter; }
    uint32_t getDetectionCountdown() const { return mDetectionCountdown; }
    uint32_t getSpawnPeriod() const { return mSpawnPeriod; }
    void setSpawnPeriod(uint32_t period) { mSpawnPeriod = period; }
    PersistentObject* getPortalObject() const { return mPortalObject; }
    double getClaimPointsLeft() const { return mClaimPointsLeft; }
    const std::vector<PortalWaveData*>& getActiveWaves() const { return mActiveWaves; }
    const std::vector<PortalWaveData*>& getWaitingWaves() const { return mWaitingWaves; }
    const std::vector<Tile*>& getAttackPath() const { return mAttackPath; }
    const std::vector<Seat*>& getSeatsToAttack() const { return mSeatsToAttack; }
    Room* getTargetTemple() const { return mTargetTemple; }
    int32_t getStrategy() const { return mStrategy; }
    void setStrategy(int32_t strategy) { mStrategy = strategy; }
    int32_t getSearchRange() const { return mSearchRange; }
    void setSearchRange(int32_t range) { mSearchRange = range; }
    const std::vector<int32_t>& getTargetTeams() const { return mTargetTeams; }
    void setTargetTeams(const std::vector<int32_t>& teams) { mTargetTeams = teams; }
    const std::vector<Tile*>& getSearchCircleTiles() const { return mSearchCircleTiles; }
    const std::vector<Seat*>& getSeatsInRange() const { return mSeatsInRange; }

private:
    //! Not allied with the wave portal's seat and, for strategy 2, of a target team.
    bool isEnemySeat(const Seat* seat) const;
    //! Temples (rooms of the temple kind still covering a tile) of the seats to attack that
    //! have a central tile, nearest to the tile first.
    std::vector<std::pair<Room*, Tile*>> templesToAttackByDistance(Tile* from) const;
    void setTargetTemple(Room* temple);
    void createPortalObject();
    //! The warning chat line to the seat's player (human and not defeated only).
    void warnSeat(Seat* seat);

    uint32_t mSpawnTurnCounter;
    uint32_t mDetectionCountdown;
    uint32_t mSpawnPeriod;
    PersistentObject* mPortalObject;
    double mClaimPointsLeft;
    std::vector<PortalWaveData*> mActiveWaves;
    std::vector<PortalWaveData*> mWaitingWaves;
    std::vector<Tile*> mAttackPath;
    std::vector<Seat*> mSeatsToAttack;
    Room* mTargetTemple;
    bool mIsFirstUpkeep;
    int32_t mStrategy;
    int32_t mSearchRange;
    std::vector<int32_t> mTargetTeams;
    std::vector<Tile*> mSearchCircleTiles;
    std::vector<Seat*> mSeatsInRange;
};

//! Editor-only kind: no price, no game-mode check, no player or computer build.
class RoomPortalWaveFactory : public RoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::portalWave; }
    TileVisual getTileVisual() const override { return TileVisual::portalWaveRoom; }
    const std::string& getName() const override;
    const std::string& getNameReadable() const override;
    int32_t getCostPerTile() const override { return 0; }
    void checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const override;
    bool buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const override;
    bool buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
                          bool free) const override;
    Room* createRoom(GameMap* gameMap) const override;
};

#endif // BD_ROOMPORTALWAVE_H
