#ifndef BD_TRAPMANAGER_H
#define BD_TRAPMANAGER_H

#include "game/ActionCheck.h"
#include "traps/TrapType.h"
#include "utils/FactoryRegistration.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class BDPacket;
class ClientNotification;
class GameMap;
class Player;
class Seat;
class Tile;
class Trap;

//! One per trap kind, registered in TrapManager's table while static objects are built.
//! Holds no data. The shared build steps live here; the wooden door overrides them.
class TrapFactory
{
public:
    virtual ~TrapFactory() = default;

    virtual TrapType getTrapType() const = 0;
    //! Base of the traps' unique names ("Cannon", ...).
    virtual const std::string& getName() const = 0;
    //! Name shown to players ("Cannon trap", ...).
    virtual const std::string& getNameReadable() const = 0;
    //! Gold per tile, read from the trap definitions each time.
    virtual int32_t getCostPerTile() const = 0;
    virtual const std::string& getMeshName() const = 0;
    //! Client, game mode: selection, price text and, on release, the build request.
    virtual void checkBuildTrap(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const;
    //! Client, editor: selection, text and, on release, the build request.
    virtual void checkBuildTrapEditor(GameMap* gameMap, const ActionCheckInput& input,
        ActionCheckResult& result) const;
    //! Server: a player's build request (the tiles of the message), paid from the treasuries.
    virtual bool buildTrap(GameMap* gameMap, Player* player, BDPacket& packet) const;
    //! Server, editor: seat id, tile count and tiles; no gold, tiles armed at once.
    virtual bool buildTrapEditor(GameMap* gameMap, BDPacket& packet) const;
    //! A new trap of the kind read from a level entry; still answered when the read failed
    //! (after a CRITICAL line): the caller decides.
    virtual Trap* getTrapFromStream(GameMap* gameMap, std::istream& is) const;
    //! Places a new trap on the tiles, paid unless noGoldCheck.
    virtual bool buildTrapOnTiles(GameMap* gameMap, Seat* seat, const std::vector<Tile*>& tiles,
        bool noGoldCheck) const;
    //! The seat form with the player's seat.
    bool buildTrapOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
        bool noGoldCheck) const;

    //! A new, empty trap of the kind (not set up, not on the map).
    virtual Trap* createTrap(GameMap* gameMap) const = 0;

    // ---- shared steps ----

    //! The game-mode check of the kinds built over a rectangle (see ActionCheck::checkBuildOnTiles).
    static void checkBuildTrapCommon(const TrapFactory& factory, GameMap* gameMap, TrapType type,
        const ActionCheckInput& input, ActionCheckResult& result);
    //! The editor check of the kinds built over a rectangle.
    static void checkBuildTrapEditorCommon(const TrapFactory& factory, GameMap* gameMap, TrapType type,
        const ActionCheckInput& input, ActionCheckResult& result);

    //! Reads the tile count and the tiles of a build request: buildable tiles for the
    //! player's seat, in order, each once. False (nothing to build) at a tile off the map.
    static bool readTilesFromPacket(std::vector<Tile*>& tiles, GameMap* gameMap, Player* player,
        BDPacket& packet);
    //! Names, sets up and registers the trap on the tiles, tells the human seats that see
    //! them, and creates its entities. Takes the trap: without tiles it is deleted (false).
    static bool placeTrapOnTiles(const TrapFactory& factory, GameMap* gameMap, Trap* trap, Seat* seat,
        const std::vector<Tile*>& tiles);
    //! The editor's build of a new trap from seat id, tile count and tiles. Takes the trap.
    static bool buildTrapFromEditorPacket(const TrapFactory& factory, GameMap* gameMap, Trap* trap,
        BDPacket& packet);
    //! Editor: the tile becomes claimed ground of the seat (dirt unless gold or dirt).
    static void convertTileForEditorBuild(Tile* tile, Seat* seat);
    //! Tells every human seat at once of the tiles it sees (refreshTiles).
    static void sendTilesToSeats(GameMap* gameMap, const std::vector<Tile*>& tiles);
};

//! The static front of the trap family: the kind table indexed by TrapType and the
//! operations the rest of the program calls by type. A type at or beyond the table logs
//! "type=" + type + ", factories.size=" + size and gives an empty result; index 0 holds no
//! kind and answers the same way.
class TrapManager
{
public:
    // ---- client checks (game and editor modes) ----

    static void checkBuildTrap(GameMap* gameMap, TrapType type, const ActionCheckInput& input,
        ActionCheckResult& result);
    static void checkBuildTrapEditor(GameMap* gameMap, TrapType type, const ActionCheckInput& input,
        ActionCheckResult& result);
    //! The local seat's trap tiles: their refund, and on release askSellTrapTiles.
    static void checkSellTrapTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result);
    //! Any seat's trap tiles: "Remove tiles", and on release editorAskDestroyTrapTiles.
    static void checkSellTrapTilesEditor(GameMap* gameMap, const ActionCheckInput& input,
        ActionCheckResult& result);

    // ---- server requests ----

    static bool buildTrap(GameMap* gameMap, TrapType type, Player* player, BDPacket& packet);
    static bool buildTrapEditor(GameMap* gameMap, TrapType type, BDPacket& packet);
    static bool buildTrapOnTiles(GameMap* gameMap, TrapType type, Seat* seat, const std::vector<Tile*>& tiles,
        bool noGoldCheck);
    //! Reads the TrapType (unsigned) and the kind's entry; null when the type does not read
    //! or names no kind.
    static Trap* getTrapFromStream(GameMap* gameMap, std::istream& is);
    static int32_t costPerTile(TrapType type);
    static std::string getMeshFromTrapType(TrapType type);
    static std::string getTrapNameFromTrapType(TrapType type);
    static std::string getTrapReadableName(TrapType type);
    //! Workshop points to craft one trap of the type; 0 for none and unknown types.
    static int32_t getNeededWorkshopPointsPerTrap(TrapType type);

    //! askBuildTrap / editorAskBuildTrap holding the type (caller owns it).
    static ClientNotification* createTrapClientNotification(TrapType type);
    static ClientNotification* createTrapClientNotificationEditor(TrapType type);
    //! "Build " + readable name + " [" + price + " gold]".
    static std::string formatBuildTrap(TrapType type, uint32_t price);

    //! Server: sells the seat's trap tiles listed in the message and refunds half their price.
    static void sellTrapTiles(GameMap* gameMap, Seat* seat, BDPacket& packet);
    //! Server, editor: removes the listed trap tiles of any owner, without refund.
    static void sellTrapTilesEditor(GameMap* gameMap, BDPacket& packet);

    static void registerFactory(const TrapFactory* factory);
    static void unregisterFactory(const TrapFactory* factory);
    //! The registered factory of the type, or null after the "type=" log line.
    static const TrapFactory* getFactory(TrapType type);
};

//! Owns one kind's factory from static construction to exit (see FactoryRegistration).
template<typename Factory>
using TrapFactoryRegistration = FactoryRegistration<TrapManager, Factory>;

#endif // BD_TRAPMANAGER_H
