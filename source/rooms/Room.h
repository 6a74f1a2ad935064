#ifndef BD_ROOM_H
#define BD_ROOM_H

#include "entities/Building.h"
#include "rooms/RoomType.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class BuildingObject;
class Creature;
class GameMap;
class Seat;
class Tile;

//! Where an active spot of a room lies.
enum class ActiveSpotPlace : int32_t
{
    central = 0,
    wallPlusY = 1,
    wallMinusY = 2,
    wallMinusX = 3,
    wallPlusX = 4
};

//! A building of one of the room kinds, owned by one seat. Rooms exist only in the
//! server's game map; clients know room tiles through the tiles' per-seat data.
//!
//! Creatures use a room through their use-room action: the action calls
//! addCreatureUsingRoom when it starts, useRoom each turn the creature stands in the
//! room (unless its needs or mood send it away, see yieldsToNeeds/yieldsToBadMood), and
//! removeCreatureUsingRoom when it ends. A room never takes a user off its list itself:
//! it clears the creature's action stack and the end of the action does the rest.
class Room : public Building
{
public:
    //! Hit points of a new, repaired or freshly read room tile.
    static constexpr double DEFAULT_TILE_HP = 10.0;

    //! An empty room of no seat; complete after setupRoom (builds) or importFromStream.
    explicit Room(GameMap* gameMap);
    ~Room() override;

    // ---- GameEntity / Building operations a room overrides ----

    GameEntityType getObjectType() const override { return GameEntityType::room; }
    //! Registers the room in the map's rooms and active objects.
    void addToGameMap(GameMap* gameMap = nullptr) override;
    //! Listeners told, map lists left, seats forget its tiles, objects removed.
    void removeFromGameMap(GameMap* gameMap = nullptr) override;
    //! After a level load: the seats that knew the room's tiles learn them again.
    void restoreSeatsVision() override;
    //! The kind's number and a tab.
    void exportHeadersToStream(std::ostream& os) const override;
    //! Recomputes the active spots and their objects from the covered tiles.
    void updateLayout(GameMap* gameMap = nullptr) override;
    //! A keeper dropped the creature on the room: it looks for a job (forced).
    void creatureDropped(Creature* creature) override;
    //! Tab, hit points, tab, count and ids of the non-allied seats knowing the tile
    //! (nothing in the editor).
    void exportTileDataToStream(std::ostream& os, Tile* tile, TileData* tileData) const override;
    bool importTileDataFromStream(std::istream& is, Tile* tile, TileData* tileData) override;

    // ---- operations every room kind may override, in order ----

    virtual bool isBridge() const { return false; }
    //! Merges another room of the same kind and seat into this one.
    virtual void absorbRoom(Room* room);
    //! Sends a creature back to free work: idle, stack cleared, forced job search.
    virtual void releaseCreature(Creature* creature);
    virtual RoomType getType() const = 0;
    //! Appends the creature when canAcceptCreature says so.
    virtual bool addCreatureUsingRoom(Creature* creature);
    //! Removes the first occurrence; nothing when absent.
    virtual void removeCreatureUsingRoom(Creature* creature);
    //! Null past the end.
    virtual Creature* getCreatureUsingRoom(uint32_t index);
    virtual bool canAcceptCreature(Creature* creature) { (void)creature; return false; }
    //! One turn of a creature standing in the room; the result asks for another action pass.
    virtual bool useRoom(Creature* creature, bool forced) { (void)creature; (void)forced; return false; }
    //! Whether a user leaves for its needs (pay, sleep, food).
    virtual bool yieldsToNeeds(Creature* creature, bool forced) { (void)creature; (void)forced; return true; }
    //! Whether a user leaves because of a bad mood.
    virtual bool yieldsToBadMood(Creature* creature, bool forced) { (void)creature; (void)forced; return true; }
    //! Name, seat and tiles of a room being built; every tile gets full hit points and the
    //! room as covering building.
    virtual void setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles);
    //! Destroyed tiles still buildable for the seat times the kind's price per tile.
    virtual int32_t getRepairCost() const;
    //! Brings back the destroyed tiles still buildable for the seat (no gold taken).
    virtual bool repairRoom();
    virtual int32_t getTotalGoldStorage() const { return 0; }
    virtual int32_t getTotalGold() const { return 0; }
    //! Stores up to gold (the tile first where that matters); answers what was stored.
    virtual int32_t depositGold(int32_t gold, Tile* tile) { (void)gold; (void)tile; return 0; }
    //! Takes up to gold out; answers what was taken.
    virtual int32_t withdrawGold(int32_t gold) { (void)gold; return 0; }
    //! Whether the room still holds the creature captive.
    virtual bool holdsCaptive(Creature* creature) { (void)creature; return false; }
    //! The object the kind puts on a new spot, or null.
    virtual BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) { (void)place; (void)tile; return nullptr; }
    //! Takes the object of a vanished spot away.
    virtual void removeSpotObject(ActiveSpotPlace place, Tile* tile);

    // ---- shared steps ----

    //! Absorbs every room of the same seat and kind touching the room's tiles.
    void absorbNeighbourRooms();
    //! Never for the temple and the portal; else when a destroyed tile is buildable again.
    bool canBeRepaired() const;
    //! Creates the objects of the spots that appeared, then removes those of the spots
    //! that vanished.
    void updateSpotObjects(ActiveSpotPlace place, const std::vector<Tile*>& oldSpots,
                           const std::vector<Tile*>& newSpots, GameMap* gameMap);

    //! By x, then y.
    static bool compareTilesByPosition(const Tile* a, const Tile* b);
    //! The level-file order: seat id, then kind, then name.
    static bool compareRooms(const Room* a, const Room* b);
    //! The comment header of the rooms section.
    static std::string getRoomStreamFormat();
    //! Plays "Rooms/" + family at the tile for the human seats that see it.
    static void playSpatialSound(Tile* tile, const std::string& family);

    // ---- accessors ----

    const std::vector<Creature*>& getCreaturesUsingRoom() const { return mCreaturesUsingRoom; }
    uint32_t numCreaturesUsingRoom() const { return static_cast<uint32_t>(mCreaturesUsingRoom.size()); }
    int32_t getNumActiveSpots() const { return mNumActiveSpots; }
    //! The spot list of a place (an empty list for a value outside the places).
    const std::vector<Tile*>& getActiveSpots(ActiveSpotPlace place) const;
    const std::vector<Tile*>& getActiveSpotsCentral() const { return mActiveSpotsCentral; }

protected:
    //! The spot list of a place; null outside the places.
    std::vector<Tile*>* activeSpotList(ActiveSpotPlace place);
    //! Pushes a job search on the creature's stack (forced as given).
    static void pushSearchJobAction(Creature* creature, bool forced);
    //! Pushes a use-room action for this room on the creature's stack.
    void pushUseRoomAction(Creature* creature, bool forced);
    //! Asks the kind for the spot's object and puts it on the tile.
    void createSpotObjectOnTile(ActiveSpotPlace place, Tile* tile, GameMap* gameMap);

    std::vector<Creature*> mCreaturesUsingRoom;
    std::vector<Tile*> mActiveSpotsCentral;
    std::vector<Tile*> mActiveSpotsMinusX;
    std::vector<Tile*> mActiveSpotsPlusX;
    std::vector<Tile*> mActiveSpotsPlusY;
    std::vector<Tile*> mActiveSpotsMinusY;
    int32_t mNumActiveSpots;
};

#endif // BD_ROOM_H
