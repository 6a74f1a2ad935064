/*
 * Defines the bridge that may cross both water and lava, and registers its factory. Building and
 * flood fill come from the shared bridge classes; this code supplies the mesh, the price, the
 * names and the permitted terrain.
 */
#include "rooms/RoomBridgeStone.h"

#include "utils/ConfigManager.h"

namespace
{
const std::string FACTORY_NAME = "StoneBridge";
const std::string READABLE_NAME = "Stone Bridge room";
}

RoomBridgeStone::RoomBridgeStone(GameMap* gameMap) : RoomBridge(gameMap)
{
    setMeshName("StoneBridge");
}

void RoomBridgeStone::updateFloodFillTile(Seat* seat, Tile* tile)
{
    restoreFloodFillOfTile(seat, tile);
}

const std::vector<TileVisual>& RoomBridgeStone::allowedTileVisuals()
{
    // Each visual listed here needs a case in restoreFloodFillOfTile, or removing a tile would
    // leave its colours joined.
    static const std::vector<TileVisual> visuals = {TileVisual::waterGround, TileVisual::lavaGround};
    return visuals;
}

namespace
{
class RoomBridgeStoneFactory : public BridgeRoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::bridgeStone; }
    // The bridge has no ground look of its own, so the terrain stays visible under the mesh.
    TileVisual getTileVisual() const override { return TileVisual::nullTileVisual; }
    const std::string& getName() const override { return FACTORY_NAME; }
    const std::string& getNameReadable() const override { return READABLE_NAME; }
    int32_t getCostPerTile() const override
    {
        return ConfigManager::getSingleton().getRoomConfigInt32("StoneBridgeCostPerTile");
    }
    Room* createRoom(GameMap* gameMap) const override { return new RoomBridgeStone(gameMap); }
    const std::vector<TileVisual>& getAllowedTileVisuals() const override
    {
        return RoomBridgeStone::allowedTileVisuals();
    }
};

RoomFactoryRegistration<RoomBridgeStoneFactory> registration;
}
