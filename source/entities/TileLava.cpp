#include "entities/TileLava.h"

#include "entities/RockLava.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"

TileLava::TileLava(GameMap* gameMap, int32_t x, int32_t y) :
    Tile(gameMap, x, y, TileType::lava, 0.0),
    mRockLava(nullptr)
{
}

void TileLava::doUpkeep()
{
    if (mRockLava != nullptr)
        return;

    RockLava* rock = new RockLava(getGameMap());
    mRockLava = rock;
    rock->setInitialTile(getX(), getY());
    rock->setName("MyFunkyRockLava_" + Helper::toString(getX()) + "_" + Helper::toString(getY()));
    rock->resetRock();
    rock->addToGameMap();
    rock->createMesh(EntityNotificationReason::gameMap);
}

bool TileLava::addTileToMap(TileContainer* container)
{
    if (!Tile::addTileToMap(container))
        return false;

    // Only a stored tile joins the map's lists: a refused one is deleted by its caller.
    GameMap* gameMap = getGameMap();
    if (gameMap->isServerGameMap())
        gameMap->addActiveObject(this);
    else
        gameMap->addClientUpkeepEntity(this);
    return true;
}

void TileLava::removeTileFromMap()
{
    // A removed tile is deleted: it leaves the list it joined on either side.
    GameMap* gameMap = getGameMap();
    if (gameMap->isServerGameMap())
        gameMap->removeActiveObject(this);
    else
        gameMap->removeClientUpkeepEntity(this);
}
