/*
 * Keeps an amount of gold as a pile on a tile, with a mesh chosen by size class. Merging and
 * taking gold only change the amount and raise a flag; the next upkeep acts on it. That upkeep
 * first offers the gold to the covering room, then removes an emptied pile or replaces one whose
 * size class changed. Carrying takes the pile off its tile and later puts it back, and the pickup
 * and carry checks refuse a pile that is off its tile. Level streams and packets both hold the
 * base class's data first and the amount last.
 */
#include "entities/TreasuryObject.h"

#include "entities/Tile.h"
#include "rooms/Room.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <ostream>

// The amount should be positive: zero or less yields an empty mesh name and a logged error.
TreasuryObject::TreasuryObject(GameMap* gameMap, int32_t goldValue) :
    RenderedMovableEntity(gameMap, "Treasury_", getMeshNameForGold(goldValue), 0.0f, false, 1.0f),
    mGoldValue(goldValue),
    mHasGoldValueChanged(false)
{
}

TreasuryObject::TreasuryObject(GameMap* gameMap) :
    RenderedMovableEntity(gameMap),
    mGoldValue(0),
    mHasGoldValueChanged(false)
{
}

GameEntityType TreasuryObject::getObjectType() const
{
    return GameEntityType::treasuryObject;
}

std::string TreasuryObject::getMeshNameForGold(int32_t gold)
{
    if (gold <= 0)
    {
        BD_LOG_ERR("Asking mesh for empty TreasuryObject");
        return std::string();
    }
    // Upper bounds are inclusive: 250 is still Lv1, 251 is Lv2, 750 is Lv3 and 751 is Lv4.
    if (gold <= 250)
        return "GoldstackLv1";
    if (gold <= 500)
        return "GoldstackLv2";
    if (gold <= 750)
        return "GoldstackLv3";
    return "GoldstackLv4";
}

// The pile is finished after this call; doUpkeep either returns at once or goes on with local
// copies only.
void TreasuryObject::removeAndQueue()
{
    removeFromGameMap();
    queueForDeletion();
}

void TreasuryObject::doUpkeep()
{
    // Must come before the tile check: mergeGold leaves the absorbed pile both empty and off its
    // tile, so with the order reversed it would return early at each upkeep and stay on the map.
    if (mGoldValue < 1)
    {
        removeAndQueue();
        return;
    }

    if (!getIsOnPositionTile())
        return;

    Tile* tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(getName()));
        return;
    }

    if (Room* room = tile->getCoveringRoom())
    {
        // The room may accept only a part. If it takes 200 of 600, 400 remain and the mesh check
        // below moves the pile from Lv3 to Lv2.
        const int32_t deposited = room->depositGold(mGoldValue, tile);
        if (deposited > 0)
        {
            mGoldValue -= deposited;
            if (mGoldValue <= 0)
            {
                removeAndQueue();
                return;
            }
            mHasGoldValueChanged = true;
        }
    }

    // Nothing was merged, taken or deposited since the last check, so the size class is unchanged.
    if (!mHasGoldValueChanged)
        return;

    mHasGoldValueChanged = false;
    if (mGoldValue == 0)
    {
        removeAndQueue();
        return;
    }

    std::string newMesh = getMeshNameForGold(mGoldValue);
    // A change inside one class keeps the object: going from 400 to 300 is Lv2 both times.
    if (newMesh == getMeshName())
        return;

    // A new size class: a new pile with the same amount takes this one's place.
    GameMap* gameMap = getGameMap();
    // Map, amount and tile are held in locals, since this pile is removed before its replacement
    // is created and placed.
    int32_t gold = mGoldValue;
    removeAndQueue();
    TreasuryObject* replacement = new TreasuryObject(gameMap, gold);
    replacement->addToGameMap();
    replacement->createMesh(EntityNotificationReason::gameMap);
    replacement->setPosition(Ogre::Vector3(static_cast<float>(tile->getX()),
        static_cast<float>(tile->getY()), 0.0f));
}

// The larger mesh is not set here but at this pile's next upkeep: 200 merged with 100 gives 300,
// which then turns Lv1 into Lv2.
void TreasuryObject::mergeGold(TreasuryObject* other)
{
    BD_LOG_INF("Merging treasury=" + logText(other->getName()) + " into " + logText(getName()));
    // Both values may come from a level file.
    mGoldValue = Helper::saturatingAdd(mGoldValue, other->mGoldValue);
    mHasGoldValueChanged = true;
    // Zero gold makes the other pile's next upkeep remove it; being off its tile makes pickup and
    // carry refuse it until then.
    other->mGoldValue = 0;
    other->mHasGoldValueChanged = true;
    other->mIsOnPositionTile = false;
}

// Asking for 300 from a pile of 200 yields 200. The emptied pile stays on the map until its next
// upkeep removes it.
int32_t TreasuryObject::removeGold(int32_t wanted)
{
    int32_t taken = std::min(wanted, mGoldValue);
    if (taken <= 0)
        return taken;

    mGoldValue -= taken;
    mHasGoldValueChanged = true;
    return taken;
}

EntityCarryType TreasuryObject::getEntityCarryType(Creature* /*carrier*/)
{
    if (!getIsOnPositionTile() || mGoldValue <= 0)
        return EntityCarryType::notCarryable;

    Tile* tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("name=" + logText(getName()));
        return EntityCarryType::gold;
    }

    // A room with free storage takes the pile by itself at its next upkeep; a full one
    // leaves it to the workers.
    if (const Room* room = tile->getCoveringRoom())
    {
        // With storage 1000 and 999 stored, the pile is left to the room; at 1000 it becomes
        // carryable. A room with no storage at all also leaves it to the workers.
        const int32_t storage = room->getTotalGoldStorage();
        if (storage > 0 && room->getTotalGold() < storage)
            return EntityCarryType::notCarryable;
    }
    return EntityCarryType::gold;
}

bool TreasuryObject::tryPickup(Seat* seat)
{
    if (!getIsOnPositionTile())
        return false;
    // The amount is tested only on the server map.
    if (isOnServerMap() && mGoldValue <= 0)
        return false;

    Tile* tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(getName()));
        return false;
    }

    // The editor ignores who has claimed the tile.
    if (getGameMap()->isInEditorMode())
        return true;

    return tile->isClaimedForSeat(seat);
}

bool TreasuryObject::tryDrop(Seat* seat, Tile* tile)
{
    return mapObjectTryDrop(this, seat, tile);
}

bool mapObjectTryDrop(GameEntity* entity, Seat* seat, Tile* tile)
{
    if (tile == nullptr || tile->isFullTile())
        return false;

    if (entity->getGameMap()->isInEditorMode())
    {
        // In the editor only bare dirt, gold or rock ground accepts a drop; water, lava, claimed
        // ground and room floors are refused.
        TileVisual visual = tile->getTileVisual();
        return visual == TileVisual::dirtGround || visual == TileVisual::goldGround
            || visual == TileVisual::rockGround;
    }

    // In play the seat needs both vision on the tile and a claim to it.
    if (seat == nullptr || !seat->hasVisionOnTile(tile))
        return false;

    return tile->isClaimedForSeat(seat);
}

void TreasuryObject::notifyEntityCarryOn(Creature* /*carrier*/)
{
    removeEntityFromPositionTile();
}

void TreasuryObject::notifyEntityCarryOff(const Ogre::Vector3& position)
{
    // Set first, because putting the pile on its tile relies on the new position.
    mPosition = position;
    addEntityToPositionTile();
}

void TreasuryObject::addEntityToPositionTile(GameMap* /*gameMap*/)
{
    // Prevents the pile from being added to its tile twice.
    if (getIsOnPositionTile())
        return;

    mIsOnPositionTile = true;
    Tile* tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR(getGameMap()->serverStr() + "entityName=" + logText(getName()) + ", pos="
            + Helper::toString(getPosition()));
        return;
    }

    if (!tile->addTreasuryObject(this))
    {
        BD_LOG_ERR(getGameMap()->serverStr() + "entity=" + logText(getName()) + ", pos="
            + Helper::toString(getPosition()) + ", tile=" + Tile::displayAsString(tile));
    }
}

void TreasuryObject::exportToStream(std::ostream& os) const
{
    RenderedMovableEntity::exportToStream(os);
    // The amount follows the base fields and ends with a tab; importFromStream reads in this same
    // order.
    os << mGoldValue << "\t";
}

bool TreasuryObject::importFromStream(std::istream& is)
{
    if (!RenderedMovableEntity::importFromStream(is))
        return false;
    return Helper::readGoldAmount(is, mGoldValue, "treasury=" + logText(getName()), "value");
}

void TreasuryObject::exportToPacket(BDPacket& os, const Seat* seat) const
{
    RenderedMovableEntity::exportToPacket(os, seat);
    os << mGoldValue;
}

void TreasuryObject::importFromPacket(BDPacket& is)
{
    RenderedMovableEntity::importFromPacket(is);
    // Read into a local so that a failed read leaves the present amount alone.
    int32_t gold = 0;
    if (!(is >> gold))
    {
        BD_LOG_ERR("is >> mGoldValue");
        return;
    }
    mGoldValue = gold;
}

TreasuryObject* TreasuryObject::getTreasuryObjectFromPacket(GameMap* gameMap, BDPacket& is)
{
    return newFromPacket<TreasuryObject>(gameMap, is);
}

TreasuryObject* TreasuryObject::getTreasuryObjectFromStream(GameMap* gameMap, std::istream& is)
{
    return newFromStream<TreasuryObject>(gameMap, is);
}

std::string TreasuryObject::getTreasuryObjectStreamFormat()
{
    return streamFormatFollowedBy("value");
}
