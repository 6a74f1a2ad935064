/*
 * Declares the bridge kind whose tiles may lie on water or lava; RoomBridge does the claiming and
 * the joining of regions.
 */
#ifndef BD_ROOMBRIDGESTONE_H
#define BD_ROOMBRIDGESTONE_H

#include "rooms/RoomBridge.h"

//! A bridge over water or lava.
class RoomBridgeStone : public RoomBridge
{
public:
    explicit RoomBridgeStone(GameMap* gameMap);

    RoomType getType() const override { return RoomType::bridgeStone; }
    void updateFloodFillTile(Seat* seat, Tile* tile) override;

    static const std::vector<TileVisual>& allowedTileVisuals();
};

#endif // BD_ROOMBRIDGESTONE_H
