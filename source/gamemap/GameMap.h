#ifndef BD_GAMEMAP_H
#define BD_GAMEMAP_H

#include "gamemap/GameMapType.h"
#include "gamemap/NamedEntityList.h"
#include "gamemap/TileContainer.h"
#include "gamemap/TileSet.h"
#include "rooms/RoomType.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

class AIManager;
class Building;
class Creature;
class CreatureDefinition;
class GameEntity;
class Goal;
class MapLight;
class MovableGameEntity;
class Player;
class RenderedMovableEntity;
class Room;
class Seat;
class Spell;
class Tile;
class Trap;
class Weapon;

enum class FloodFillType : int32_t;
enum class SpellType : uint32_t;
enum class TrapType : uint32_t;
enum class GameEntityType : int32_t;
enum class KeeperAIType : int32_t;
enum class SelectionEntityWanted : int32_t;

//! Which tiles of a rectangle a player may act on (spell targets).
enum class SelectionTileAllowed : int32_t
{
    groundClaimedOwned = 0,
    groundClaimedAllied = 1,
    groundClaimedNotEnemy = 2,
    groundTiles = 3
};

//! The world of one side of the connection: the tile grid, the seats and players, every
//! entity by kind, the definitions in use, and the lists that drive the server turn, the
//! client frame and the deferred deletion of entities.
class GameMap : public TileContainer
{
public:
    //! Most tiles along one side of a map; a level asking for more is refused.
    static constexpr int32_t MAX_MAP_SIZE = 1024;
    //! Most seat ids a map tracks in its ever-visited tile bits (the rogue seat included).
    static constexpr uint32_t MAX_SEAT_BITS = 64;

    GameMap(bool isServerGameMap, GameMapType gameMapType);
    virtual ~GameMap();

    //! Empties a game map, its level file name and level texts with it (nothing on a
    //! draggable container's map part).
    virtual void clearAll();
    //! The map's offset in the world; (0, 0) for a game map.
    virtual Ogre::Vector2 getPositionOffset() const;

    bool isServerGameMap() const { return mIsServerGameMap; }
    GameMapType getGameMapType() const { return mGameMapType; }

    //! "SERVER - " on the server's map, "CLIENT (" + local nickname + ") - " otherwise.
    std::string serverStr() const;
    //! Whether the map editor runs: the server's mode on a server map; on a client's, the mode
    //! the server started the client's game in.
    bool isInEditorMode() const;
    //! Client: the server started the game in editor mode (set at every game start).
    void setClientEditorMode(bool editor) { mClientEditorMode = editor; }

    // ---- Entity registry -------------------------------------------------------------
    void addRenderedMovableEntity(RenderedMovableEntity* obj);
    void removeRenderedMovableEntity(RenderedMovableEntity* obj);
    void addMapLight(MapLight* mapLight);
    void removeMapLight(MapLight* mapLight);

    const std::vector<Creature*>& getCreatures() const { return mCreatures.items(); }
    const std::vector<Room*>& getRooms() const { return mRooms.items(); }
    const std::vector<Trap*>& getTraps() const { return mTraps.items(); }
    const std::vector<MapLight*>& getMapLights() const { return mMapLights.items(); }
    const std::vector<RenderedMovableEntity*>& getRenderedMovableEntities() const
    {
        return mRenderedMovableEntities.items();
    }
    const std::vector<Spell*>& getSpells() const { return mSpells.items(); }
    //! The entities the map holds: creatures, rooms, traps, lights, rendered objects and spells.
    std::size_t numEntities() const
    {
        return mCreatures.size() + mRooms.size() + mTraps.size() + mMapLights.size() + mRenderedMovableEntities.size()
            + mSpells.size();
    }
    //! Told by an entity that took another name: the look-ups by name follow (an entity the
    //! map does not list is left alone).
    void entityRenamed(const GameEntity& entity, const std::string& oldName);
    //! How many names the look-ups by name have compared since the map was made (one a
    //! look-up, whatever the map holds).
    uint64_t getNumNamesCompared() const;

    // ---- Creatures, rooms, traps and spells (GameMapEntities.cpp) ---------------------------
    //! Each add appends (no duplicate check) after a NORMAL line; each remove takes the first
    //! equal pointer out, or logs CRITICAL and changes nothing.
    void addCreature(Creature* creature);
    void removeCreature(Creature* creature);
    void addRoom(Room* room);
    void removeRoom(Room* room);
    void addTrap(Trap* trap);
    void removeTrap(Trap* trap);
    void addSpell(Spell* spell);
    void removeSpell(Spell* spell);
    //! Every room (trap) of a copy of the list leaves the map and is queued for deletion.
    void removeAllRooms();
    void removeAllTraps(bool destroyMesh);
    void removeAllCreatures();
    void removeAllSpells();

    //! Class name + counter, skipping names taken by creatures.
    std::string nextUniqueNameCreature(const std::string& className);
    //! Room kind name + "_" + counter, skipping names taken by rooms.
    std::string nextUniqueNameRoom(RoomType type);
    //! Trap kind name + "_" + counter, skipping names taken by traps.
    std::string nextUniqueNameTrap(TrapType type);

    Creature* getCreature(const std::string& name) const;
    //! The room of that name (rooms only).
    Room* getBuilding(const std::string& name) const;
    Trap* getTrap(const std::string& name) const;
    Spell* getSpell(const std::string& name) const;

    //! Alive creatures of the seat, in list order.
    std::vector<Creature*> getCreaturesBySeat(const Seat* seat) const;
    //! Alive creatures of the seat and its allies, in list order.
    std::vector<Creature*> getCreaturesByAlliedSeat(const Seat* seat) const;
    //! The first worker of the seat, alive or not; null when none.
    Creature* getWorkerOfSeat(const Seat* seat) const;
    Creature* getWorkerToPickupBySeat(Seat* seat);
    Creature* getFighterToPickupBySeat(Seat* seat);
    //! Rooms of the kind with hit points left.
    std::vector<Room*> getRoomsByType(RoomType type) const;
    std::vector<Room*> getRoomsByTypeAndSeat(RoomType type, const Seat* seat) const;
    uint32_t numRoomsByTypeAndSeat(RoomType type, const Seat* seat) const;
    std::vector<Spell*> getSpellsBySeatAndType(const Seat* seat, SpellType type) const;

    //! The route from the creature's position tile for the creature and its seat; empty when
    //! either tile is missing.
    std::list<Tile*> pathFromEntity(const Creature* creature, Tile* tileTo, bool throughDiggableTiles);

    //! Puts gold into the seat's rooms (treasuries take it); returns what found no room.
    int32_t addGoldToSeat(int32_t gold, int32_t seatId);
    //! Takes the amount from the seat's rooms; false (nothing taken) when they hold less.
    bool withdrawFromTreasuries(int32_t gold, Seat* seat);

    // Developer console (creatures)
    void consoleSetCreatureDestination(const std::string& creatureName, int32_t x, int32_t y);
    void consoleSetCreatureLevel(const std::string& creatureName, int32_t level);
    void consoleToggleCreatureVisualDebug(const std::string& creatureName);

    // ---- Update lists ----------------------------------------------------------------
    //! Server map only; a remove of an unlisted entity logs CRITICAL.
    void addActiveObject(GameEntity* entity);
    void removeActiveObject(GameEntity* entity);
    //! Every map; a missing entity is ignored.
    void addAnimatedObject(MovableGameEntity* entity);
    void removeAnimatedObject(MovableGameEntity* entity);
    //! Client map only; a missing entity is ignored.
    void addClientUpkeepEntity(GameEntity* entity);
    void removeClientUpkeepEntity(GameEntity* entity);

    const std::vector<GameEntity*>& getActiveObjects() const { return mActiveObjects; }
    const std::vector<MovableGameEntity*>& getAnimatedObjects() const { return mAnimatedObjects.items(); }
    const std::vector<GameEntity*>& getClientUpkeepEntities() const { return mGameEntityClientUpkeep; }

    //! Each member of a copy of the list leaves the map and is queued for deletion (the flag
    //! goes to the destruction of its scene objects); then the list is emptied.
    void removeAllRenderedMovableEntities(bool destroyMesh);

    // ---- Deferred deletion -------------------------------------------------------------
    void queueEntityForDeletion(GameEntity* entity);
    void processDeletionQueue();
    const std::vector<GameEntity*>& getEntitiesToDelete() const { return mEntitiesToDelete; }

    // ---- Seats, players, goals ---------------------------------------------------------
    //! Takes ownership when true; refuses a null seat or a duplicate id (the caller keeps it).
    bool addSeat(Seat* seat);
    const std::vector<Seat*>& getSeats() const { return mSeats; }
    //! Takes ownership.
    bool addPlayer(Player* player);
    const std::vector<Player*>& getPlayers() const { return mPlayers; }
    void clearPlayers();
    void setLocalPlayer(Player* player) { mLocalPlayer = player; }
    Player* getLocalPlayer() const { return mLocalPlayer; }
    const std::string& getLocalPlayerNick() const { return mLocalPlayerNick; }
    void setLocalPlayerNick(const std::string& nick) { mLocalPlayerNick = nick; }
    //! Gives the goal to every seat present and takes ownership; later seats get it in addSeat.
    void addGoalForAllSeats(Goal* goal);
    const std::vector<Goal*>& getGoalsForAllSeats() const { return mGoalsForAllSeats; }
    //! The id of the seat after the one with seatId; the first seat's id when seatId is the
    //! last or unknown; -1 without seats.
    int32_t nextSeatId(int32_t seatId) const;
    const std::vector<Seat*>& getWinnerSeats() const { return mWinnerSeats; }
    bool hasSeatWon(const Seat* seat) const;
    const std::vector<int32_t>& getTeamIds() const { return mTeamIds; }

    // ---- Computer keepers (ai/AIManager.cpp) ------------------------------------------------
    //! Gives the player a computer keeper of the type; false (logged) for an unknown type.
    bool assignAI(Player& player, KeeperAIType type);
    //! Every computer keeper's turn, after the map's turn.
    bool doPlayerAITurn(double timeSinceLastTurn);
    //! Deletes the keepers (they refer to the players); clearAll runs it.
    void clearAIList();
    AIManager& getAIManager();

    // ---- Ever-visited tiles --------------------------------------------------------------
    //! Sizes the per-tile seat bits for width x height tiles and nbBits seat ids (refused
    //! outside 1..MAX_MAP_SIZE and 1..MAX_SEAT_BITS). Seat ids are mapped to bit indexes in
    //! the order they are first set, so any non-negative id fits while bits remain.
    bool allocateSeatTileFlags(int32_t width, int32_t height, uint32_t nbBits);
    //! Marks the tile (x, y) as seen by the seat; false (nothing changed) for a negative id, a
    //! tile outside the table or no bit left for a new id.
    bool setTileEverVisited(int32_t seatId, int32_t x, int32_t y);
    //! Whether the seat has ever seen the tile (false for anything outside the table).
    bool isTileEverVisited(int32_t seatId, int32_t x, int32_t y) const;

    // ---- Definitions ---------------------------------------------------------------------
    void addCreatureDefinition(CreatureDefinition* def);
    void addWeapon(Weapon* weapon);
    uint32_t numCreatureDefinitions() const { return static_cast<uint32_t>(mCreatureDefinitions.size()); }
    uint32_t numWeapons() const { return static_cast<uint32_t>(mWeapons.size()); }
    void clearCreatureDefinitions();
    void clearWeapons();
    void exportCreatureDefinitionOverrides(std::ostream& file) const;
    void exportWeaponOverrides(std::ostream& file) const;
    //! The level's own version of a class or of a piece of equipment, made on first request.
    CreatureDefinition* getCreatureDefinitionForEdit(const std::string& className);
    Weapon* getWeaponForEdit(const std::string& weaponName);
    const CreatureDefinition* getCreatureDefinitionByName(const std::string& name) const;
    const Weapon* getWeaponByName(const std::string& name) const;
    //! The effective definition of the pair at index; the caller keeps index below the count.
    const CreatureDefinition* getCreatureDefinition(int32_t index) const;
    //! Null after a CRITICAL line for an index not below the count.
    const Weapon* getWeapon(int32_t index) const;

    // ---- Unique names ---------------------------------------------------------------------
    std::string nextUniqueNameRenderedMovableEntity(const std::string& baseName);
    std::string nextUniqueNameMapLight();

    // ---- Level texts ------------------------------------------------------------------------
    const std::string& getLevelFileName() const { return mLevelFileName; }
    const std::string& getLevelName() const { return mLevelName; }
    const std::string& getLevelDescription() const { return mLevelDescription; }
    const std::string& getLevelMusicFile() const { return mLevelMusicFile; }
    const std::string& getLevelFightMusicFile() const { return mLevelFightMusicFile; }
    const std::string& getTileSetName() const { return mTileSetName; }
    void setLevelFileName(const std::string& path) { mLevelFileName = path; }
    void setLevelName(const std::string& text) { mLevelName = text; }
    void setLevelDescription(const std::string& text) { mLevelDescription = text; }
    void setLevelMusic(const std::string& text) { mLevelMusicFile = text; }
    void setLevelFightMusic(const std::string& text) { mLevelFightMusicFile = text; }
    void setTileSetName(const std::string& text) { mTileSetName = text; }

    const TileSet* getTileSet() const { return mTileSet; }

    // ---- Level set-up and game start -----------------------------------------------------
    //! Server: definitions from the configuration, the rogue seat, then the level file. A
    //! refused file gives its reason in refusal (MapHandler::readGameMapFromFile).
    bool loadLevel(const std::string& levelFilepath, std::string* refusal = nullptr);
    //! A full grid of full dirt tiles; false for a refused size (the map then has no tiles).
    bool createNewMap(int32_t sizeX, int32_t sizeY);
    void setAllTilesPosition();
    void setAllNeighbors();
    //! Numbers the teams (0 first), sizes the tiles' flood-fill tables and enables flood fill.
    void initTeamIds();
    //! Binds the tile set and finishes every entity (server) or scene object (client).
    void createAllEntities();

    // ---- Misc ----------------------------------------------------------------------------
    //! Bit 0 (x, y - 1), bit 1 (x + 1, y), bit 2 (x, y + 1), bit 3 (x - 1, y): set when the
    //! neighbour exists and the tile set links the two tiles.
    int getNeighbourMask(const Tile* tile) const;
    std::mt19937& getGenerator() { return mGenerator; }
    bool getIsFOWActivated() const { return mIsFOWActivated; }

    // Developer console
    bool toggleFogOfWar();
    void unlockAllSkills();
    void consoleToggleSeatVisualDebug(int32_t seatId);
    void logFloodFill();

    //////////////////////////////////////////////////////////////////////////////////////////
    // ==== Turn, tile rectangles, flood fill, path finding and map queries ====================
    // Declared here, implemented in GameMapTurn.cpp, GameMapPath.cpp and GameMapQueries.cpp.
    // This block may be edited by the owner of those files.

    // Turn and client turn
    //! Server: one game turn of the map (logs, doMiscUpkeep, then every seat's player upkeep).
    void doTurn(double timeSinceLastTurn);
    //! The map-wide upkeep of a turn; returns the microseconds it took.
    uint32_t doMiscUpkeep(double timeSinceLastTurn);
    //! Records the seat as a winner once and tells its human player.
    void playerWon(Seat* seat);
    //! Every tile, rows y outer and x inner, tells its entities which seats see them.
    void updateTilesForNewTurn(bool isTurn);
    //! The first seat with that id gains the mana, capped at "MaxManaPerSeat".
    void addManaToSeat(int32_t mana, int32_t seatId);
    //! Client: stores the turn number, counts down the local player's spell cool-downs and
    //! runs the new-turn upkeep of the client entities.
    void setTurnNumber(int64_t turnNumber);
    int64_t getTurnNumber() const { return mTurnNumber; }
    //! Moves the animated objects; nothing while paused or before turn 1.
    void updateAnimations(float timeSinceLastFrame);
    void setGamePaused(bool gamePaused);
    bool getGamePaused() const { return mIsPaused; }
    //! Seconds accumulated towards the next pay day.
    float getTimePayDay() const { return mTimePayDay; }

    // Tile rectangles
    //! Whether the rule keeps the tile for a player of the seat.
    static bool isTileAllowedForSelection(const Tile& tile, SelectionTileAllowed tileAllowed, const Seat* seat);
    void getTilesForSelection(std::vector<GameEntity*>& entities, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
        SelectionTileAllowed tileAllowed, SelectionEntityWanted entityWanted, const Player* player);
    //! Server, editor: the container's tiles at (sx + i, sy + j) take the data of this map's
    //! tiles at (mx + i, my + j). True when some cell was missing on either side.
    bool copyTilesToContainer(TileContainer& container, int32_t sx, int32_t sy, uint32_t width, uint32_t height,
        int32_t mx, int32_t my);
    //! Client, editor: pastes the container's tiles at (sx + i, sy + j) onto this map's
    //! tiles at (mx + i, my + j): one editorAskChangeTile each. True when some cell was
    //! missing on either side (nothing is sent for it).
    bool sendEditorAskCopyTiles(TileContainer& container, int32_t sx, int32_t sy, uint32_t width, uint32_t height,
        int32_t mx, int32_t my);
    //! Client, editor: asks the server to build the container's rooms (traps) on the map at
    //! the container's place. The arguments are the tile paste's; they are not read.
    bool sendEditorAskCopyRoom(TileContainer& container, int32_t sx, int32_t sy, uint32_t width, uint32_t height,
        int32_t mx, int32_t my);
    bool sendEditorAskCopyTrap(TileContainer& container, int32_t sx, int32_t sy, uint32_t width, uint32_t height,
        int32_t mx, int32_t my);
    //! Client: rebuilds the scene objects of the tiles with x1 <= x < x2, y1 <= y < y2. True
    //! when some cell had no tile.
    bool refreshTilesInArea(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, EntityNotificationReason reason);
    //! Client: the tiles and the tiles bordering them rebuild their scene objects.
    void refreshBorderingTilesOf(const std::vector<Tile*>& tiles, EntityNotificationReason reason);

    // Flood fill and path finding
    //! What a route search and a reachability test ask about the walker. A creature answers
    //! with its current speeds; a speed of 0 on a tile blocks it.
    class PathMover
    {
    public:
        virtual ~PathMover() = default;
        virtual double getGroundSpeed() const = 0;
        virtual double getWaterSpeed() const = 0;
        virtual double getLavaSpeed() const = 0;
        //! Workers need a region shared by every seat (doors of any team split it for them).
        virtual bool isWorker() const = 0;
        virtual Seat* getSeat() const = 0;
        virtual double getMoveSpeedOnTile(Tile* tile) const = 0;
        bool canGoThroughTile(Tile* tile) const { return tile != nullptr && getMoveSpeedOnTile(tile) > 0.0; }
        //! What the route search asks of the tile at (x, y): the walker's speed and whether the
        //! tile is a wall (fullness not 0). A walker that keeps its own table of the cells may
        //! answer by the coordinates; the answers must be those of the tile.
        virtual void getCellForPath(Tile* tile, int32_t x, int32_t y, double& speed, bool& wall) const;
        //! A walker whose speed on a tile of this map that no building covers is its ground,
        //! water or lava speed as the tile's terrain picks it (Tile::getCreatureSpeedDefault), or
        //! 0, gives its three speeds and answers true: the route search then reads the map's
        //! terrain table and asks getMoveSpeedOnTile only on tiles under a building.
        virtual bool getTerrainSpeeds(const GameMap& map, double& ground, double& water, double& lava) const;
    };

    //! The flood-fill kind a walker with these speeds is tested with (never groundWaterLava).
    static FloodFillType floodFillTypeForSpeeds(double groundSpeed, double waterSpeed, double lavaSpeed);

    //! Computes every colour from scratch and switches flood fill on.
    void enableFloodFill();
    bool isFloodFillEnabled() const { return mFloodFillEnabled; }
    void setFloodFillEnabled(bool enabled) { mFloodFillEnabled = enabled; }
    uint32_t nextFloodFillColor() { return static_cast<uint32_t>(++mLastFloodFillColor); }
    //! One propagation step from the tile's neighbours; false while flood fill is off.
    bool updateFloodFillFromTile(Seat* seat, Tile* tile);
    //! True while flood fill is off; false without a walker; else whether both tiles carry the
    //! same (non-zero) colour of the walker's kind.
    bool pathExists(const PathMover* mover, Tile* tileFrom, Tile* tileTo) const;
    //! pathExists from one tile for one walker to many tiles: the walker's flood-fill kind and
    //! the start's colours are read once, so the map's colours must not change while it is used.
    class Reach
    {
    public:
        Reach(const GameMap& map, const PathMover* mover, Tile* tileFrom);
        //! What pathExists(mover, tileFrom, tileTo) answers.
        bool to(Tile* tileTo) const;
        //! to(tileTo) for the map's own tile at (x, y) (the grid's colours read by place, without
        //! the tile).
        bool toTileAt(int32_t x, int32_t y, Tile* tileTo) const
        {
            // One seat's test with the colour in the grid: answered here.
            if (mOneColumn != nullptr && tileTo != nullptr)
            {
                const uint32_t color = mOneColumn[static_cast<std::size_t>(y) * mSizeX + static_cast<std::size_t>(x)];
                if (color != FLOOD_FILL_ASK_TILE)
                    return color == mFirst.mColor;
            }
            return toTileAtSlow(x, y, tileTo);
        }
        //! False only where toTileAt(x, y, tile) is false for any tile, told from the grid's
        //! colours alone (a place of the map's grid).
        bool mayReachAt(int32_t x, int32_t y) const
        {
            if (mOneColumn == nullptr)
                return true;
            const uint32_t color = mOneColumn[static_cast<std::size_t>(y) * mSizeX + static_cast<std::size_t>(x)];
            return color == FLOOD_FILL_ASK_TILE || color == mFirst.mColor;
        }

    private:
        //! A seat whose colours must agree (every seat of a distinct team for workers), the
        //! place of its team's colour of the kind in the tiles' colour tables and the start's
        //! colour (never 0).
        //! mColumn: the map's colour grid column of the slot (null when the grid has none).
        struct From
        {
            const Seat* mSeat = nullptr;
            std::size_t mSlot = 0;
            uint32_t mColor = 0;
            const uint32_t* mColumn = nullptr;
        };
        bool matches(const From& from, Tile* tileTo) const;
        bool matchesAt(const From& from, std::size_t cell, Tile* tileTo) const;
        bool toTileAtSlow(int32_t x, int32_t y, Tile* tileTo) const;
        //! The answer for a tile whose every test (one per From) match gives.
        template<typename Match>
        bool allMatch(const Tile* tileTo, Match&& match) const
        {
            if (mAlways)
                return true;
            if (mNever || tileTo == nullptr)
                return false;
            if (mNoTest)
                return true;
            if (!match(mFirst))
                return false;
            for (const From& from : mOthers)
            {
                if (!match(from))
                    return false;
            }
            return true;
        }

        bool mAlways = false;
        bool mNever = false;
        bool mNoTest = false;
        FloodFillType mKind;
        //! The map whose colour grid the columns belong to.
        const TileContainer* mGrid = nullptr;
        From mFirst;
        //! The other teams' seats, for workers.
        std::vector<From> mOthers;
        //! mFirst's grid column when it is the only test (else null), and the grid's width.
        const uint32_t* mOneColumn = nullptr;
        std::size_t mSizeX = 0;
    };
    //! The A* route from (x1, y1) to (x2, y2), both ends included; empty when there is none.
    std::list<Tile*> path(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const PathMover* mover, Seat* seat,
        bool throughDiggableTiles);
    std::list<Tile*> pathBetweenTiles(Tile* tileFrom, Tile* tileTo, const PathMover* mover, Seat* seat,
        bool throughDiggableTiles);
    //! The route to the best reachable candidate (nearest first, a later one only when its
    //! route is strictly shorter); chosenTile is null when none is reachable.
    std::list<Tile*> findBestPath(const PathMover* mover, Tile* tileStart, std::vector<Tile*> possibleDests,
        Tile*& chosenTile);
    //! The buildings whose first covered tile the walker can reach from startTile, in order.
    std::vector<Building*> getReachableBuildings(const std::vector<Building*>& buildings, Tile* startTile,
        const PathMover* mover) const;
    //! The seat's rooms, then its traps, with hit points left and a first covered tile the
    //! walker can reach from startTile.
    std::vector<Building*> getReachableBuildingsPerSeat(const Seat* seat, Tile* startTile, const PathMover* mover) const;
    //! A door tile of the seat closed (isBlocking) or opened.
    void refreshFloodFill(Tile* tile, Seat* seat, bool isBlocking);
    //! Repaints the region around startTile: per kind (index = FloodFillType), tiles holding
    //! oldColors[k] take newColors[k] where the latter is not 0. The excluded tile is skipped.
    void collectFloodFillRegion(Tile* startTile, Seat* seat, const std::vector<uint32_t>& oldColors,
        const std::vector<uint32_t>& newColors, Tile* excludedTile);
    void replaceFloodFillColor(Seat* seat, FloodFillType type, uint32_t oldColor, uint32_t newColor);
    //! A wall just became floor: it takes its neighbours' colours and merges their regions.
    void updateFloodFillForDugTile(Seat* seat, Tile* tile);
    int32_t getNumCallsToPath() const { return mNumCallsTo_path; }
    //! Told by a tile of this map when its visual, fullness or covering building changed or it
    //! was put in its cell: the route search's terrain table follows.
    void pathTerrainChanged(const Tile& tile);
    //! What a route search for the walker reads of the cell (x, y): its speed there and whether
    //! it is a wall; false when no tile is there.
    bool getPathCell(const PathMover* mover, int32_t x, int32_t y, double& speed, bool& wall);

    // Map queries and notifications
    MovableGameEntity* getAnimatedObject(const std::string& name) const;
    MapLight* getMapLightByName(const std::string& name) const;
    RenderedMovableEntity* getRenderedMovableEntity(const std::string& name) const;
    GameEntity* getEntityFromTypeAndName(GameEntityType type, const std::string& name) const;
    Seat* getSeatById(int32_t id) const;
    Player* getPlayerBySeat(const Seat* seat) const;
    Player* getPlayerBySeatId(int32_t seatId) const;
    std::vector<GameEntity*> getVisibleCreatures(const std::vector<Tile*>& tiles, Seat* seat, bool enemies) const;
    std::vector<GameEntity*> getVisibleCreatures(TileListView tiles, Seat* seat, bool enemies) const;
    //! Where a list of tiles lies: within the radius of (mX, mY) on both axes. Given to the
    //! forces queries, it lets them skip a side the force index has nobody for there.
    struct SightArea
    {
        int32_t mX = 0;
        int32_t mY = 0;
        int32_t mRadius = -1;
    };
    std::vector<GameEntity*> getVisibleForce(TileListView tiles, Seat* seat, bool enemies,
        const SightArea* area = nullptr) const;
    //! getVisibleForce's enemies and allies in one walk over the tiles (a null list is skipped).
    void getVisibleForces(TileListView tiles, Seat* seat, std::vector<GameEntity*>* enemies,
        std::vector<GameEntity*>* allies, const SightArea* area = nullptr) const;
    //! Whether getVisibleForce(tiles, seat, true) would list anything (stops at the first).
    bool hasVisibleEnemy(TileListView tiles, Seat* seat, const SightArea* area = nullptr) const;
    //! What a creature's upkeep keeps of getVisibleForces in one walk: how many enemies and allies
    //! the lists would hold, and the allies with hit points left whose first covered tile reach
    //! leads to, in the allies' order (appended to reachableAllies). The reach is made on this map.
    struct ForcesSeen
    {
        uint32_t mEnemies = 0;
        uint32_t mAllies = 0;
    };
    ForcesSeen getReachableAllies(TileListView tiles, Seat* seat, const SightArea* area,
        const Reach& reach, std::vector<GameEntity*>& reachableAllies) const;
    //! One list of reachable allies for the whole map, refilled by the upkeep whose turn it is, so
    //! no creature keeps its own between turns. claimReachableAllies empties it, tags it with owner
    //! and a new ticket (stored in ticket); reachableAlliesOf gives it back only to that claim.
    std::vector<GameEntity*>& claimReachableAllies(const Creature* owner, uint64_t& ticket)
    {
        mReachableAlliesOwner = owner;
        mReachableAlliesTicket = ++mReachableAlliesClaims;
        ticket = mReachableAlliesTicket;
        mReachableAllies.clear();
        return mReachableAllies;
    }
    const std::vector<GameEntity*>* reachableAlliesOf(const Creature* owner, uint64_t ticket) const
    {
        if (ticket == 0 || ticket != mReachableAlliesTicket || owner != mReachableAlliesOwner)
            return nullptr;
        return &mReachableAllies;
    }
    std::vector<GameEntity*> getVisibleCarryableEntities(Creature* carrier, TileListView tiles) const;
    std::vector<Tile*> getBuildableTilesForPlayerInArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
        const Player* player) const;
    //! 0 on a bridge; else the tile set's height for the tile's visual and neighbour mask.
    float getGroundHeight(const Tile* tile) const;
    const TileSetValue& getMeshForDefaultTile() const;
    //! One of the tile set's meshes for the tile's visual and mask, drawn from mGenerator.
    const TileSetValue& getMeshForTile(const Tile* tile);
    //! The CEGUI-formatted objectives of the player's seat; clears its goals-changed flag.
    std::string getGoalsStringForPlayer(Player* player) const;
    void playSpatialSound(const Tile* tile, const std::string& soundName);
    void playRelativeSoundForSeats(const std::vector<Seat*>& seats, const std::string& soundName);
    void playerIsFighting(Player* player, Tile* tile);
    void fireRefreshEntities();

private:
    //! Route search records and open list, kept between searches (GameMapPath.cpp).
    struct PathSearchState;
    std::shared_ptr<PathSearchState> mPathSearch;

public:
    // ==== End of turn, tile rectangles, flood fill, path finding and map queries =============
    //////////////////////////////////////////////////////////////////////////////////////////

protected:
    //! Removes from a list the first equal pointer; false when absent.
    template<typename T>
    static bool removeFirst(std::vector<T*>& list, const T* entity);

    //! Every entity of the list leaves the map (a copy is walked) and is queued for deletion;
    //! destroyMesh picks the scene objects' destruction; then the list is emptied.
    template<typename T>
    void removeAndQueueAll(NamedEntityList<T>& list, bool destroyMesh)
    {
        const std::vector<T*> copy = list.items();
        for (T* entity : copy)
        {
            entity->removeFromGameMap(this);
            entity->queueForDeletion(this, destroyMesh ? EntityNotificationReason::gameMap
                                                       : EntityNotificationReason::draggableTileContainer);
        }
        list.clear();
    }

    //! The GameMap part of clearAll, also run by the destructor.
    void clearAllGameMap();

    //! Per tile, one bit per mapped seat id (see allocateSeatTileFlags); empty when none.
    std::vector<bool> mEverVisitedTiles;
    int32_t mEverVisitedSizeX = 0;
    int32_t mEverVisitedSizeY = 0;
    uint32_t mEverVisitedNbBits = 0;
    //! Bit index -> seat id, in the order ids were first set.
    std::vector<int32_t> mEverVisitedSeatIds;

    const bool mIsServerGameMap;
    bool mClientEditorMode = false;
    std::vector<Seat*> mSeats;
    std::vector<GameEntity*> mActiveObjects;
    std::vector<GameEntity*> mEntitiesToDelete;
    NamedEntityList<MovableGameEntity> mAnimatedObjects;
    std::vector<GameEntity*> mGameEntityClientUpkeep;
    GameMapType mGameMapType;
    Player* mLocalPlayer = nullptr;
    std::string mLocalPlayerNick = "You";
    int64_t mTurnNumber = -1;
    int32_t mUniqueNumberCreature = 0;
    int32_t mUniqueNumberRoom = 0;
    int32_t mUniqueNumberRenderedMovableEntity = 0;
    int32_t mUniqueNumberTrap = 0;
    int32_t mUniqueNumberMapLight = 0;
    int32_t mLastFloodFillColor = 0;
    bool mIsPaused = false;
    float mTimePayDay = 0.0f;
    std::string mLevelFileName;
    std::string mLevelName;
    std::string mLevelDescription;
    std::string mLevelMusicFile;
    std::string mLevelFightMusicFile;
    NamedEntityList<Creature> mCreatures;
    //! (base, override): the base belongs to the configuration on the server (to the map on a
    //! client), the override to the map.
    std::vector<std::pair<const CreatureDefinition*, CreatureDefinition*>> mCreatureDefinitions;
    std::vector<std::pair<const Weapon*, Weapon*>> mWeapons;
    NamedEntityList<Room> mRooms;
    NamedEntityList<Trap> mTraps;
    NamedEntityList<MapLight> mMapLights;
    std::vector<Player*> mPlayers;
    std::vector<Seat*> mWinnerSeats;
    std::vector<Goal*> mGoalsForAllSeats;
    bool mFloodFillEnabled = false;
    bool mIsFOWActivated = true;
    //! The walk behind getVisibleForces: take(entity, allied) for each entity of a side asked
    //! for, in the lists' order; a false answer stops the walk.
    template<typename Take>
    void visitVisibleForces(TileListView tiles, Seat* seat, bool wantEnemies, bool wantAllies,
        const SightArea* area, Take take) const;
    int32_t mNumCallsTo_path = 0;
    //! The last number given to a query that marks the entities it lists (GameEntity::markForQuery).
    mutable uint64_t mLastQueryMark = 0;
    //! The tiles of a forces walk that may hold something (see visitVisibleForces), reused;
    //! busy while a walk reads it.
    mutable std::vector<Tile*> mForcesWalkTiles;
    mutable bool mForcesWalkTilesBusy = false;
    std::vector<GameEntity*> mReachableAllies;
    const Creature* mReachableAlliesOwner = nullptr;
    uint64_t mReachableAlliesTicket = 0;
    uint64_t mReachableAlliesClaims = 0;
    NamedEntityList<RenderedMovableEntity> mRenderedMovableEntities;
    NamedEntityList<Spell> mSpells;
    std::vector<int32_t> mTeamIds;
    const TileSet* mTileSet = nullptr;
    const TileSetHighMap* mTileSetHighMap = nullptr;
    std::string mTileSetName;
    std::mt19937 mGenerator{42};
    std::unique_ptr<AIManager> mAiManager;
};

template<typename T>
bool GameMap::removeFirst(std::vector<T*>& list, const T* entity)
{
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if (*it == entity)
        {
            list.erase(it);
            return true;
        }
    }
    return false;
}

#endif // BD_GAMEMAP_H
