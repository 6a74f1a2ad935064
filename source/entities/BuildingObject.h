#ifndef BD_BUILDINGOBJECT_H
#define BD_BUILDINGOBJECT_H

#include "entities/RenderedMovableEntity.h"

#include <string>

class Building;

//! An object that a room or trap places on one of its tiles (furniture, machinery),
//! named after its building and tile, with particle effects that run for some turns.
class BuildingObject : public RenderedMovableEntity
{
public:
    //! Empty object, to be filled from a packet.
    explicit BuildingObject(GameMap* gameMap);
    //! Stands at (tile x, tile y, 0); named from building name + "_" + the tile's text.
    BuildingObject(GameMap* gameMap, Building& building, const std::string& meshName, Tile* targetTile,
                   float rotationAngle, bool hideCoveredTile, float opacity = 1.0f,
                   const std::string& initialAnimationState = std::string(),
                   bool initialAnimationLoop = true);
    //! Explicit position; the tile may be null (then named from the building's name alone).
    BuildingObject(GameMap* gameMap, Building& building, const std::string& meshName, Tile* targetTile,
                   float x, float y, float z, float rotationAngle, bool hideCoveredTile,
                   float opacity = 1.0f, const std::string& initialAnimationState = std::string(),
                   bool initialAnimationLoop = true);
    ~BuildingObject() override = default;

    GameEntityType getObjectType() const override { return GameEntityType::buildingObject; }
    //! Counts the particle effects down; an effect at 0 turns goes.
    void doUpkeep() override;

    //! A new effect named from the entity, running the script for nbTurns (negative: for ever).
    void addParticleEffect(const std::string& effectScript, int32_t nbTurns);
    //! Server: entitiesRefresh with the update packet to every human seat that sees it.
    void fireObjectUpdate();

    static BuildingObject* getBuildingObjectFromPacket(GameMap* gameMap, BDPacket& is);

private:
    static std::string buildBaseName(const Building& building, const Tile* tile);
};

#endif // BD_BUILDINGOBJECT_H
