/*
 * Lets players and the editor place a door on a single tile between two full tiles, and runs that
 * door afterwards. The factory's check methods show texts and prepare a request; its build methods
 * read the packet in the same order and test the tile again before placing anything. A door keeps
 * two flags: mIsClosed is the wanted state, mIsClosedApplied the one that sight follows.
 * toggleDoor brings both in line at once, while loading sets only the first and leaves the rest to
 * the next doUpkeep.
 */
#include "traps/TrapDoor.h"

#include "creatureaction/CreatureActionType.h"
#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "entities/TrapEntity.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/ClientNotification.h"
#include "traps/TrapManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <ostream>
#include <sstream>

namespace
{
const std::string TRAP_DOOR_NAME = "DoorWooden";
const std::string TRAP_DOOR_NAME_READABLE = "Wooden door";
const std::string TRAP_DOOR_MESH = "WoodenDoor";
const std::string DOOR_REFUSED_TEXT = "Cannot place door on this tile";

// A position without a tile counts as no wall, so at the map's edge a door can only stand between
// two walls that lie along that edge.
bool isWall(GameMap* gameMap, int32_t x, int32_t y)
{
    Tile* tile = gameMap->getTile(x, y);
    return tile != nullptr && tile->isFullTile();
}

//! One door on one tile: the door rule replaces the shared rectangle of tiles.
class TrapDoorFactory : public TrapFactory
{
public:
    TrapType getTrapType() const override { return TrapType::doorWooden; }
    const std::string& getName() const override { return TRAP_DOOR_NAME; }
    const std::string& getNameReadable() const override { return TRAP_DOOR_NAME_READABLE; }
    int32_t getCostPerTile() const override
    {
        return ConfigManager::getSingleton().getTrapConfigInt32("WoodenDoorCostPerTile");
    }
    const std::string& getMeshName() const override { return TRAP_DOOR_MESH; }
    Trap* createTrap(GameMap* gameMap) const override { return new TrapDoor(gameMap); }

    //! Only the pointer tile counts, whatever is dragged; the gold is not tested on release.
    void checkBuildTrap(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        Tile* tile = gameMap->getTile(input.mMouseX, input.mMouseY);
        if (tile == nullptr)
        {
            result.clearSelection();
            return;
        }
        const int32_t price = getCostPerTile();
        // Affects only how the price text is shown. Whether the seat can really pay is settled by
        // the withdrawal in buildTrap.
        const bool tooDear = ActionCheck::localGold(gameMap) < price;
        const Player* player = gameMap->getLocalPlayer();
        // The null test comes first because the seat is taken from the player; without a local
        // player the door is refused.
        const bool allowed = player != nullptr && tile->isBuildableGroundForSeat(player->getSeat())
            && TrapDoor::canDoorBeOnTile(gameMap, tile);
        switch (input.mCommand)
        {
        case InputCommandState::infoOnly:
            result.showText(TrapManager::formatBuildTrap(TrapType::doorWooden, static_cast<uint32_t>(price)), tooDear);
            result.selectPointerTile(input);
            break;
        case InputCommandState::building:
            result.selectPointerTile(input);
            if (allowed)
                result.showText(TrapManager::formatBuildTrap(TrapType::doorWooden, static_cast<uint32_t>(price)),
                    tooDear);
            else
                result.showText(DOOR_REFUSED_TEXT, true);
            break;
        case InputCommandState::validated:
            // Releasing on a refused tile sets no request, so nothing is sent.
            if (allowed)
            {
                ClientNotification* request = TrapManager::createTrapClientNotification(TrapType::doorWooden);
                // The tile is all that is written: buildTrap takes the seat from the player it is
                // given, not from the packet.
                gameMap->tileToPacket(request->mPacket, tile);
                result.setRequest(request);
            }
            break;
        }
    }

    void checkBuildTrapEditor(GameMap* gameMap, const ActionCheckInput& input,
        ActionCheckResult& result) const override
    {
        // The seat is tested before the tile; with an unknown id the result is left untouched.
        if (gameMap->getSeatById(input.mEditorSeatId) == nullptr)
        {
            BD_LOG_ERR("seatId=" + Helper::toString(input.mEditorSeatId));
            return;
        }
        Tile* tile = gameMap->getTile(input.mMouseX, input.mMouseY);
        if (tile == nullptr)
        {
            result.clearSelection();
            return;
        }
        const bool doorRule = TrapDoor::canDoorBeOnTile(gameMap, tile);
        switch (input.mCommand)
        {
        case InputCommandState::infoOnly:
            result.showText(getNameReadable(), false);
            result.selectPointerTile(input);
            break;
        case InputCommandState::building:
            result.selectPointerTile(input);
            if (tile->getIsRoom() || tile->getIsTrap() || !doorRule)
                result.showText(DOOR_REFUSED_TEXT, true);
            else
                result.showText(getNameReadable(), false);
            break;
        case InputCommandState::validated:
            if (doorRule)
            {
                ClientNotification* request = TrapManager::createTrapClientNotificationEditor(TrapType::doorWooden);
                // The seat id goes before the tile list, whose count precedes its one tile;
                // buildTrapEditor reads them in this order.
                request->mPacket << input.mEditorSeatId;
                ActionCheck::appendTiles(*request, *gameMap, std::vector<Tile*>(1, tile));
                result.setRequest(request);
            }
            break;
        }
    }

    bool buildTrap(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        Tile* tile = gameMap->tileFromPacket(packet);
        if (tile == nullptr)
            return false;
        Seat* seat = player->getSeat();
        // The same tests as in the check before the request, repeated because the map may have
        // changed since, for instance when a wall beside the tile was dug away.
        if (!tile->isBuildableGroundForSeat(seat) || !TrapDoor::canDoorBeOnTile(gameMap, tile))
            return false;
        // Withdrawn only after the tile has passed, so a refused door costs nothing, and before
        // the door is created, so a failed payment leaves no object behind.
        if (!gameMap->withdrawFromTreasuries(getCostPerTile(), seat))
            return false;
        return placeTrapOnTiles(*this, gameMap, new TrapDoor(gameMap), seat, std::vector<Tile*>(1, tile));
    }

    bool buildTrapEditor(GameMap* gameMap, BDPacket& packet) const override
    {
        int32_t seatId = 0;
        if (!(packet >> seatId))
            BD_LOG_ERR("packet >> seatId");
        Seat* seat = gameMap->getSeatById(seatId);
        if (seat == nullptr)
        {
            BD_LOG_ERR("seatId=" + Helper::toString(seatId));
            return false;
        }
        // The count is always one here.
        uint32_t nbTiles = 0;
        if (!(packet >> nbTiles))
            BD_LOG_ERR("packet >> nbTiles");
        Tile* tile = gameMap->tileFromPacket(packet);
        if (tile == nullptr)
            return false;
        if (tile->getCoveringBuilding() != nullptr)
        {
            BD_LOG_ERR("tile=" + Tile::displayAsString(tile) + ", seatId=" + Helper::toString(seatId));
            return false;
        }
        if (!TrapDoor::canDoorBeOnTile(gameMap, tile))
            return false;
        // Changes the tile itself, so it comes after every test that can refuse the door.
        convertTileForEditorBuild(tile, seat);
        return placeTrapOnTiles(*this, gameMap, new TrapDoor(gameMap), seat, std::vector<Tile*>(1, tile));
    }

    bool buildTrapOnTiles(GameMap* gameMap, Seat* seat, const std::vector<Tile*>& tiles,
        bool noGoldCheck) const override
    {
        if (tiles.size() != 1 || tiles[0] == nullptr || seat == nullptr)
            return false;
        // With noGoldCheck set the condition stops before the withdrawal, so the door is placed
        // without any gold being taken.
        if (!noGoldCheck && !gameMap->withdrawFromTreasuries(getCostPerTile(), seat))
            return false;
        return placeTrapOnTiles(*this, gameMap, new TrapDoor(gameMap), seat, tiles);
    }
};

const TrapFactoryRegistration<TrapDoorFactory> registration;
}

// Both flags start as open, matching the "Open" state given to a new door entity, so a fresh door
// has no pending change.
TrapDoor::TrapDoor(GameMap* gameMap) : Trap(gameMap), mIsClosed(false), mIsClosedApplied(false)
{
    mReloadTurns = 0;
    mMinDamage = 0.0;
    mMaxDamage = 0.0;
    // An armed door never runs out.
    mNbShootsBeforeDeactivation = -1;
    setMeshName(std::string());
}

// The two full tiles must face each other. For a door at (5,5), walls at (4,5) and (6,5) will do,
// as will (5,4) and (5,6), but a corner such as (4,5) and (5,4) will not.
bool TrapDoor::canDoorBeOnTile(GameMap* gameMap, Tile* tile)
{
    if (tile == nullptr)
        return false;
    int32_t x = tile->getX();
    int32_t y = tile->getY();
    return (isWall(gameMap, x - 1, y) && isWall(gameMap, x + 1, y))
        || (isWall(gameMap, x, y - 1) && isWall(gameMap, x, y + 1));
}

TrapEntity* TrapDoor::makeTrapEntity(Tile* tile)
{
    // Turned by the pair of walls that holds the door: 0 degrees for walls at x - 1 and x + 1,
    // otherwise 90. When all four sides are full, the first pair wins.
    float rotation = (isWall(mGameMap, tile->getX() - 1, tile->getY()) && isWall(mGameMap, tile->getX() + 1, tile->getY()))
        ? 0.0f
        : 90.0f;
    // Created open even when mIsClosed is already set; for a door loaded as closed, doUpkeep
    // starts the closing animation later.
    return new DoorEntity(mGameMap, *this, TRAP_DOOR_MESH, tile, rotation, false, isActivated(tile) ? 1.0f : 0.5f,
        "Open", false);
}

void TrapDoor::setDoorState(DoorEntity* doorEntity, Tile* tile, bool isClosed)
{
    doorEntity->setAnimationState(isClosed ? "Close" : "Open", false, Ogre::Vector3::ZERO, false);
    // Only an armed door affects movement, as getCreatureSpeed shows, so an unarmed one changes
    // its animation and leaves the flood fill alone.
    if (isActivated(tile))
        mGameMap->refreshFloodFill(tile, mSeat, isClosed);
}

void TrapDoor::toggleDoor(DoorEntity* doorEntity, Tile* tile)
{
    // Flipped first, because applyClosed acts only when the wanted state differs from the applied
    // one.
    mIsClosed = !mIsClosed;
    setDoorState(doorEntity, tile, mIsClosed);
    applyClosed();
}

void TrapDoor::applyClosed()
{
    if (mIsClosedApplied == mIsClosed)
        return;
    // Set before the tiles are notified, since permitsVision answers from this flag and would
    // otherwise still report the old state.
    mIsClosedApplied = mIsClosed;
    // Whether the door's tiles let sight through follows the applied state.
    for (Tile* tile : mCoveredTiles)
        tile->notifySightChanged();
}

void TrapDoor::doUpkeep()
{
    // A copy, so the loop does not depend on mCoveredTiles staying unchanged while it runs.
    const std::vector<Tile*> tiles = mCoveredTiles;
    for (Tile* tile : tiles)
    {
        TrapTileData* data = getTrapTileData(tile);
        if (!canDoorBeOnTile(mGameMap, tile))
        {
            // A wall beside the door was dug away: the door breaks.
            if (data == nullptr)
            {
                BD_LOG_ERR("trap=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
                return;
            }
            // Zero hit points also lead into the branch below, which reopens the way in this same
            // pass.
            data->mHP = 0.0;
        }
        if (data == nullptr)
            continue;

        if (data->mHP <= 0.0)
        {
            // Passing false refreshes the flood fill as for an open door, whatever mIsClosed says,
            // and the broken door gets no further animation.
            mGameMap->refreshFloodFill(tile, mSeat, false);
            continue;
        }
        // The flags normally agree, because toggleDoor applies its change at once. They differ
        // after loading a closed door, and the code below then catches up.
        if (mIsClosed == mIsClosedApplied)
            continue;

        BuildingObject* obj = getBuildingObjectFromTile(tile);
        if (obj == nullptr)
        {
            BD_LOG_ERR("nullptr entity trap=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
            continue;
        }
        // Both tests are needed before the static casts, which check nothing at run time: first
        // that the object is a trap entity, then that it is a door. The order matters, as the
        // second test already uses the first cast.
        if (obj->getObjectType() != GameEntityType::trapEntity
            || static_cast<TrapEntity*>(obj)->getTrapEntityType() != TrapEntityType::doorEntity)
        {
            BD_LOG_ERR("wrong entity type trap=" + logText(mName) + ", tile=" + Tile::displayAsString(tile)
                + ", entity="
                       + logText(obj->getName()));
            continue;
        }
        setDoorState(static_cast<DoorEntity*>(obj), tile, mIsClosed);
    }
    // Kept after the loop: making the flags equal earlier would have every remaining tile skipped
    // as having no pending change.
    applyClosed();

    Trap::doUpkeep();
}

void TrapDoor::exportToStream(std::ostream& os) const
{
    Trap::exportToStream(os);
    // One extra line after the base class data, 1 for closed and 0 for open; importFromStream
    // expects it in the same place.
    os << (mIsClosed ? 1u : 0u) << "\n";
}

bool TrapDoor::importFromStream(std::istream& is)
{
    if (!Trap::importFromStream(is))
        return false;
    // The closed flag stands on a line of its own.
    std::string line;
    // Reads up to the next line end, so the base import must leave the stream at the start of the
    // flag's line.
    if (!std::getline(is, line))
        return false;
    // Files with Windows line endings leave a carriage return at the end of the line.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::istringstream flag(line);
    uint32_t isClosed = 0;
    // An empty line, a word or a number such as 2 makes the import fail, with mIsClosed unchanged.
    if (!(flag >> isClosed) || isClosed > 1)
        return false;
    // mIsClosedApplied stays behind on purpose of the upkeep: the difference between the flags is
    // what makes doUpkeep animate the door and refresh flood fill and sight.
    mIsClosed = (isClosed != 0);
    return true;
}

double TrapDoor::getCreatureSpeed(const Creature* creature, Tile* tile) const
{
    // An open or unarmed door slows nobody. A closed, armed one gives speed 0 to creatures allied
    // with its seat, and to others while they fight or flee; an enemy doing neither keeps the
    // tile's default speed.
    if (mIsClosed && isActivated(tile))
    {
        if (mSeat != nullptr && mSeat->isAlliedSeat(creature->getSeat()))
            return 0.0;
        if (creature->isActionInList(CreatureActionType::fight) || creature->isActionInList(CreatureActionType::flee))
            return 0.0;
    }
    return tile->getCreatureSpeedDefault(creature);
}

bool TrapDoor::permitsVision(Tile* tile)
{
    if (!isActivated(tile))
        return true;
    // Uses the applied flag, not the wanted one, so the answer changes only when applyClosed also
    // notifies the tiles. A door loaded as closed therefore lets sight through until its first
    // upkeep.
    return !mIsClosedApplied;
}
