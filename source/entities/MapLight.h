/*
 * Describes a point light as a game entity whose look is two colours and four attenuation numbers.
 * That look has no public setters, so from outside it is given through the constructor, and later
 * changes can come only from the class itself, such as the two import methods. The static
 * functions take a light from a packet or a level stream. The flicker node is the one part that
 * outside code may replace.
 */
#ifndef BD_MAPLIGHT_H
#define BD_MAPLIGHT_H

#include "entities/MovableGameEntity.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Pointers and references are all this header needs of these types, so code that calls into them
// has to include their headers itself.
class BDPacket;
class GameMap;
class Seat;
class Tile;

namespace Ogre
{
class SceneNode;
}

//! A coloured point light placed by the level's author. Seen by every seat, it can be
//! moved, picked up and deleted only in the editor; in the game it is inert.
class MapLight : public MovableGameEntity
{
public:
    // Ten floats in a row: swapping two of them still compiles, so check the order at each call.
    // The last four follow the order of Ogre's Light::setAttenuation: range, constant, linear,
    // quadratic.
    MapLight(GameMap* gameMap, float diffRed, float diffGreen, float diffBlue, float specRed,
        float specGreen, float specBlue, float attenRange, float attenConst, float attenLin,
        float attenQuad);
    ~MapLight() override;

    GameEntityType getObjectType() const override;
    bool canSlap(Seat* seat) override;
    void slap() override;
    bool tryPickup(Seat* seat) override;
    void pickup() override;
    bool tryDrop(Seat* seat, Tile* tile) override;
    void drop(const Ogre::Vector3& v) override;
    void doUpkeep() override;
    std::vector<Tile*> getCoveredTiles() override;
    Tile* getCoveredTile(int32_t index) override;
    uint32_t numCoveredTiles() const override;
    double getHP(Tile* tile) const override;
    double takeDamage(GameEntity* attacker, double absoluteDamage, double physicalDamage,
        double magicalDamage, double elementDamage, Tile* tileTakingDamage, bool ko) override;
    // A default argument is chosen by the static type used for the call, so an override should
    // repeat the default of the base.
    void addToGameMap(GameMap* gameMap = nullptr) override;
    void removeFromGameMap(GameMap* gameMap = nullptr) override;
    void notifySeatsWithVision(const std::vector<Seat*>& seats, EntityNotificationReason reason) override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    void exportToPacket(BDPacket& os, const Seat* seat) const override;
    void importFromPacket(BDPacket& is) override;
    void createMeshLocal(EntityNotificationReason reason) override;
    void destroyMeshLocal(EntityNotificationReason reason) override;
    void fireAddEntity(Seat* seat, bool async, EntityNotificationReason reason) override;
    void fireRemoveEntity(Seat* seat, EntityNotificationReason reason) override;
    void update(float timeSinceLastFrame) override;

    const Ogre::ColourValue& getDiffuseColor() const { return mDiffuseColor; }
    const Ogre::ColourValue& getSpecularColor() const { return mSpecularColor; }
    float getAttenuationRange() const { return mAttenuationRange; }
    float getAttenuationConstant() const { return mAttenuationConstant; }
    float getAttenuationLinear() const { return mAttenuationLinear; }
    float getAttenuationQuadratic() const { return mAttenuationQuadratic; }

    //! Client: the flicker node the renderer hangs under the light's node.
    Ogre::SceneNode* getFlickerNode() const { return mFlickerNode; }
    // Replaces the pointer and nothing more: the former node is not destroyed, and whoever
    // destroys the current one should set nullptr here.
    void setFlickerNode(Ogre::SceneNode* node) { mFlickerNode = node; }

    static MapLight* getMapLightFromPacket(GameMap* gameMap, BDPacket& is);
    static MapLight* getMapLightFromStream(GameMap* gameMap, std::istream& is);
    static std::string getMapLightStreamFormat();

private:
    Ogre::ColourValue mDiffuseColor;
    Ogre::ColourValue mSpecularColor;
    float mAttenuationRange;
    // In Ogre's usual formula the light is divided by constant + linear * d + quadratic * d * d:
    // with 1, 0.5 and 0.25, a distance of 2 gives 1 / 3.
    float mAttenuationConstant;
    float mAttenuationLinear;
    float mAttenuationQuadratic;
    // Has no initialiser here, so the constructor has to set it before the getter is used.
    Ogre::SceneNode* mFlickerNode;
};

#endif // BD_MAPLIGHT_H
