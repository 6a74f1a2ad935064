#ifndef BD_TREASURYOBJECT_H
#define BD_TREASURYOBJECT_H

#include "entities/RenderedMovableEntity.h"

#include <iosfwd>
#include <string>

class BDPacket;
class Creature;
class GameMap;
class Seat;
class Tile;

//! A pile of gold on one tile. On the server it merges with another pile dropped on its
//! tile and changes its mesh when its size class changes.
class TreasuryObject : public RenderedMovableEntity
{
public:
    TreasuryObject(GameMap* gameMap, int32_t goldValue);
    //! For loading: name, mesh, position and amount come from the packet or the line.
    explicit TreasuryObject(GameMap* gameMap);

    GameEntityType getObjectType() const override;

    bool tryPickup(Seat* seat) override;
    bool tryDrop(Seat* seat, Tile* tile) override;
    void doUpkeep() override;
    EntityCarryType getEntityCarryType(Creature* carrier) override;
    void notifyEntityCarryOn(Creature* carrier) override;
    void notifyEntityCarryOff(const Ogre::Vector3& position) override;
    void addEntityToPositionTile(GameMap* gameMap = nullptr) override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    void exportToPacket(BDPacket& os, const Seat* seat) const override;
    void importFromPacket(BDPacket& is) override;

    //! Called on the pile that stays: takes the other's gold, empties it.
    void mergeGold(TreasuryObject* other);
    //! Takes at most wanted gold; answers what was taken.
    int32_t removeGold(int32_t wanted);

    int32_t getGoldValue() const { return mGoldValue; }
    bool hasGoldValueChanged() const { return mHasGoldValueChanged; }

    static std::string getMeshNameForGold(int32_t gold);
    static TreasuryObject* getTreasuryObjectFromPacket(GameMap* gameMap, BDPacket& is);
    static TreasuryObject* getTreasuryObjectFromStream(GameMap* gameMap, std::istream& is);
    static std::string getTreasuryObjectStreamFormat();

private:
    int32_t mGoldValue;
    bool mHasGoldValueChanged;

    void removeAndQueue();
};

//! The drop rule shared by gold piles and chickens.
bool mapObjectTryDrop(GameEntity* entity, Seat* seat, Tile* tile);

#endif // BD_TREASURYOBJECT_H
