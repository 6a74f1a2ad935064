/*
 * Implements the temple room: a factory that refuses player builds, and a room that consumes the
 * books and gift boxes carried to it. updateLayout keeps mTempleObject pointing at the temple
 * object, either by relinking one found in mBuildingObjects or by creating it on the server. A
 * delivery is accepted by hasCarryEntitySpot, sent to the central tile by askSpotForCarriedEntity
 * and consumed in notifyCarryingStateChanged. restoreSeatsVision needs mTempleObject to be set, so
 * a layout step has to come before it.
 */
#include "rooms/RoomDungeonTemple.h"

#include "entities/Creature.h"
#include "entities/GiftBoxEntity.h"
#include "entities/PersistentObject.h"
#include "entities/SkillEntity.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/RoomManager.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

namespace
{
const std::string TEMPLE_NAME = "DungeonTemple";
const std::string TEMPLE_NAME_READABLE = "Dungeon temple room";

//! Only the editor and level files make temples.
class RoomDungeonTempleFactory : public RoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::dungeonTemple; }
    TileVisual getTileVisual() const override { return TileVisual::dungeonTempleRoom; }
    const std::string& getName() const override { return TEMPLE_NAME; }
    const std::string& getNameReadable() const override { return TEMPLE_NAME_READABLE; }
    int32_t getCostPerTile() const override { return 0; }

    // Leaves the selection untouched, so a player's build check gets neither tiles nor a price
    // from here.
    void checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const override
    {
        (void)gameMap;
        (void)input;
        (void)selection;
    }

    // Refuses without reading the packet. The editor and stream paths of RoomFactory are not
    // overridden, so they still reach createRoom.
    bool buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        (void)gameMap;
        (void)player;
        (void)packet;
        return false;
    }

    bool buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
                          bool free) const override
    {
        (void)gameMap;
        (void)player;
        (void)tiles;
        (void)free;
        return false;
    }

    Room* createRoom(GameMap* gameMap) const override { return new RoomDungeonTemple(gameMap); }
};

RoomFactoryRegistration<RoomDungeonTempleFactory> registration;

// Shared by the spot query and the spot request, so both accept the same two types. Null is no
// offering.
bool isTempleOffering(const GameEntity* entity)
{
    if (entity == nullptr)
        return false;
    const GameEntityType type = entity->getObjectType();
    return type == GameEntityType::skillEntity || type == GameEntityType::giftBoxEntity;
}
}

RoomDungeonTemple::RoomDungeonTemple(GameMap* gameMap) :
    Room(gameMap),
    mTempleObject(nullptr)
{
    setMeshName("DungeonTemple");
}

void RoomDungeonTemple::updateLayout(GameMap* gameMap)
{
    (void)gameMap;
    // Outside the editor an object is kept once it is known. In the editor this block is skipped,
    // so each layout step rebuilds the object on the current central tile.
    if (!getGameMap()->isInEditorMode())
    {
        if (mTempleObject != nullptr)
            return;
        for (const auto& entry : mBuildingObjects)
        {
            if (entry.second == nullptr)
                continue;
            // Only the first non-null entry is tried. If it is not a PersistentObject, the cast
            // gives null, the loop ends and createTempleObject takes over.
            mTempleObject = dynamic_cast<PersistentObject*>(entry.second);
            if (mTempleObject != nullptr)
                return;
            break;
        }
    }
    createTempleObject();
}

void RoomDungeonTemple::createTempleObject()
{
    // A client never creates the object; its pointer stays null until a later layout step finds
    // one in mBuildingObjects.
    if (!isOnServerMap())
        return;

    // Clearing comes before the central tile is looked up, so a room without one ends with no
    // object and a null pointer.
    removeAllBuildingObjects();
    mTempleObject = nullptr;

    Tile* tile = getCentralTile();
    if (tile == nullptr)
        return;

    mTempleObject = new PersistentObject(getGameMap(), *this, "DungeonTempleObject", tile, 0.0f, false, 1.0f,
        std::string(), true);
    addBuildingObject(tile, mTempleObject);
}

bool RoomDungeonTemple::hasCarryEntitySpot(GameEntity* carried)
{
    return isTempleOffering(carried);
}

Tile* RoomDungeonTemple::askSpotForCarriedEntity(GameEntity* carried)
{
    if (isTempleOffering(carried))
        return getCentralTile();

    BD_LOG_ERR("room=" + logText(getName()) + ", entity="
        + (carried != nullptr ? logText(carried->getName()) : std::string("nullptr")));
    return nullptr;
}

void RoomDungeonTemple::notifyCarryingStateChanged(Creature* carrier, GameEntity* carried)
{
    // The carried object may be gone already (then there is nothing to consume).
    if (carrier == nullptr || carried == nullptr)
        return;
    // An entity let go while the carrier stands on another tile is left alone.
    Tile* centralTile = getCentralTile();
    if (centralTile == nullptr || carrier->getPositionTile() != centralTile)
        return;

    switch (carried->getObjectType())
    {
        case GameEntityType::skillEntity:
        {
            SkillEntity* skillEntity = static_cast<SkillEntity*>(carried);
            if (mSeat != nullptr)
                mSeat->addResearchPoints(skillEntity->getSkillPoints());
            break;
        }
        case GameEntityType::giftBoxEntity:
        {
            GiftBoxEntity* giftBox = static_cast<GiftBoxEntity*>(carried);
            giftBox->applyEffect();
            break;
        }
        default:
            BD_LOG_ERR("room=" + logText(getName()) + ", entity=" + logText(carried->getName()));
            // Returning here skips the removal below, so an unexpected entity is not consumed.
            return;
    }

    // Reached only after an offering was used. It leaves its tile and the map before it is queued
    // for deletion.
    carried->removeEntityFromPositionTile();
    carried->removeFromGameMap();
    carried->queueForDeletion();
}

void RoomDungeonTemple::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    // The temple has no spots; its object is handled by the layout step.
    (void)place;
    (void)tile;
}

void RoomDungeonTemple::restoreSeatsVision()
{
    if (mTempleObject == nullptr)
    {
        BD_LOG_ERR("roomDungeonTemple=" + logText(getName()));
        return;
    }

    Tile* tile = mTempleObject->getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("roomDungeonTemple=" + logText(getName()) + ", mTempleObject=" + logText(mTempleObject->getName()));
        return;
    }

    // The seats that see the object are taken from the data of the tile under it, so that tile
    // must be one of this room's.
    auto it = mTileData.find(tile);
    if (it == mTileData.end())
    {
        BD_LOG_ERR("roomDungeonTemple=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile));
        return;
    }

    if (!it->second->mSeatsKnowing.empty())
        mTempleObject->notifySeatsWithVision(it->second->mSeatsKnowing, EntityNotificationReason::gameMap);

    if (numCoveredTiles() == 0)
        mTempleObject->isRemovable();

    Room::restoreSeatsVision();
}

void RoomDungeonTemple::destroyMeshLocal(EntityNotificationReason reason)
{
    Room::destroyMeshLocal(reason);
    // With the pointer cleared, the next updateLayout searches mBuildingObjects again instead of
    // returning early with the old object.
    mTempleObject = nullptr;
}
