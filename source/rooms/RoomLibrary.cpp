/*
 * Runs a room where creatures gather skill points at central spots and where each full batch of
 * points becomes a book on a free tile. Every central spot is either in mUnusedSpots or assigned
 * to a creature in mCreaturesSpots; the RoomWorkSpots helpers work on both containers as creatures
 * come and go, spots vanish or rooms merge. useRoom does one piece of work and adds to
 * mSkillPoints, which is saved with the room. Admission and upkeep weigh the books on the floor
 * against the places left, so work slows when books are not carried off.
 */
#include "rooms/RoomLibrary.h"

#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/SkillEntity.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomParams.h"
#include "rooms/RoomWorkSpots.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace
{
//! Where a creature stands to work, relative to its spot: just in front of the furniture.
constexpr float WORK_OFFSET_X = 0.0f;
constexpr float WORK_OFFSET_Y = -0.3f;

class RoomLibraryFactory : public ParamPricedRoomFactory<RoomLibrary>
{
public:
    RoomLibraryFactory() : ParamPricedRoomFactory(RoomType::library, TileVisual::libraryRoom,
        "Library", "Library room", "LibraryCostPerTile")
    {
    }
};

RoomFactoryRegistration<RoomLibraryFactory> registration;

//! CRITICAL lines of the shared work-spot steps, under this kind\'s log module.
void logCritical(const std::string& text)
{
    BD_LOG_ERR(text);
}

// Needs a seat, a player on it and a current skill, tested in that order so that a null at any
// step simply means no research.
bool seatIsResearching(const Seat* seat)
{
    return seat != nullptr && seat->getPlayer() != nullptr && seat->getCurrentSkill() != nullptr;
}
}

// Copies only the fields named here, so a field added to the class must be added here too, or
// clones keep its default value.
TileData* RoomLibraryTileData::cloneTileData() const
{
    RoomLibraryTileData* data = new RoomLibraryTileData();
    data->mHP = mHP;
    data->mCanHaveSkillEntity = mCanHaveSkillEntity;
    return data;
}

RoomLibrary::RoomLibrary(GameMap* gameMap) :
    Room(gameMap),
    mSkillPoints(0)
{
    setMeshName("Library");
}

RoomLibrary::~RoomLibrary() = default;

TileData* RoomLibrary::createTileData(Tile* tile)
{
    (void)tile;
    return new RoomLibraryTileData();
}

uint32_t RoomLibrary::countSkillEntities() const
{
    uint32_t nbBooks = 0;
    for (Tile* tile : mCoveredTiles)
        nbBooks += tile->numEntitiesByType(GameEntityType::skillEntity);
    return nbBooks;
}

// Wall furniture is only turned to suit its side, but a central spot is also a work place: its
// tile is closed to books and joins the unused spots. The furniture stands 0.3 further along y
// than the tile's centre, while the creature works at -0.3 in y.
BuildingObject* RoomLibrary::createSpotObject(ActiveSpotPlace place, Tile* tile)
{
    const float x = static_cast<float>(tile->getX());
    const float y = static_cast<float>(tile->getY());
    switch (place)
    {
        case ActiveSpotPlace::central:
        {
            RoomLibraryTileData* data = static_cast<RoomLibraryTileData*>(getTileData(tile));
            if (data != nullptr)
                data->mCanHaveSkillEntity = false;
            mUnusedSpots.push_back(tile);
            const std::string meshName = Random::uniformInt(0, 100) <= 50 ? "Bookcase" : "Podium";
            return new BuildingObject(getGameMap(), *this, meshName, tile, x, y + 0.3f, 0.0f, 45.0f, false, 1.0f,
                std::string(), true);
        }
        case ActiveSpotPlace::wallPlusY:
            return new BuildingObject(getGameMap(), *this, "Bookshelf", tile, 0.0f, false, 1.0f, std::string(), true);
        case ActiveSpotPlace::wallMinusY:
            return new BuildingObject(getGameMap(), *this, "Bookshelf", tile, 180.0f, false, 1.0f, std::string(), true);
        case ActiveSpotPlace::wallMinusX:
            return new BuildingObject(getGameMap(), *this, "Bookshelf", tile, 90.0f, false, 1.0f, std::string(), true);
        case ActiveSpotPlace::wallPlusX:
            return new BuildingObject(getGameMap(), *this, "Bookshelf", tile, 270.0f, false, 1.0f, std::string(), true);
        default:
            return nullptr;
    }
}

// The base call handles the furniture. Only central spots were ever listed as work places, so wall
// spots end here.
void RoomLibrary::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    Room::removeSpotObject(place, tile);
    if (place != ActiveSpotPlace::central)
        return;

    RoomWorkSpots::dropSpot(*this, tile, mCreaturesSpots, mUnusedSpots, true, logCritical);
}

bool RoomLibrary::canAcceptCreature(Creature* creature)
{
    (void)creature;
    if (!seatIsResearching(mSeat))
        return false;
    // Books and workers share the room's capacity, so lying books keep newcomers out even when a
    // spot is unused. Equality already refuses here, while doUpkeep sends someone away only above
    // the limit; at the limit the present workers stay.
    if (countSkillEntities() >= RoomWorkSpots::placesLeft(mNumActiveSpots, mCreaturesSpots.size()))
        return false;
    return !mUnusedSpots.empty();
}

// Joins the room first, then takes a spot. If no spot can be assigned, the joining is undone, so a
// creature is not left in the room without a place to work.
bool RoomLibrary::addCreatureUsingRoom(Creature* creature)
{
    if (!Room::addCreatureUsingRoom(creature))
        return false;

    if (!RoomWorkSpots::assignSpot(*this, *creature, mUnusedSpots, mCreaturesSpots, WORK_OFFSET_X, WORK_OFFSET_Y,
            logCritical))
    {
        // Only a kind that admits without a free spot gets here.
        Room::removeCreatureUsingRoom(creature);
        return false;
    }
    return true;
}

void RoomLibrary::removeCreatureUsingRoom(Creature* creature)
{
    Room::removeCreatureUsingRoom(creature);
    RoomWorkSpots::releaseSpot(*this, creature, mUnusedSpots, mCreaturesSpots, logCritical);
}

bool RoomLibrary::useRoom(Creature* creature, bool forced)
{
    (void)forced;
    const int32_t pointsPerBook = RoomParams::getInt32("LibrarySkillPointsBook");

    auto it = mCreaturesSpots.find(creature);
    if (it == mCreaturesSpots.end() || it->second == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature->getName()));
        return false;
    }
    Tile* spot = it->second;

    BuildingObject* furniture = nullptr;
    if (!RoomWorkSpots::reachWorkTile(*this, *creature, *spot, WORK_OFFSET_X, WORK_OFFSET_Y, furniture, logCritical))
        return false;

    // The differences below give the direction from the creature to its furniture, in x and y.
    const Ogre::Vector3& objectPos = furniture->getPosition();
    const Ogre::Vector3& creaturePos = creature->getPosition();
    RoomWorkSpots::playWorkAnimations(*creature, *furniture, objectPos.x - creaturePos.x, objectPos.y - creaturePos.y);

    const double efficiency = RoomWorkSpots::workEfficiency(*this, *creature, logCritical);
    const int32_t gained = RoomWorkSpots::truncateToInt32(RoomParams::getDouble("LibraryPointsPerWork") * efficiency);
    RoomWorkSpots::applyWorkCosts(*creature, RoomParams::getDouble("LibraryWakefulnessPerWork"),
        RoomParams::getUInt32("LibraryCooldownWorkMin"), RoomParams::getUInt32("LibraryCooldownWorkMax"));

    // The sum is formed as double, so adding two large int32_t values cannot overflow before the
    // conversion.
    mSkillPoints = RoomWorkSpots::truncateToInt32(static_cast<double>(mSkillPoints) + static_cast<double>(gained));
    if (mSkillPoints < pointsPerBook)
        return false;

    // Points beyond the price of a book are kept. With 100 points per book, a stock of 95 and a
    // gain of 10, the stock passes 100, one book is due and 5 points remain. One call makes at
    // most one book, whatever the surplus.
    mSkillPoints -= pointsPerBook;
    for (const auto& entry : mTileData)
    {
        Tile* tile = entry.first;
        // The first tile that qualifies gets the book, and a tile that already holds one is passed
        // over, so books spread out one per tile.
        const RoomLibraryTileData* data = static_cast<const RoomLibraryTileData*>(entry.second);
        // Only tiles the room still covers: a book belongs on the library's floor.
        if (!data->mCanHaveSkillEntity || tile->getCoveringBuilding() != this
            || tile->numEntitiesByType(GameEntityType::skillEntity) > 0)
        {
            continue;
        }
        SkillEntity* book = new SkillEntity(getGameMap(), getName(), pointsPerBook);
        book->setSeat(mSeat);
        book->addToGameMap();
        book->createMesh(EntityNotificationReason::gameMap);
        book->setPosition(Ogre::Vector3(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), 0.0f));
        return false;
    }
    BD_LOG_ERR("room=" + logText(getName()));
    return false;
}

void RoomLibrary::doUpkeep()
{
    Room::doUpkeep();
    if (numCoveredTiles() == 0 || mSeat == nullptr || mSeat->getPlayer() == nullptr)
        return;

    if (mSeat->getCurrentSkill() != nullptr)
    {
        // Too many books send away only the first worker in the map's order per upkeep, which lets
        // the room empty gradually while books wait.
        if (countSkillEntities() > RoomWorkSpots::placesLeft(mNumActiveSpots, mCreaturesSpots.size())
            && !mCreaturesSpots.empty())
        {
            mCreaturesSpots.begin()->first->clearActionQueue();
        }
        return;
    }

    // With nothing to research everyone has to stop. The workers are copied out first, because
    // clearing a queue may lead to a creature leaving the room, and erasing its map entry would
    // break a loop running over mCreaturesSpots.
    std::vector<Creature*> workers;
    for (const auto& entry : mCreaturesSpots)
        workers.push_back(entry.first);
    for (Creature* worker : workers)
        worker->clearActionQueue();
}

void RoomLibrary::absorbRoom(Room* room)
{
    // The check must precede the base call and the cast below; a refused room is left as it is.
    if (room == nullptr || !RoomWorkSpots::canAbsorb(*this, *room, logCritical))
        return;

    Room::absorbRoom(room);
    RoomLibrary* other = static_cast<RoomLibrary*>(room);
    RoomWorkSpots::takeOverSpots(*this, *other, mUnusedSpots, other->mUnusedSpots, other->mCreaturesSpots,
        logCritical);
}

void RoomLibrary::exportToStream(std::ostream& os) const
{
    Room::exportToStream(os);
    os << mSkillPoints << "\n";
}

bool RoomLibrary::importFromStream(std::istream& is)
{
    if (!Room::importFromStream(is))
        return false;
    // Reads the points right after the base data, in the order exportToStream writes them.
    // Changing one side means changing the other.
    if (!(is >> mSkillPoints))
    {
        BD_LOG_ERR("is >> mSkillPoints");
        return false;
    }
    return true;
}
