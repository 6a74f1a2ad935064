#ifndef BD_RENDEREDMOVABLEENTITY_H
#define BD_RENDEREDMOVABLEENTITY_H

#include "entities/MovableGameEntity.h"

#include <string>
#include <vector>

//! A movable entity drawn as one mesh of its own, with a rotation, an opacity and the
//! option of hiding the tile under it: the base of every map object.
class RenderedMovableEntity : public MovableGameEntity
{
public:
    //! Loading constructor: everything else comes from the packet or the level line.
    explicit RenderedMovableEntity(GameMap* gameMap);
    //! A new object named uniquely by the map from baseName; the seat stays null.
    RenderedMovableEntity(GameMap* gameMap, const std::string& baseName, const std::string& meshName,
                          float rotationAngle, bool hideCoveredTile, float opacity);
    ~RenderedMovableEntity() override = default;

    void pickup() override;
    void drop(const Ogre::Vector3& v) override;
    std::vector<Tile*> getCoveredTiles() override;
    Tile* getCoveredTile(int32_t index) override;
    uint32_t numCoveredTiles() const override;
    double getHP(Tile* tile) const override { (void)tile; return 0.0; }
    double takeDamage(GameEntity* attacker, double absoluteDamage, double physicalDamage,
                      double magicalDamage, double elementDamage, Tile* tileTakingDamage,
                      bool ko) override;
    void doUpkeep() override {}
    void addToGameMap(GameMap* gameMap = nullptr) override;
    void removeFromGameMap(GameMap* gameMap = nullptr) override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    void exportToPacket(BDPacket& os, const Seat* seat) const override;
    void importFromPacket(BDPacket& is) override;
    void createMeshLocal(EntityNotificationReason reason) override;
    void destroyMeshLocal(EntityNotificationReason reason) override;
    //! addEntity: reason, kind header, full packet; sent at once when async, else queued.
    void fireAddEntity(Seat* seat, bool async, EntityNotificationReason reason) override;
    //! removeEntity: kind, name, reason; queued.
    void fireRemoveEntity(Seat* seat, EntityNotificationReason reason) override;

    // ---- added virtual operations, in order ----

    //! Ignores values outside [0, 1] and NaN; tells the seats that see the object.
    virtual void setMeshOpacity(float opacity);
    //! True: the object never holds up the removal of its building.
    virtual bool isRemovable() { return true; }

    float getRotationAngle() const { return mRotationAngle; }
    bool getHideCoveredTile() const { return mHideCoveredTile; }
    float getOpacity() const { return mOpacity; }

    static std::string getRenderedMovableEntityStreamFormat();

protected:
    //! A T built by T(gameMap) and read from the packet (faults are logged by the reader).
    template<typename T>
    static T* newFromPacket(GameMap* gameMap, BDPacket& is)
    {
        T* entity = new T(gameMap);
        entity->importFromPacket(is);
        return entity;
    }

    //! A T built by T(gameMap) and read from a level line. A line that does not read gives
    //! no entity (nullptr): the level reader refuses it.
    template<typename T>
    static T* newFromStream(GameMap* gameMap, std::istream& is)
    {
        T* entity = new T(gameMap);
        if (!entity->importFromStream(is))
        {
            delete entity;
            return nullptr;
        }
        return entity;
    }

    //! The stream format of a rendered object followed by a subclass's own columns.
    static std::string streamFormatFollowedBy(const std::string& ownColumns);

    float mRotationAngle;
    bool mHideCoveredTile;
    float mOpacity;
};

#endif // BD_RENDEREDMOVABLEENTITY_H
