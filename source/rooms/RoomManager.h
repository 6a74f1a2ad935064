#ifndef BD_ROOMMANAGER_H
#define BD_ROOMMANAGER_H

#include "entities/TileVisual.h"
#include "game/ActionCheck.h"
#include "rooms/RoomType.h"
#include "utils/FactoryRegistration.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class BDPacket;
class ClientNotification;
class GameMap;
class Player;
class Room;
class Seat;
class Tile;

class RoomFactory;

//! The table of room factories indexed by RoomType, and every kind-dependent room request
//! (build, sell, check, names, prices, level reading). Static operations only.
class RoomManager
{
public:
    RoomManager() = delete;

    //! Stores the factory at the index of its kind (replacing any earlier one).
    static void registerFactory(const RoomFactory* factory);
    //! Removes the factory from the table.
    static void unregisterFactory(const RoomFactory* factory);
    //! The factory of a kind, or null (with a CRITICAL line) outside the table or for an
    //! empty entry.
    static const RoomFactory* getFactory(RoomType type);

    // ---- client checks (game and editor modes) ----

    static void checkBuildRoom(GameMap* gameMap, RoomType type, const ActionCheckInput& input,
                               ActionCheckResult& selection);
    static void checkBuildRoomEditor(GameMap* gameMap, RoomType type, const ActionCheckInput& input,
                                     ActionCheckResult& selection);
    static void checkSellRoomTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection);
    static void checkSellRoomTilesEditor(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection);

    // ---- server requests ----

    //! askBuildRoom after its kind: tile count and tiles; charged.
    static bool buildRoom(GameMap* gameMap, RoomType type, Player* player, BDPacket& packet);
    //! editorAskBuildRoom after its kind: seat id, tile count and tiles; free.
    static bool buildRoomEditor(GameMap* gameMap, RoomType type, BDPacket& packet);
    //! Builds on the tiles for the player's seat; unless free, takes the price first.
    static bool buildRoomOnTiles(GameMap* gameMap, RoomType type, Player* player,
                                 const std::vector<Tile*>& tiles, bool free);
    //! askSellRoomTiles: tile count and tiles; half the price per tile back.
    static void sellRoomTiles(GameMap* gameMap, Player* player, BDPacket& packet);
    //! editorAskDestroyRoomTiles: tile count and tiles, any seat, no gold.
    static void sellRoomTilesEditor(GameMap* gameMap, BDPacket& packet);

    //! Reads the kind, then lets its factory read the room; null on failure.
    static Room* getRoomFromStream(GameMap* gameMap, std::istream& is);

    // ---- names, prices, texts, requests ----

    static const std::string& getRoomNameFromRoomType(RoomType type);
    static const std::string& getRoomReadableName(RoomType type);
    static int32_t costPerTile(RoomType type);
    //! nullRoomType (and a CRITICAL line) when no factory bears the name.
    static RoomType getRoomTypeFromRoomName(const std::string& name);

    //! "Build " + readable name + " [" + price + " gold]".
    static std::string formatBuildRoom(RoomType type, uint32_t price);
    //! "retrieve " + gold + " gold".
    static std::string formatSellRoom(int32_t gold);
    //! askBuildRoom with the kind written; the caller owns it.
    static ClientNotification* createRoomClientNotification(RoomType type);
    //! editorAskBuildRoom with the kind written; the caller owns it.
    static ClientNotification* createRoomClientNotificationEditor(RoomType type);

    //! Server: each human seat gets at once a refreshTiles of the listed tiles it sees, its
    //! knowledge of them updated and marked as sent.
    static void sendRefreshTilesNow(GameMap* gameMap, const std::vector<Tile*>& tiles);

    //! The text of an empty name (the default answer of the name look-ups).
    static const std::string& emptyName();
};

//! The factory of one room kind: its number, names, floor visual and price, and the
//! creation of its rooms from client requests, the computer keeper, the editor and level
//! files. One program-wide instance per kind registers itself while static objects are
//! built (see RoomFactoryRegistration).
//!
//! The defaults implement the common behaviour of a kind that players may build; the
//! editor-only kinds override checkBuildRoom (nothing), buildRoom and buildRoomOnTiles
//! (false) and getCostPerTile (0).
class RoomFactory
{
public:
    virtual ~RoomFactory() = default;

    virtual RoomType getRoomType() const = 0;
    virtual TileVisual getTileVisual() const = 0;
    virtual const std::string& getName() const = 0;
    virtual const std::string& getNameReadable() const = 0;
    virtual int32_t getCostPerTile() const = 0;
    //! Client, game mode: selection, price text, build request.
    virtual void checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const;
    //! Server: reads the player's tiles, charges and builds.
    virtual bool buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const;
    //! Client, editor: selection, text, build request.
    virtual void checkBuildRoomEditor(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const;
    //! Server, editor: reads seat and tiles and builds for free.
    virtual bool buildRoomEditor(GameMap* gameMap, BDPacket& packet) const;
    //! Reads one room of a level file (the kind number already read).
    virtual Room* getRoomFromStream(GameMap* gameMap, std::istream& is) const;
    //! Builds on given tiles for a player (computer keeper); charged unless free.
    virtual bool buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
                                  bool free) const;
    //! A new, empty room of the kind for the map (owned by the caller).
    virtual Room* createRoom(GameMap* gameMap) const = 0;

    // ---- shared steps of the kinds ----

    static void checkBuildRoomCommon(const RoomFactory& factory, GameMap* gameMap, RoomType type,
                                     const ActionCheckInput& input, ActionCheckResult& selection);
    static void checkBuildRoomEditorCommon(GameMap* gameMap, RoomType type, const ActionCheckInput& input,
                                           ActionCheckResult& selection);
    //! The requested tiles the player's seat may build on; false on a tile outside the map
    //! or a failed count read.
    static bool readTilesFromPacket(std::vector<Tile*>& tiles, GameMap* gameMap, Player* player,
                                    BDPacket& packet);
    //! Sets the room up on the tiles, adds it to the map, tells the human seats, absorbs
    //! the neighbours and lays it out. False without tiles (the room is then not placed and
    //! still belongs to the caller).
    static bool placeRoomOnTiles(const RoomFactory& factory, GameMap* gameMap, Room* room, Seat* seat,
                                 const std::vector<Tile*>& tiles);
    //! The editor build: seat id, tile count and tiles, then placeRoomOnTiles. The room is
    //! taken: deleted when it is not placed.
    static bool buildRoomFromEditorPacket(const RoomFactory& factory, GameMap* gameMap, Room* room,
                                          BDPacket& packet);
    //! Creates a room of the factory's kind and places it; deletes it when it is not placed.
    static bool createAndPlaceRoom(const RoomFactory& factory, GameMap* gameMap, Seat* seat,
                                   const std::vector<Tile*>& tiles);
    //! The price per tile times the tile count from the seat's treasuries (nothing to take
    //! for 0 tiles or a price of 0).
    static bool chargeTiles(const RoomFactory& factory, GameMap* gameMap, Seat* seat, std::size_t nbTiles);
};

//! Registers one factory of type FactoryT while static objects are built and unregisters
//! and deletes it at exit. A kind's source file holds one static instance:
//!   static RoomFactoryRegistration<RoomDormitoryFactory> registration;
template<typename FactoryT>
using RoomFactoryRegistration = FactoryRegistration<RoomManager, FactoryT>;

#endif // BD_ROOMMANAGER_H
