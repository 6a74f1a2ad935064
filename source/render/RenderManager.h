#ifndef BD_RENDERMANAGER_H
#define BD_RENDERMANAGER_H

#include "entities/GameEntityType.h"
#include "utils/Singleton.h"

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreRenderTargetListener.h>
#include <OgreSharedPtr.h>
#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Creature;
class GameEntity;
class GameMap;
class MapLight;
class Seat;
class Tile;
class MovableGameEntity;
class Player;
class RenderedMovableEntity;
class ShadowSetup;
class Weapon;

// OgrePrerequisites.h (through the listener's header) declares the engine's classes.
namespace Ogre
{
class OverlaySystem;
namespace RTShader
{
class ShaderGenerator;
}
}

//! The client's single owner of the game's Ogre scene: every scene operation for game
//! entities goes through it. It exists only in the client; the server never creates one.
//! The render requests (rr...) are static and do nothing while no RenderManager exists, so
//! entity code may call them on any map.
//! Scene objects are found by name: an entity's scene name is its kind prefix ("1-") and
//! its name; its node is that + "_node" (+ "_dtc" before it in the editor's container).
class RenderManager : public Singleton<RenderManager>, public Ogre::RenderTargetListener
{
public:
    //! The scene's base ambient light, also what the light factor multiplies.
    static const Ogre::ColourValue BASE_AMBIENT_LIGHT;

    //! Needs an Ogre Root: creates the scene manager "SceneManager", registers it with the RT
    //! shader generator (when one exists), sets the shadow mode from the user settings, and
    //! creates the scene's root children and the fog-of-war instance managers (when their
    //! meshes can be found).
    explicit RenderManager(Ogre::OverlaySystem* overlaySystem);
    ~RenderManager() override;

    // ---- scene set-up (start-up, level load, back to the menu) ----

    //! Once, with the game viewport: the keeper hand and the scene's base settings.
    void createScene(Ogre::Viewport* viewport);
    //! When a level was loaded on the client: mouse light, "LiftedGold", pre-loaded meshes,
    //! smoke texture and its camera, the fog cloud texture.
    void initRendererForNewGame(GameMap* gameMap);
    //! Undoes initRendererForNewGame when the client goes back to the menus.
    void clearRendererForNewGame(GameMap* gameMap);

    // ---- per frame ----

    //! Moves the keeper hand under the GUI cursor (x, y in 0..1 of the window).
    void moveCursor(float relX, float relY);
    //! Advances the hand's animation; a finished one-shot animation returns to "Idle".
    void updateHandAnimation(float timeSinceLastFrame);
    //! The mouse light follows the pointer over the map (nothing before the first game).
    void moveMouseLight(float x, float y);
    //! Shows or hides the mouse light and every map light (the minimap camera renders
    //! without them).
    void setMapLightsVisible(bool visible);
    //! Before "RenderToTexture" renders: copies the game camera onto it (Z pre-pass only).
    void preRenderTargetUpdate(const Ogre::RenderTargetEvent& evt) override;
    //! Renders the smoke texture once (the frame listener calls it with overlays hidden).
    void updateSmokeTexture();

    // ---- keeper hand ----

    static void rrPlayHandSlapAnimation();
    //! Flips bit 0 of the hand's hide mask; the hand shows while the mask is 0.
    void toggleHandVisibility();
    //! Bit 1 of the hand's hide mask: set while the pointer is over a GUI window, where the
    //! GUI's own pointer shows and the hand would cover the window's text.
    void setHandOverGui(bool overGui);
    //! Places the nodes of the held entities in rows of six beside the hand.
    static void layoutEntitiesInHand(Player* localPlayer);

    // ---- services ----

    //! Ambient light = base ambient colour x factor.
    void setLightFactor(float factor);
    //! Console "enableZPrePass": every material gets the depth pre-pass technique.
    void setup();
    void enableCompositor(const std::string& compositorName);
    //! Console "listmeshanims": the animations and bones of name + ".mesh".
    std::string consoleListAnimationsForMesh(const std::string& meshName);
    void addZPrePassTechniques(const Ogre::MaterialPtr& material);
    void setZPrePassEnabled(bool enabled) { mZPrePassEnabled = enabled; }
    bool getZPrePassEnabled() const { return mZPrePassEnabled; }
    //! Stores the flag; every creature of the map shows its overlay always (-1) or hides it (0).
    void setCreatureOverlaysAlwaysDisplayed(GameMap* gameMap, bool always);
    bool getCreatureOverlaysAlwaysDisplayed() const { return mCreatureOverlaysAlwaysDisplayed; }

    //! The fog instances' cloud texture: texture unit 0 of the material "Fog".
    void setFogCloudTexture(const Ogre::TexturePtr& texture);
    Ogre::TexturePtr generatePerlinCloudTexture();
    Ogre::TexturePtr createFreshPerlinTexture(const Ogre::TexturePtr& source);
    Ogre::TexturePtr setTextureAlphaFromBlue(const Ogre::TexturePtr& texture);
    //! True when a texture of that name was removed.
    static bool removeTextureIfExists(const std::string& name, const std::string& group);

    // ---- main-menu scene ----

    //! An entity of the mesh (loaded into "Graphics" when needed, tangents built) on its node
    //! entity name + "_node" under "MainMenu_scene_node" at the position; null (CRITICAL)
    //! when the name is taken or the mesh cannot be loaded.
    Ogre::Entity* addMenuEntity(const std::string& meshName, const std::string& entityName,
                                const Ogre::Vector3& position);
    //! Destroys the entity and its node (objects still on the node are only detached).
    void removeMenuEntity(Ogre::Entity* ent);
    //! The node entity name + "_node"; null (CRITICAL) when there is none.
    Ogre::SceneNode* getMenuEntityNode(const std::string& entityName);
    //! A particle system of that name from the script, on the node; null (CRITICAL) when the
    //! script is unknown or the name taken.
    Ogre::ParticleSystem* addMenuParticleEffect(Ogre::SceneNode* node, const std::string& name,
                                                const std::string& script);
    //! Detaches the system from wherever it hangs now and destroys it (the node it was put
    //! on may be gone already).
    void removeMenuParticleEffect(Ogre::SceneNode* node, Ogre::ParticleSystem* particleSystem);
    //! The particle system on a bone of the entity; null (CRITICAL) when the entity, the bone
    //! or the script is missing.
    Ogre::ParticleSystem* addMenuParticleEffectBone(const std::string& entityName, const std::string& boneName,
                                                    const std::string& name, const std::string& script);
    //! Detaches and destroys it; CRITICAL when the entity is gone (the system, which its
    //! entity has already let go, is destroyed all the same).
    void removeMenuParticleEffectBone(const std::string& entityName, Ogre::ParticleSystem* particleSystem);
    //! A point light on the root's child "PointLightMenuSceneNode" (one at a time); null
    //! (CRITICAL) when the name is taken or a menu light exists.
    Ogre::Light* addMenuPointLight(const std::string& name, const Ogre::Vector3& position,
                                   const Ogre::ColourValue& diffuse, const Ogre::ColourValue& specular,
                                   float attenuationRange, float attenuationConstant, float attenuationLinear,
                                   float attenuationQuadratic);
    void removeMenuPointLight(Ogre::Light* light);
    static Ogre::Vector3 getNodePosition(const Ogre::SceneNode* node);
    static Ogre::Vector3 getNodeScale(const Ogre::SceneNode* node);
    static Ogre::Quaternion getNodeOrientation(const Ogre::SceneNode* node);
    //! Turns the node (whose front is its local -Y) by the shortest rotation from its facing
    //! to the direction; a direction opposite to the facing rolls it half a turn instead.
    static void rotateNodeToward(Ogre::SceneNode* node, const Ogre::Vector3& direction);

    // ---- scene-step services (main-menu scene) ----

    //! Null (CRITICAL) when the entity or its animation is missing.
    Ogre::AnimationState* setMenuEntityAnimation(const std::string& entityName, const std::string& animation,
                                                 bool loop);
    //! Advances the state; true when it has ended (a looping one never ends).
    static bool updateMenuAnimation(Ogre::AnimationState* animState, float timeSinceLastFrame);
    static void orientNodeSlerp(Ogre::SceneNode* node, float progress, const Ogre::Quaternion& from,
                                const Ogre::Quaternion& to);
    static void setNodeScale(Ogre::SceneNode* node, const Ogre::Vector3& scale);
    static void setNodePosition(Ogre::SceneNode* node, const Ogre::Vector3& position);

    // ---- animation ----

    //! Enables only the named animation (rewound when it was off or is a one-shot) and
    //! returns it; null when the entity has no such animation.
    static Ogre::AnimationState* setEntityAnimation(Ogre::Entity* ent, const std::string& animation, bool loop);

    // ---- numbers the scene cannot take ----

    //! A render request given a number that is not finite (a position, a direction, a scale,
    //! an angle, an opacity) is refused where it is made, with or without a RenderManager: the
    //! scene library's assertions would end the program on it. The hook is then told the
    //! request's name and the entity's. The game's own logs a line (the first of a spell, then
    //! a count once a minute); a fuzz harness, which has no scene, aborts so that its fuzzer
    //! reports the input. Null sets the game's own back.
    using NonFiniteHook = void (*)(const std::string& request, const std::string& entityName);
    static void setNonFiniteHook(NonFiniteHook hook);

    // ---- entity render requests ----

    //! Entity and node named from the scene name ("_dtc" added outside the game map).
    static void rrCreateRenderedMovableEntity(RenderedMovableEntity* renderedMovableEntity,
                                              EntityNotificationReason reason);
    static void rrDestroyRenderedMovableEntity(RenderedMovableEntity* renderedMovableEntity,
                                               EntityNotificationReason reason);
    static void rrUpdateEntityOpacity(RenderedMovableEntity* entity);
    static void rrMoveEntity(GameEntity* entity, const Ogre::Vector3& position);
    static void rrRotateEntity(GameEntity* entity, float degrees);
    static void rrOrientEntityToward(MovableGameEntity* entity, const Ogre::Vector3& direction);
    //! Starts the animation (falling back to related names, last "Idle") and stores its
    //! state in the entity.
    static void rrSetObjectAnimationState(MovableGameEntity* entity, const std::string& animation, bool loop);
    //! Null for an empty script.
    static Ogre::ParticleSystem* rrEntityAddParticleEffect(GameEntity* entity, const std::string& name,
                                                           const std::string& script);
    static void rrEntityRemoveParticleEffect(GameEntity* entity, Ogre::ParticleSystem* particleSystem);
    static void rrDetachEntity(GameEntity* entity, bool detach);
    static void rrAttachEntity(GameEntity* entity);
    //! A creature carries the entity: hidden with mask 2 while carried.
    static void rrCarryEntity(GameEntity* carrier, GameEntity* carried);
    static void rrReleaseCarriedEntity(GameEntity* carrier, GameEntity* carried);
    //! Into the hand: hidden with mask 4 and shrunk by 0.05.
    static void rrPickUpEntity(GameEntity* entity, Player* localPlayer);
    //! Out of the hand: mask 4 cleared; scaled back by 20 when the entity asks for it.
    static void rrDropHand(GameEntity* entity, Player* localPlayer);
    static void rrRotateHand(Player* localPlayer);

    // ---- material variants ----

    //! Outline in the seat's colour (a creature shows its seat so).
    static void rrSetEntityOutline(MovableGameEntity* entity);
    //! Hover highlight on and off.
    static void rrAddBrighter(MovableGameEntity* entity);
    static void rrRemoveBrighter(MovableGameEntity* entity);
    //! The opacity variant of a material (made once); the name unchanged outside 0..1.
    static std::string setMaterialOpacity(const std::string& materialName, float opacity);
    static void setEntityOpacity(Ogre::Entity* ent, float opacity);
    //! A copy of the material whose texture unit 0 is modulated by the colour.
    static std::string setOverlayMaterialColor(const std::string& materialName, const Ogre::ColourValue& colour);

    // ---- creatures ----

    //! The creature's entity from its class mesh under the creature node, outlined.
    //! Also its status overlay, shown always while the flag of the overlays says so.
    static void rrCreateCreature(Creature* creature);
    static void rrDestroyCreature(Creature* creature);
    //! Shows the creature's health and level for that long.
    static void rrTemporaryDisplayCreatureOverlay(Creature* creature, float seconds);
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
    //! The tile's mesh from the map's tile set, coloured by seat, marks and vision; a tile
    //! the local seat never saw is drawn by fog-of-war instances.
    static void rrRefreshTile(Tile* tile, GameMap* gameMap, Player* localPlayer, EntityNotificationReason reason);
    static void rrDestroyTile(Tile* tile, EntityNotificationReason reason);
    //! The client's own furniture of a room floor tile (render/RoomDecor.h): made, swapped or
    //! removed as the tile's visual and its neighbours say, darkened out of sight.
    void refreshRoomDecor(Tile* tile, GameMap* gameMap, bool vision);
    //! Shows or hides the tile's selection square as the tile's selected flag says.
    static void rrTemporalMarkTile(Tile* tile);

    // ---- map lights ----

    static void rrCreateMapLight(MapLight* mapLight, bool withLampModel);
    static void rrDestroyMapLightVisualIndicator(MapLight* mapLight);
    static void rrDestroyMapLight(MapLight* mapLight);

    // ---- seats ----

    //! A seat's vision marker on a tile (debug display).
    static void rrCreateSeatVisualDebug(int32_t seatId, Tile* tile);
    static void rrDestroySeatVisualDebug(int32_t seatId, Tile* tile);

    // ---- seat colouring ----

    //! Gives every sub-entity the seat-coloured variant of its base material.
    void colorizeEntity(Ogre::Entity* ent, const Seat* seat, bool markedForDigging, bool playerHasVision);
    //! The name of the variant of a base material for a seat, a dig mark and vision; the
    //! variant is made once and shared.
    std::string colorizeMaterial(const std::string& materialName, const Seat* seat, bool markedForDigging,
                                 bool playerHasVision);
    //! Sets the group of every object on the node and below it.
    static void setRenderQueueGroupRecursive(Ogre::SceneNode* node, uint8_t renderQueueGroup);

    //! Scene names of an entity: prefix + name (+ "_dtc" outside the game map).
    static std::string entitySceneName(const GameEntity* entity, EntityNotificationReason reason);

    // ---- accessors ----

    Ogre::SceneManager* getSceneManager() const { return mSceneManager; }
    Ogre::Viewport* getViewport() const { return mViewport; }
    Ogre::SceneNode* getDraggableSceneNode() const { return mDraggableSceneNode; }
    Ogre::SceneNode* getCreatureSceneNode() const { return mCreatureSceneNode; }
    Ogre::SceneNode* getTileSceneNode() const { return mTileSceneNode; }
    Ogre::SceneNode* getRoomSceneNode() const { return mRoomSceneNode; }
    Ogre::SceneNode* getLightSceneNode() const { return mLightSceneNode; }
    Ogre::SceneNode* getMainMenuSceneNode() const { return mMainMenuSceneNode; }
    Ogre::SceneNode* getHandKeeperNode() const { return mHandKeeperNode; }
    Ogre::AnimationState* getHandAnimationState() const { return mHandAnimationState; }
    uint32_t getHandKeeperHideMask() const { return mHandKeeperHideMask; }
    //! The name of the entity of a tile's room furniture.
    static std::string roomDecorEntityName(const Tile* tile);
    //! Whether a material is the dark look of ground out of sight that colourizing makes.
    static bool isNoVisionMaterial(const std::string& materialName);
    Ogre::Light* getMouseLight() const { return mMouseLight; }
    //! The smoke texture's render target; null before a level.
    Ogre::RenderTarget* getSmokeRenderTarget() const { return mSmokeRenderTarget; }
    Ogre::InstanceManager* getInstanceManagerDirt() const { return mInstanceManagerDirt; }
    Ogre::InstanceManager* getInstanceManagerCloud() const { return mInstanceManagerCloud; }
    Ogre::RTShader::ShaderGenerator* getShaderGenerator() const { return mShaderGenerator; }

private:
    //! Detaches the particle system from its node or bone, if any, and destroys it.
    void destroyParticleSystem(Ogre::ParticleSystem* particleSystem);
    //! Loads the mesh into "Graphics" when unknown and builds missing tangent vectors.
    static Ogre::MeshPtr loadMeshWithTangents(const std::string& meshFile);
    void createInstanceManagers();
    //! A pre-loaded, invisibly small entity of the mesh under the hand node.
    void createDummyEntity(const std::string& name, const std::string& meshName);

    Ogre::SceneManager* mSceneManager;
    Ogre::RTShader::ShaderGenerator* mShaderGenerator;
    Ogre::Viewport* mViewport;
    Ogre::SceneNode* mDraggableSceneNode;
    Ogre::SceneNode* mCreatureSceneNode;
    Ogre::SceneNode* mTileSceneNode;
    Ogre::SceneNode* mRoomSceneNode;
    Ogre::SceneNode* mLightSceneNode;
    Ogre::SceneNode* mMainMenuSceneNode;
    Ogre::InstanceManager* mInstanceManagerDirt;
    Ogre::InstanceManager* mInstanceManagerCloud;
    Ogre::SceneNode* mHandKeeperNode;
    Ogre::AnimationState* mHandAnimationState;
    uint32_t mHandKeeperHideMask;
    float mHandViewFovY;
    float mHandViewWidth;
    float mHandViewHeight;
    Ogre::Light* mMouseLight;
    Ogre::SceneNode* mMouseLightNode;
    Ogre::TexturePtr mSmokeTexture;
    Ogre::RenderTarget* mSmokeRenderTarget;
    bool mZPrePassEnabled;
    bool mCreatureOverlaysAlwaysDisplayed;
    std::vector<Ogre::SceneNode*> mDummyEntityNodes;
    //! With "Dynamic Shadows" on: the shadow textures and the choice of lights that get them.
    std::unique_ptr<ShadowSetup> mShadowSetup;
};

#endif // BD_RENDERMANAGER_H
