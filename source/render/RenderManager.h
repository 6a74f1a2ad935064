#ifndef BD_RENDERMANAGER_H
#define BD_RENDERMANAGER_H

#include "entities/GameEntityType.h"
#include "utils/Singleton.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

class Creature;
class GameEntity;
class GameMap;
class MapLight;
class Seat;
class Tile;
class MovableGameEntity;
class Player;
class RenderedMovableEntity;
class Weapon;

namespace Ogre
{
class Entity;
class OverlaySystem;
class ParticleSystem;
class SceneManager;
class SceneNode;
class TagPoint;
}

//! The client's single owner of the game's Ogre scene: every scene operation for game
//! entities goes through it. It exists only in the client; the server never creates one.
class RenderManager : public Singleton<RenderManager>
{
public:
    //! Needs an Ogre Root: creates the scene manager "SceneManager" and its root children.
    explicit RenderManager(Ogre::OverlaySystem* overlaySystem);
    virtual ~RenderManager();

    Ogre::SceneManager* getSceneManager() const { return mSceneManager; }
    Ogre::SceneNode* getDraggableSceneNode() const { return mDraggableSceneNode; }
    Ogre::SceneNode* getCreatureSceneNode() const { return mCreatureSceneNode; }
    Ogre::SceneNode* getTileSceneNode() const { return mTileSceneNode; }
    Ogre::SceneNode* getRoomSceneNode() const { return mRoomSceneNode; }
    Ogre::SceneNode* getLightSceneNode() const { return mLightSceneNode; }

    // ---- entity render requests ----

    //! Entity and node named from the kind prefix and the name ("_dtc" added for a reason
    //! other than 1); applies rotation and opacity; hides the tile under it when asked.
    static void rrCreateRenderedMovableEntity(RenderedMovableEntity* renderedMovableEntity,
                                              EntityNotificationReason reason);
    static void rrDestroyRenderedMovableEntity(RenderedMovableEntity* renderedMovableEntity,
                                               EntityNotificationReason reason);
    static void rrUpdateEntityOpacity(RenderedMovableEntity* entity);
    static void rrMoveEntity(GameEntity* entity, const Ogre::Vector3& position);
    static void rrRotateEntity(GameEntity* entity, float degrees);
    static void rrOrientEntityToward(MovableGameEntity* entity, const Ogre::Vector3& direction);
    //! Starts the animation (falling back to other names, last "Idle") and stores its
    //! state in the entity.
    static void rrSetObjectAnimationState(MovableGameEntity* entity, const std::string& animation, bool loop);
    //! Null for an empty script.
    static Ogre::ParticleSystem* rrEntityAddParticleEffect(GameEntity* entity, const std::string& name,
                                                           const std::string& script);
    static void rrEntityRemoveParticleEffect(GameEntity* entity, Ogre::ParticleSystem* particleSystem);
    static void rrDetachEntity(GameEntity* entity, bool detach);
    static void rrAttachEntity(GameEntity* entity);
    //! A creature carries the entity: hidden with mask 2 while carried.
    static void rrCarryEntity(Creature* carrier, GameEntity* carried);
    static void rrReleaseCarriedEntity(Creature* carrier, GameEntity* carried);
    //! Into the hand: hidden with mask 4 and shrunk by 0.05.
    static void rrPickUpEntity(GameEntity* entity, Player* localPlayer);
    //! Out of the hand: mask 4 cleared; scaled back by 20 when the entity asks for it.
    static void rrDropHand(GameEntity* entity, Player* localPlayer);

    // ---- creatures ----

    //! The creature's entity from its class mesh under the creature node.
    static void rrCreateCreature(Creature* creature);
    static void rrDestroyCreature(Creature* creature);
    //! Fastens the weapon to the bone "Weapon_" + hand; null (WARNING) when the mesh lacks it.
    static Ogre::TagPoint* rrCreateWeapon(Creature* creature, const Weapon* weapon, const std::string& hand);
    static void rrDestroyWeapon(Creature* creature, const std::string& hand);
    //! Absolute scale 1 + level x 0.02.
    static void rrScaleCreature(Creature* creature);
    //! A marker on a tile the creature sees (debug display).
    static void rrCreateCreatureVisualDebug(Creature* creature, Tile* tile);
    static void rrDestroyCreatureVisualDebug(Creature* creature, Tile* tile);

    // ---- tiles ----

    //! The tile's node (under the tile or the draggable node) and its mesh.
    static void rrCreateTile(Tile* tile, GameMap* gameMap, Player* localPlayer, EntityNotificationReason reason);
    //! Rebuilds the tile's mesh from the map's tile set, coloured by seat, marks and vision.
    static void rrRefreshTile(Tile* tile, GameMap* gameMap, Player* localPlayer, EntityNotificationReason reason);
    static void rrDestroyTile(Tile* tile, EntityNotificationReason reason);
    //! Shows or hides the tile's selection square as the tile's selected flag says.
    static void rrTemporalMarkTile(Tile* tile);

    // ---- map lights ----

    static void rrCreateMapLight(MapLight* mapLight, bool withLampModel);
    static void rrDestroyMapLightVisualIndicator(MapLight* mapLight);
    static void rrDestroyMapLight(MapLight* mapLight);

    // ---- seats and hand ----

    //! A seat's vision marker on a tile (debug display).
    static void rrCreateSeatVisualDebug(int32_t seatId, Tile* tile);
    static void rrDestroySeatVisualDebug(int32_t seatId, Tile* tile);
    //! Places the nodes of the held entities again in the hand's order.
    static void rrRotateHand(Player* localPlayer);

    // ---- materials ----

    //! Gives every sub-entity the seat-coloured variant of its base material.
    void colorizeEntity(Ogre::Entity* ent, const Seat* seat, bool markedForDigging, bool playerHasVision);
    //! The name of the variant of a base material for a seat, a dig mark and vision; the
    //! variant is made once and shared.
    std::string colorizeMaterial(const std::string& materialName, const Seat* seat, bool markedForDigging,
                                 bool playerHasVision);

    //! Scene names of an entity: prefix + name (+ "_dtc"), its node that + "_node".
    static std::string entitySceneName(const GameEntity* entity, EntityNotificationReason reason);

private:
    Ogre::SceneManager* mSceneManager;
    Ogre::SceneNode* mDraggableSceneNode;
    Ogre::SceneNode* mCreatureSceneNode;
    Ogre::SceneNode* mTileSceneNode;
    Ogre::SceneNode* mRoomSceneNode;
    Ogre::SceneNode* mLightSceneNode;
    Ogre::SceneNode* mMainMenuSceneNode;
};

#endif // BD_RENDERMANAGER_H
