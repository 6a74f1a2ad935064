#ifndef BD_ROOMBRIDGE_H
#define BD_ROOMBRIDGE_H

#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <vector>

//! A room laid over water or lava so that creatures can walk across: its tiles keep their
//! look with a bridge mesh on top, creatures cross it at their ground speed, it joins the
//! flood-fill regions of its banks (and splits them again when a tile goes), it cannot be
//! attacked, and a seat not allied with its owner can claim it whole.
class RoomBridge : public Room
{
public:
    explicit RoomBridge(GameMap* gameMap);

    bool isAttackable(Tile* tile, Seat* seat) const override { (void)tile; (void)seat; return false; }
    //! The room's, then the flood-fill regions are joined again for every seat.
    void restoreSeatsVision() override;
    //! The room's columns, then a line with the claim counter.
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    bool shouldDisplayTileMesh() const override { return true; }
    bool shouldColorCustomMesh() const override { return true; }
    //! True for a seat not allied with the bridge's owner.
    bool isClaimable(Seat* seat) const override;
    //! Takes claim points; when they run out the bridge changes hands.
    void claimForSeat(Seat* seat, Tile* tile, double claimValue) override;
    //! The building's removal, then the counter and the tile's passability.
    bool removeCoveredTile(Tile* tile) override;
    double getCreatureSpeed(const Creature* creature, Tile* tile) const override;
    bool isBridge() const override { return true; }
    //! Only bridges of the same kind merge; their counters add up.
    void absorbRoom(Room* room) override;
    void setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles) override;

    //! Gives the tiles the colours of their banks for the seat and merges the regions
    //! they connect.
    virtual void updateFloodFillTiles(Seat* seat, const std::vector<Tile*>& tiles);
    //! Gives a tile that is no longer bridged the passability of its terrain for the seat
    //! and splits the regions it joined.
    virtual void updateFloodFillTile(Seat* seat, Tile* tile) = 0;

    double getClaimedValue() const { return mClaimedValue; }

protected:
    //! The shared body of updateFloodFillTile.
    void restoreFloodFillOfTile(Seat* seat, Tile* tile);

    double mClaimedValue;
};

//! The base of the two bridge factories: bridges are dragged as a straight run of water
//! or lava that touches the builder's claimed ground, checked on the client and again on
//! the server.
class BridgeRoomFactory : public RoomFactory
{
public:
    //! The tile visuals a bridge of the kind may stand on.
    virtual const std::vector<TileVisual>& getAllowedTileVisuals() const = 0;

    void checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const override;
    bool buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const override;
    void checkBuildRoomEditor(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const override;
    bool buildRoomEditor(GameMap* gameMap, BDPacket& packet) const override;

    //! Client: the run of usable tiles along the dragged line, the price text and the request.
    static void checkBuildBridge(RoomType type, GameMap* gameMap, Seat* seat, const ActionCheckInput& input,
                                 ActionCheckResult& selection, const std::vector<TileVisual>& allowedVisuals,
                                 bool editor);
    //! Server: the tiles of a bridge request; true when the build may go on with them.
    static bool readBridgeFromPacket(const RoomFactory& factory, std::vector<Tile*>& tiles, GameMap* gameMap,
                                     Seat* seat, const std::vector<TileVisual>& allowedVisuals, BDPacket& packet,
                                     bool editor);
};

#endif // BD_ROOMBRIDGE_H
