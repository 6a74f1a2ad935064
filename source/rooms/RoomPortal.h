#ifndef BD_ROOMPORTAL_H
#define BD_ROOMPORTAL_H

#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class PersistentObject;

//! The gate through which a keeper's creatures arrive. Placed by the editor only; it
//! cannot be sold or damaged, but a seat not allied with its owner can claim it whole.
//! Every few turns it brings one fighter of a class the seat picks from its spawn pool
//! (while the seat is below its creature limit), and it raises that limit.
class RoomPortal : public Room
{
public:
    //! What a portal adds to its seat's creature limit once set up.
    static constexpr uint32_t DEFAULT_CREATURE_LIMIT_BONUS = 5;

    explicit RoomPortal(GameMap* gameMap);
    ~RoomPortal() override;

    bool isAttackable(Tile* tile, Seat* seat) const override;
    //! The spawn countdown: an attempt each time it restarts.
    void doUpkeep() override;
    //! Post-load: the portal object and the tiles are made known to every seat.
    void restoreSeatsVision() override;
    //! The room's lines, then claim points and creature limit bonus.
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    void destroyMeshLocal(EntityNotificationReason reason) override;
    bool shouldDisplayTileMesh() const override { return true; }
    //! Creates or relinks the portal object; a portal has no active spots.
    void updateLayout(GameMap* gameMap = nullptr) override;
    bool isClaimable(Seat* seat) const override;
    //! Claim points; when they run out the portal and its tiles change hands.
    void claimForSeat(Seat* seat, Tile* tile, double amount) override;
    bool canSeatSellBuilding(Seat* seat) const override;
    bool removeCoveredTile(Tile* tile) override;
    void absorbRoom(Room* room) override;
    RoomType getType() const override { return RoomType::portal; }
    void setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles) override;
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    int32_t getSpawnCountdown() const { return mSpawnCountdown; }
    double getClaimPointsLeft() const { return mClaimPointsLeft; }
    //! What this portal adds to its seat's creature limit.
    uint32_t getCreatureLimitBonus() const { return mCreatureLimitBonus; }
    PersistentObject* getPortalObject() const { return mPortalObject; }

private:
    //! Brings one creature of the class the seat chooses onto the central tile.
    void spawnCreature();
    //! Removes the room's objects and puts a new portal object on the central tile.
    void createPortalObject();

    int32_t mSpawnCountdown;
    //! One of the room's building objects (not owned).
    PersistentObject* mPortalObject;
    double mClaimPointsLeft;
    uint32_t mCreatureLimitBonus;
};

//! Editor-only kind: no price, no game-mode check, no player or computer build.
class RoomPortalFactory : public RoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::portal; }
    TileVisual getTileVisual() const override { return TileVisual::portalRoom; }
    const std::string& getName() const override;
    const std::string& getNameReadable() const override;
    int32_t getCostPerTile() const override { return 0; }
    void checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const override;
    bool buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const override;
    bool buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
                          bool free) const override;
    Room* createRoom(GameMap* gameMap) const override;
};

#endif // BD_ROOMPORTAL_H
