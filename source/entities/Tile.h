#ifndef BD_TILE_H
#define BD_TILE_H

#include "entities/GameEntity.h"
#include "entities/TileVisual.h"
#include "gamemap/GameMap.h"
#include "gamemap/GameMapType.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

class BDPacket;
class Building;
class Creature;
class GameMap;
class Player;
class Room;
class Seat;
class TileContainer;
class Trap;
class TreasuryObject;

enum class RoomType : uint32_t;

namespace CEGUI
{
class Window;
class EventArgs;
}
namespace Ogre
{
class InstancedEntity;
}

//! The material of a tile (the level file stores the number).
enum class TileType : int32_t
{
    nullTileType = 0,
    dirt = 1,
    gold = 2,
    rock = 3,
    water = 4,
    lava = 5,
    gem = 6
};

//! "Dirt", "Gold", ...; "Unknown tile type=" + the number for any other value, 0 included.
std::string tileTypeToString(TileType type);

//! The kinds of passability the flood fill colours separately.
enum class FloodFillType : int32_t
{
    ground = 0,
    groundWater = 1,
    groundLava = 2,
    groundWaterLava = 3,
    nbValues = 4
};

//! "ground", "groundWater", ...; "Unknown FloodFillType type=" + the number otherwise.
std::string floodFillTypeToString(FloodFillType type);

//! The sounds a tile plays for the seats that see it.
enum class TileSound : int32_t
{
    claimGround = 0,
    claimWall = 1,
    digOut = 2,
    buildRoom = 3,
    buildTrap = 4
};

//! Which entities of a tile Tile::fillWithEntities collects for a player (2 is unused).
enum class SelectionEntityWanted : int32_t
{
    none = 0,
    any = 1,
    chicken = 3,
    treasuryObject = 4,
    creatureAliveOwned = 5,
    creatureAliveOwnedHurt = 6,
    creatureAliveAllied = 7,
    creatureAliveEnemy = 8,
    creatureAlive = 9,
    creatureAliveOrDead = 10,
    creatureAliveInOwnedPrison = 11,
    creatureAliveEnemyAttackable = 12
};

class Tile;

//! Told after a tile's entities, claim or (on a client) per-seat record changed.
class TileStateListener
{
public:
    virtual void tileStateChanged(Tile& tile) = 0;
    virtual ~TileStateListener() = default;
};

//! The tile part of one seat's view of a tile, as it follows the tile's own update in
//! refreshTiles: written by Seat::exportTileToPacket, read by the client's tile.
struct TileSeatRecord
{
    bool mIsRoom = false;
    bool mIsTrap = false;
    uint32_t mRefundPriceRoom = 0;
    uint32_t mRefundPriceTrap = 0;
    bool mDisplayTileMesh = true;
    bool mColorCustomMesh = false;
    bool mHasBridge = false;
    int32_t mSeatId = -1;
    std::string mMeshName;
    uint32_t mTileVisual = 0;

    void exportToPacket(BDPacket& packet) const;
    //! Reads the ten fields in order; each failed read is logged with its field and
    //! reading goes on. False when any field failed.
    bool importFromPacket(BDPacket& packet);
};

bool operator==(const TileSeatRecord& a, const TileSeatRecord& b);

//! One cell of the map grid. Its seat (GameEntity::getSeat) is the seat that claimed it.
class Tile : public GameEntity
{
public:
    static const std::string TILE_PREFIX;

    Tile(GameMap* gameMap, int32_t x, int32_t y, TileType type = TileType::dirt, double fullness = 100.0);
    ~Tile() override;

    // ---- identity and text
    //! "Tile_" + x + "_" + y.
    static std::string buildName(int32_t x, int32_t y);
    //! "[x,y]", or "nullptr" for no tile.
    static std::string displayAsString(const Tile* tile);
    //! The fullness the editor paints next: 100 after 0, 0 after anything else.
    static int32_t nextTileFullness(int32_t fullness);

    GameEntityType getObjectType() const override { return GameEntityType::tile; }

    int32_t getX() const { return mX; }
    int32_t getY() const { return mY; }
    float getZ() const { return mZ; }
    TileType getType() const { return mType; }
    void setType(TileType type) { mType = type; }
    TileVisual getTileVisual() const { return mTileVisual; }
    //! Sets the visual as is (a room being placed writes its floor before set-up).
    void setTileVisual(TileVisual visual)
    {
        mTileVisual = visual;
        notifyPathTerrain();
    }
    bool getSelected() const { return mSelected; }
    double getFullness() const { return mFullness; }
    uint32_t getRefundPriceRoom() const { return mRefundPriceRoom; }
    uint32_t getRefundPriceTrap() const { return mRefundPriceTrap; }
    const std::vector<Tile*>& getAllNeighbors() const { return mNeighbours; }
    const std::vector<Player*>& getPlayersMarkingTile() const { return mPlayersMarkingTile; }
    const std::vector<std::pair<Seat*, bool>>& getSeatChangeFlags() const { return mSeatChangeFlags; }
    const std::vector<Seat*>& getSeatsWithVision() const { return mSeatsSeeingTile; }
    Building* getCoveringBuilding() const { return mCoveringBuilding; }
    double getClaimedPercentage() const { return mClaimProgress; }
    bool getIsRoom() const { return mIsRoom; }
    bool getIsTrap() const { return mIsTrap; }
    bool getDisplayTileMesh() const { return mDisplayTileMesh; }
    bool getColorCustomMesh() const { return mColorCustomMesh; }
    bool getHasBridge() const { return mHasBridge; }
    bool getInstancedMeshShown() const { return mInstancedMeshShown; }
    void setInstancedMeshShown(bool shown) { mInstancedMeshShown = shown; }
    bool getLocalPlayerRevealed() const { return mLocalPlayerRevealed; }
    bool getLocalPlayerHasVision() const { return mLocalPlayerHasVision; }
    uint32_t getTileCullingMask() const { return mCullingMask; }
    const std::vector<uint32_t>& getDiggersPerNeighbour() const { return mDiggersPerNeighbour; }
    uint32_t getNbWorkersClaiming() const { return mNbWorkersClaiming; }
    const std::vector<GameEntity*>& getEntitiesInTile() const { return mEntities; }
    uint32_t numEntitiesInTile() const { return static_cast<uint32_t>(mEntities.size()); }
    CEGUI::Window* getStatsWindow() const { return mStatsWindow; }
    Ogre::InstancedEntity* getTileInstance() const { return mTileInstance; }
    Ogre::InstancedEntity* getFogInstance() const { return mFogInstance; }
    void setFogInstance(Ogre::InstancedEntity* instance) { mFogInstance = instance; }

    // ---- place in the grid
    //! Stores this tile in its cell of the container. False, nothing changed, outside the
    //! grid. A tile already in the cell is taken off the map, its mesh destroyed, deleted.
    virtual bool addTileToMap(TileContainer* container);
    //! Leaves the map's lists; nothing for a plain tile (lava tiles leave the upkeep lists).
    virtual void removeTileFromMap();
    //! Appends a neighbour and its digger counter (only TileContainer::linkNeighbours).
    void addNeighbour(Tile* tile);
    //! Whether the tile is the one its map's grid holds at its place (not a copy elsewhere).
    bool isGridTile() const;

    // ---- entities on the tile
    bool addEntity(GameEntity* entity);
    void removeEntity(GameEntity* entity);
    //! On the server a pile joins the first pile already on the tile.
    bool addTreasuryObject(TreasuryObject* treasury);
    bool hasEntity(const GameEntity* entity) const;
    uint32_t numEntitiesByType(GameEntityType type) const;
    void fillWithCarryableEntities(Creature* carrier, std::vector<GameEntity*>& entities) const;
    //! Adds the tile's entities of the selection that the list does not hold: nothing,
    //! every entity, chickens, gold piles, or creatures by their state (alive, hurt, in the
    //! player's prison, attackable) and their seat's side towards the player's seat.
    void fillWithEntities(std::vector<GameEntity*>& entities, SelectionEntityWanted entityWanted,
        const Player* player) const;
    //! Client: among the tile's entities of the kind for the map's local player, the
    //! creature nearest (in x and y) to the point (the ground under the pointer); the first
    //! of equal ones; null when none. Any other entity collected is logged and skipped.
    GameEntity* getClosestEntity(SelectionEntityWanted entityWanted, float x, float y) const;
    //! Tells each entity the seats that see the tile this turn (with the map's own code).
    void notifyEntitiesSeatsWithVision(int64_t turn);

    // ---- covering building
    void setCoveringBuilding(Building* building);
    //! The covering building when it is a Room / a Trap, else null.
    Room* getCoveringRoom() const;
    Trap* getCoveringTrap() const;
    //! A Room of that kind covers the tile.
    bool checkCoveringRoomType(RoomType type) const;
    //! Among the 8 surrounding tiles, those covered by a Room of the given kind and of the
    //! seat of the Room covering this tile.
    uint32_t countNeighboursOfBuilding(RoomType type) const;

    // ---- listeners
    void addTileStateListener(TileStateListener& listener);
    bool removeTileStateListener(TileStateListener& listener);

    // ---- serialisation
    static std::string getTileStreamFormat();
    //! The tile's level-file line (x, y, type, fullness, seat id when claimed by a seat).
    void exportToStream(std::ostream& os) const override;
    void exportTileToStream(std::ostream& os) const { exportToStream(os); }
    //! Tiles are read by loadFromLine: reads nothing.
    bool importFromStream(std::istream& is) override;
    //! The type in the third column of a tile line; nullTileType when it is missing.
    static TileType tileTypeFromLine(const std::string& line);
    //! Reads a tile line into the tile. False, with a log line, for a line with too few
    //! columns or a type outside dirt ... gem: the level load then fails.
    static bool loadFromLine(const std::string& line, Tile* tile);
    //! The same two from a line cut once into its tab-separated columns (a level load reads
    //! each line once); line is only for the log.
    static std::vector<std::string> tileLineColumns(const std::string& line);
    static TileType tileTypeFromColumns(const std::vector<std::string>& columns);
    static bool loadFromColumns(const std::vector<std::string>& columns, const std::string& line, Tile* tile);

    void exportToPacketForUpdate(BDPacket& os, const Seat* seat) override;
    void exportToPacketForSeat(BDPacket& os, const Seat* seat, bool hideSeatId);
    void importFromPacketForUpdate(BDPacket& is) override;
    void copyTileData(const Tile& other);

    // ---- queries: fullness, claims, and what a seat may dig, claim or build on
    bool isFullTile() const;
    bool isClaimed() const;
    // isClaimed on the server's map, inline for the turn's passes over every tile.
    bool isClaimedOnServer() const { return mSeat != nullptr && mClaimProgress >= 1.0; }
    bool isClaimedForSeat(const Seat* seat) const;
    bool isWallClaimedForSeat(const Seat* seat) const;
    bool isBuildableGroundForSeat(const Seat* seat) const;
    bool isDiggable(const Seat* seat) const;
    bool isGroundClaimable(Seat* seat) const;
    bool isWallClaimable(Seat* seat) const;
    bool permitsVision() const;
    //! What permitsVision answers may have changed: the map's sight clock hears of it (a door
    //! opened or closed, armed or not; the tile's own changes tell it themselves).
    void notifySightChanged();
    //! A creature's speed here by terrain, given its ground, water and lava speeds.
    double getCreatureSpeedDefault(double groundSpeed, double waterSpeed, double lavaSpeed) const;
    //! The same with the creature's own speeds.
    double getCreatureSpeedDefault(const Creature* creature) const;

    // ---- workers
    bool addWorkerClaiming(const GameEntity& worker);
    bool canWorkerClaim() const;
    bool removeWorkerClaiming(const GameEntity& worker);
    bool addWorkerDigging(const GameEntity& worker, Tile& tile);
    //! Refused (CRITICAL, false) when no worker was registered from that neighbour.
    bool removeWorkerDigging(const GameEntity& worker, Tile& tile);
    //! The ground neighbours a worker may dig from now (the mover answers the path test).
    void getPossibleDigPositions(const GameEntity& worker, const GameMap::PathMover* mover,
        std::vector<Tile*>& possiblePositions);

    // ---- dig marks
    bool getMarkedForDigging(const Player* player) const;
    void setMarkedForDigging(bool marked, Player* player);

    // ---- claiming and digging
    void claimForSeat(Seat* seat, double amount);
    void claimTile(Seat* seat);
    void unclaimTile();
    double digOut(double amount);
    void setFullness(double fullness);

    // ---- vision (server, each turn)
    void clearVision();
    void computeVision();
    void notifyVision(Seat* seat, GameMapType mapType);

    // ---- flood fill
    void allocateFloodFill(uint32_t nbTeams);
    void resetFloodFill();
    uint32_t getFloodFillValue(const Seat* seat, FloodFillType type) const;
    void setFloodFillValue(const Seat* seat, FloodFillType type, uint32_t color);
    bool isSameFloodFill(const Seat* seat, FloodFillType type, const Tile* tile) const;
    bool isFloodFillPossible(const Seat* seat, FloodFillType type) const;
    bool isFloodFillFilled(const Seat* seat) const;
    bool updateFloodFillFromTile(const Seat* seat, FloodFillType type, const Tile* tile);
    void copyFloodFillToOtherSeats(const Seat* seatToCopy);
    void logFloodFill() const;
    //! The number of teams the colour table is sized for.
    std::size_t floodFillTeamCount() const { return mFloodFillColors.size() / FLOOD_FILL_KINDS; }
    //! One team's colours, one per FloodFillType (empty past the table).
    std::vector<uint32_t> floodFillColorsOfTeam(std::size_t team) const;
    //! The colour of team * FloodFillType::nbValues + kind, unchecked but for the table's end:
    //! false past it.
    bool floodFillColorAt(std::size_t slot, uint32_t& color) const
    {
        if (slot >= mFloodFillColors.size())
            return false;
        color = mFloodFillColors[slot];
        return true;
    }
    static constexpr std::size_t FLOOD_FILL_KINDS = static_cast<std::size_t>(FloodFillType::nbValues);
    //! The container whose colour grid holds this tile's colours (the one it was last stored
    //! in), or null; and the tile's cell in that grid.
    const TileContainer* floodFillGrid() const { return mFloodFillGrid; }
    uint32_t floodFillCell() const { return mFloodFillCell; }

    // ---- visual and sounds
    void computeTileVisual();
    //! The floor visual of a room kind; nullTileVisual for the bridges and unknown kinds.
    static TileVisual tileVisualForRoomType(RoomType type);
    bool isClaimedVisual() const;
    void fireTileSound(TileSound sound);

    // ---- per-seat change flags (server)
    void setSeats(const std::vector<Seat*>& seats);
    bool hasChangedForSeat(const Seat* seat) const;
    void changeNotifiedForSeat(const Seat* seat);
    void markChangedForAllSeats();

    // ---- client display
    void refreshMesh(EntityNotificationReason reason, GameMap* gameMap = nullptr);
    void setSelected(bool selected, const Player* player);
    void setInstancedEntity(Ogre::InstancedEntity* instance, bool markedForDigging);
    void setTileCullingFlags(uint32_t bits, bool set, bool detachNode);
    void setLocalPlayerHasVision(bool hasVision);

    // ---- stats window
    void createStatsWindow() override;
    bool closeStatsWindow(const CEGUI::EventArgs& e);
    std::string getStatsText() const;
    void updateStatsWindow(const std::string& txt);

    // ---- GameEntity slots a tile answers in its own way
    bool canDisplayStatsWindow(Seat*) override { return false; }
    bool canSlap(Seat*) override { return false; }
    void slap() override {}
    bool tryPickup(Seat*) override { return false; }
    void pickup() override {}
    bool tryDrop(Seat*, Tile*) override { return false; }
    void drop(const Ogre::Vector3&) override {}
    bool isAttackable(Tile*, Seat*) const override { return false; }
    void doUpkeep() override {}
    std::vector<Tile*> getCoveredTiles() override { return std::vector<Tile*>(); }
    Tile* getCoveredTile(int32_t) override { return nullptr; }
    uint32_t numCoveredTiles() const override { return 0; }
    double getHP(Tile*) const override { return 0.0; }
    double takeDamage(GameEntity*, double, double, double, double, Tile*, bool) override { return 0.0; }
    void addToGameMap(GameMap* = nullptr) override {}
    void removeFromGameMap(GameMap* = nullptr) override {}
    EntityCarryType getEntityCarryType(Creature*) override { return EntityCarryType::notCarryable; }
    void notifyEntityCarryOn(Creature*) override {}
    void notifyEntityCarryOff(const Ogre::Vector3&) override {}
    bool isDangerous(const Creature*, int32_t) const override { return false; }
    void restoreSeatsVision() override {}
    void correctDropPosition(Ogre::Vector3&) override {}
    void exportHeadersToStream(std::ostream&) const override {}
    void exportHeadersToPacket(BDPacket&) const override {}
    void exportToPacket(BDPacket&, const Seat*) const override {}
    void importFromPacket(BDPacket&) override {}
    void fireAddEntity(Seat*, bool, EntityNotificationReason) override {}
    void fireRemoveEntity(Seat*, EntityNotificationReason) override {}

protected:
    void createMeshLocal(EntityNotificationReason reason) override;
    void destroyMeshLocal(EntityNotificationReason reason) override;
    void seatSet() override { noteClaim(); }

private:
    //! Counts (or takes off) the tile's creatures and covering building in the container's
    //! force index, when the container is its map's grid.
    void countInForceIndex(TileContainer& container, bool counted);

    //! The map's claimed-tile mark follows the claim; after every change of seat or claim.
    void noteClaim();
    //! Sets every change flag (server map only).
    void setDirtyForAllSeats();
    //! Lets every neighbour's covering building update its layout and create its mesh.
    void updateNeighboursBuildings(GameMap* gameMap);
    void fireTileStateChanged();
    //! The map's route-search terrain table follows the tile's visual, fullness and building.
    void notifyPathTerrain();
    void removePlayerMark(const Player* player);
    //! Wall by the map's side: fullness on the server, visual on a client.
    bool isWallForSide() const;
    //! The code of the tile's map for mesh and entity messages.
    EntityNotificationReason mapReason() const;
    static double digCoefClaimedWall();
    //! The kind of the Room covering the tile (nullRoomType without one).
    RoomType coveringRoomType() const;
    enum class FloodFillCheck
    {
        get = 0,
        set = 1,
        update = 2
    };
    //! Both indexes inside the table; otherwise logged once per run, operation and fault.
    bool checkFloodFillIndexes(const Seat* seat, FloodFillType type, FloodFillCheck check) const;
    //! The colour grid follows one slot of the table (or the whole table).
    void storeFloodFillSlot(std::size_t slot)
    {
        if (mFloodFillGrid != nullptr)
            mFloodFillGrid->storeFloodFillColor(mFloodFillCell, slot, mFloodFillColors[slot]);
    }
    void storeFloodFill()
    {
        if (mFloodFillGrid != nullptr)
            mFloodFillGrid->storeFloodFillOfTile(*this, mFloodFillCell);
    }
    //! Client: closes the stats window without telling the server (the tile goes away).
    void destroyStatsWindow();

    // The forces walk reads these two of every tile in sight: the first cache line of the
    // tile's own fields (GameEntity's size is a whole number of lines).
    std::vector<GameEntity*> mEntities;
    Building* mCoveringBuilding = nullptr;
    int32_t mX;
    int32_t mY;
    //! See floodFillGrid; every change of mFloodFillColors is written there too.
    TileContainer* mFloodFillGrid = nullptr;
    uint32_t mFloodFillCell = 0;
    float mZ = 0.0f;
    TileType mType;
    TileVisual mTileVisual = TileVisual::nullTileVisual;
    bool mSelected = false;
    double mFullness;
    uint32_t mRefundPriceRoom = 0;
    uint32_t mRefundPriceTrap = 0;
    std::vector<Tile*> mNeighbours;
    std::vector<Player*> mPlayersMarkingTile;
    std::vector<std::pair<Seat*, bool>> mSeatChangeFlags;
    std::vector<Seat*> mSeatsSeeingTile;
    //! FloodFillType::nbValues colours per team index, team after team.
    std::vector<uint32_t> mFloodFillColors;
    double mClaimProgress = 0.0;
    bool mIsRoom = false;
    bool mIsTrap = false;
    bool mDisplayTileMesh = true;
    bool mColorCustomMesh = true;
    bool mHasBridge = false;
    bool mInstancedMeshShown = false;
    bool mLocalPlayerRevealed = false;
    bool mLocalPlayerHasVision = false;
    uint32_t mCullingMask = 0;
    std::vector<uint32_t> mDiggersPerNeighbour;
    uint32_t mNbWorkersClaiming = 0;
    std::vector<TileStateListener*> mStateListeners;
    CEGUI::Window* mStatsWindow = nullptr;
    Ogre::InstancedEntity* mTileInstance = nullptr;
    Ogre::InstancedEntity* mFogInstance = nullptr;
};

#endif // BD_TILE_H
