/*
 * Declares the bridge kind limited to water tiles; it differs from its stone counterpart in type,
 * mesh, price and permitted terrain.
 */
#ifndef BD_ROOMBRIDGEWOODEN_H
#define BD_ROOMBRIDGEWOODEN_H

#include "rooms/RoomBridge.h"

//! A bridge over water only.
class RoomBridgeWooden : public RoomBridge
{
public:
    explicit RoomBridgeWooden(GameMap* gameMap);

    RoomType getType() const override { return RoomType::bridgeWooden; }
    void updateFloodFillTile(Seat* seat, Tile* tile) override;

    static const std::vector<TileVisual>& allowedTileVisuals();
};

#endif // BD_ROOMBRIDGEWOODEN_H
