/*
 * Defines the bridge that may cross water but not lava, and registers its factory. Dragging,
 * server checks and flood fill are shared with the other bridges; this code supplies the mesh, the
 * price, the names and the permitted terrain.
 */
#include "rooms/RoomBridgeWooden.h"

#include "utils/ConfigManager.h"

namespace
{
const std::string FACTORY_NAME = "WoodenBridge";
const std::string READABLE_NAME = "Wooden Bridge room";
}

RoomBridgeWooden::RoomBridgeWooden(GameMap* gameMap) : RoomBridge(gameMap)
{
    setMeshName("WoodBridge");
}

void RoomBridgeWooden::updateFloodFillTile(Seat* seat, Tile* tile)
{
    restoreFloodFillOfTile(seat, tile);
}

const std::vector<TileVisual>& RoomBridgeWooden::allowedTileVisuals()
{
    // Both the client's drag and the server's check read this list, so lava is refused on either
    // side.
    static const std::vector<TileVisual> visuals = {TileVisual::waterGround};
    return visuals;
}

namespace
{
class RoomBridgeWoodenFactory : public BridgeRoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::bridgeWooden; }
    TileVisual getTileVisual() const override { return TileVisual::nullTileVisual; }
    const std::string& getName() const override { return FACTORY_NAME; }
    const std::string& getNameReadable() const override { return READABLE_NAME; }
    int32_t getCostPerTile() const override
    {
        // Looked up on each call, so the price follows the loaded room configuration.
        return ConfigManager::getSingleton().getRoomConfigInt32("WoodenBridgeCostPerTile");
    }
    Room* createRoom(GameMap* gameMap) const override { return new RoomBridgeWooden(gameMap); }
    const std::vector<TileVisual>& getAllowedTileVisuals() const override
    {
        return RoomBridgeWooden::allowedTileVisuals();
    }
};

RoomFactoryRegistration<RoomBridgeWoodenFactory> registration;
}
