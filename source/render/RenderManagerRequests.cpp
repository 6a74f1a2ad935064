// The render requests of entities: nodes that move, turn, hide and show; map lights and
// particle effects; rendered movable entities; creatures with weapons and animations; the
// keeper hand's contents, carried entities and the vision debug markers.
#include "render/RenderManager.h"

#include "entities/Building.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/MapLight.h"
#include "entities/MovableGameEntity.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "entities/Weapon.h"
#include "game/Player.h"
#include "network/RepeatedError.h"
#include "render/CreatureOverlayStatus.h"
#include "render/MovableTextOverlay.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreAnimationState.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>
#include <OgreTagPoint.h>
#include <OgreViewport.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
// Used both when nodes are created and when they are found again by name, so a change here must
// reach all code that builds such names.
const char* const NODE_SUFFIX = "_node";
const std::string GROUP_GRAPHICS = "Graphics";
// Pi / 180, so 90 degrees become about 1.5708 radians.
const float DEGREES_TO_RADIANS = 0.017453292f;
//! The lowest a map light hangs above the ground it stands on (a light dropped in the editor).
const float MAP_LIGHT_MIN_HEIGHT = 2.0f;

//! How far from its position a creature is drawn, in a direction its name picks.
const float CREATURE_STAND_OFFSET = 0.2f;

// The offset depends on the name alone, so a creature keeps the same one on each move and does not
// jitter. Two names can still fall on the same direction.
Ogre::Vector3 creatureStandOffset(const std::string& name)
{
    // One of eight directions 45 degrees apart, from a hash of the name.
    uint32_t hash = 2166136261u;
    // This is the 32-bit FNV-1a hash: xor first, then multiply, with the unsigned product wrapping
    // around. The cast to uint8_t keeps characters above 127 from being sign-extended, which would
    // give other results where char is signed.
    for (char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    // Three bits of the hash give a number from 0 to 7. For example, 3 gives 135 degrees and an
    // offset of about (-0.14, 0.14, 0).
    const float angle = static_cast<float>((hash >> 13) % 8u) * (3.1415927f / 4.0f);
    return Ogre::Vector3(std::cos(angle), std::sin(angle), 0.0f) * CREATURE_STAND_OFFSET;
}

//! The entity's scene name in the game map: kind prefix + name.
std::string sceneName(const GameEntity* entity)
{
    return entity->getNodeNamePrefix() + entity->getName();
}

//! Detaches a named Ogre entity from wherever it hangs and destroys it.
void destroyEntityIfExists(Ogre::SceneManager* sceneManager, const std::string& name)
{
    // A missing entity is no error, so callers may ask for the removal without knowing whether it
    // was ever created.
    if (!sceneManager->hasEntity(name))
        return;
    Ogre::Entity* ent = sceneManager->getEntity(name);
    ent->detachFromParent();
    sceneManager->destroyEntity(ent);
}

// Vision debug markers.
const char* const VISION_MESH = "Cre_vision_indicator.mesh";

// The name is the marker's identity: a second request with the same name changes nothing, so no
// duplicate reaches createEntity, which would throw. The marker gets its own node at the tile's
// coordinates, at height 0.
void createVisionMarker(Ogre::SceneManager* sceneManager, Ogre::SceneNode* parent, const std::string& name,
                        const Tile* tile)
{
    if (sceneManager->hasEntity(name))
        return;
    Ogre::Entity* marker = sceneManager->createEntity(name, VISION_MESH);
    Ogre::SceneNode* node = parent->createChildSceneNode(name + NODE_SUFFIX);
    node->attachObject(marker);
    node->setPosition(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), 0.0f);
}

// Undoes createVisionMarker and ignores a marker that does not exist. The node's name is derived
// from the marker's name exactly as at creation.
void destroyVisionMarker(Ogre::SceneManager* sceneManager, const std::string& name)
{
    if (!sceneManager->hasEntity(name))
        return;
    Ogre::Entity* marker = sceneManager->getEntity(name);
    if (sceneManager->hasSceneNode(name + NODE_SUFFIX))
    {
        Ogre::SceneNode* node = sceneManager->getSceneNode(name + NODE_SUFFIX);
        // The node is emptied first, so that neither the entity nor the node is destroyed while
        // the other still refers to it.
        node->detachAllObjects();
        sceneManager->destroyEntity(marker);
        sceneManager->destroySceneNode(node);
        return;
    }
    // Reached when the marker has no node of its own name; it is then taken off whatever holds it.
    marker->detachFromParent();
    sceneManager->destroyEntity(marker);
}

// Holds the creature's name and both tile coordinates, so each pair of creature and tile has its
// own marker. Creation and removal must both use this function to agree on the name.
std::string creatureVisionMarkerName(const Creature* creature, const Tile* tile)
{
    return "Vision_indicator_" + creature->getName() + "_" + Helper::toString(tile->getX()) + "_"
        + Helper::toString(tile->getY());
}

// Seat 2 on tile (5, 7) gives "Seat_Vision_indicator2_5_7". The separators keep seat 1 with x 23
// apart from seat 12 with x 3.
std::string seatVisionMarkerName(int32_t seatId, const Tile* tile)
{
    return "Seat_Vision_indicator" + Helper::toString(seatId) + "_" + Helper::toString(tile->getX()) + "_"
        + Helper::toString(tile->getY());
}

// One name for each creature and hand, so a hand holds at most one weapon entity at a time.
std::string weaponEntityName(const Creature* creature, const std::string& hand)
{
    return "Weapon_" + hand + "_" + creature->getName();
}

// ---- numbers the scene cannot take ----

void logNonFinite(const std::string& request, const std::string& entityName)
{
    // Main thread only, as every render request.
    static RepeatedError spell;
    spell.failed("Refused " + request + " of entity=" + logText(entityName) + ": a number that is not finite",
        RepeatedError::Clock::now());
}

// Never null: it starts at the logging function, and setNonFiniteHook puts that one back when
// given null. finiteRequest therefore calls it without a check.
RenderManager::NonFiniteHook nonFiniteHook = &logNonFinite;

//! Whether every number the request is given is finite; if not the hook is told, and the
//! request is refused.
bool finiteRequest(const char* request, const GameEntity* entity, std::initializer_list<float> values)
{
    // Stops at the first bad number, so a request with several of them is reported once per check.
    for (float value : values)
    {
        if (!std::isfinite(value))
        {
            // A null entity is reported with an empty name.
            nonFiniteHook(request, entity != nullptr ? entity->getName() : std::string());
            return false;
        }
    }
    return true;
}

// Checks the three coordinates through the list version above.
bool finiteRequest(const char* request, const GameEntity* entity, const Ogre::Vector3& v)
{
    return finiteRequest(request, entity, {v.x, v.y, v.z});
}
} // namespace

// Replaces the function that is told of refused requests; null restores logging. The refusal
// itself does not depend on the hook.
void RenderManager::setNonFiniteHook(NonFiniteHook hook)
{
    nonFiniteHook = hook != nullptr ? hook : &logNonFinite;
}

// Meshes without texture coordinates keep no tangents.
Ogre::MeshPtr RenderManager::loadMeshWithTangents(const std::string& meshFile)
{
    // A mesh that cannot be loaded throws out of this function. The callers that create entities
    // catch it and log it, so new callers need a try block as well.
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    // An already known mesh is reused, looked for first in the graphics group and then in any
    // group. Only when both lookups fail is it loaded from its file.
    Ogre::MeshPtr mesh = meshes.getByName(meshFile, GROUP_GRAPHICS);
    if (!mesh)
        mesh = meshes.getByName(meshFile, Ogre::RGN_AUTODETECT);
    if (!mesh)
    {
        // The two false arguments ask for no shadow copies of the vertex and index buffers in main
        // memory.
        mesh = meshes.load(meshFile, GROUP_GRAPHICS, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
                           Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false, false);
    }
    unsigned short source = 0;
    unsigned short destination = 0;
    try
    {
        // The call returns true when the mesh already has tangents, so a reused mesh is not built
        // twice. Otherwise it fills in the texture coordinate set to read and the index to write.
        // It throws for a mesh without texture coordinates, which is then returned as it is.
        if (!mesh->suggestTangentVectorBuildParams(Ogre::VES_TANGENT, source, destination))
            mesh->buildTangentVectors(Ogre::VES_TANGENT, source, destination, false, false, false);
    }
    catch (const Ogre::Exception& e)
    {
        BD_LOG_TRIVIAL("No tangents for mesh " + logText(meshFile) + ": " + logText(e.getDescription()));
    }
    return mesh;
}

// ---- nodes ----

void RenderManager::rrAttachEntity(GameEntity* entity)
{
    // Without a render manager the request does nothing; the other requests here have the same
    // guard.
    if (getSingletonPtr() == nullptr)
        return;
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("entityNode!=nullptr");
        return;
    }
    Ogre::SceneNode* parent = entity->getParentSceneNode();
    // An entity with no recorded parent has no place in the scene to return to, so this is not
    // logged.
    if (parent == nullptr)
        return;
    // The node may still hang elsewhere (a carrier, the hand) when the mask clears.
    if (node->getParentSceneNode() != nullptr && node->getParentSceneNode() != parent)
        node->getParentSceneNode()->removeChild(node);
    // Ogre throws when a node that already has a parent is added to another. The test also makes a
    // repeated attach harmless.
    if (node->getParentSceneNode() == nullptr)
        parent->addChild(node);
}

// Takes the node out of the scene without destroying it, so that rrAttachEntity can put it back
// under the recorded parent.
void RenderManager::rrDetachEntity(GameEntity* entity, bool detach)
{
    if (getSingletonPtr() == nullptr)
        return;
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("entityNode!=nullptr");
        return;
    }
    if (!detach)
        return;
    Ogre::SceneNode* parent = entity->getParentSceneNode();
    // Only a node hanging under its recorded parent is taken off. One that hangs in the keeper's
    // hand or on a carrier stays there.
    if (parent != nullptr && node->getParentSceneNode() == parent)
        parent->removeChild(node);
}

void RenderManager::rrMoveEntity(GameEntity* entity, const Ogre::Vector3& position)
{
    // A NaN or infinite coordinate would spread into the node's derived transform and bounds, so
    // it is refused before it reaches Ogre.
    if (!finiteRequest("rrMoveEntity", entity, position))
        return;
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("Entity do not have node=" + logText(entity->getName()));
        return;
    }
    // Creatures on the ground stand a little off their position, each in its own direction,
    // so that two of them at one spot (workers digging one wall) are not drawn inside each
    // other. The game's positions stay as they are: only the picture moves.
    if (entity->getObjectType() == GameEntityType::creature && entity->getIsOnPositionTile())
        node->setPosition(position + creatureStandOffset(entity->getName()));
    else
        node->setPosition(position);
}

// The turn is added to the present orientation, about the node's local x axis: two calls with 45
// degrees leave it turned by 90.
void RenderManager::rrRotateEntity(GameEntity* entity, float degrees)
{
    if (!finiteRequest("rrRotateEntity", entity, {degrees}))
        return;
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("Entity do not have node=" + logText(entity->getName()));
        return;
    }
    node->pitch(Ogre::Radian(degrees * DEGREES_TO_RADIANS), Ogre::Node::TS_LOCAL);
}

void RenderManager::rrOrientEntityToward(MovableGameEntity* entity, const Ogre::Vector3& direction)
{
    if (!finiteRequest("rrOrientEntityToward", entity, direction))
        return;
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    // The node is found by its scene name and not through the entity's node pointer, so the entity
    // must have been created under its game map name.
    const std::string nodeName = sceneName(entity) + NODE_SUFFIX;
    if (!rm->mSceneManager->hasSceneNode(nodeName))
    {
        BD_LOG_WRN("Entity do not have node=" + logText(entity->getName()));
        return;
    }
    Ogre::SceneNode* node = rm->mSceneManager->getSceneNode(nodeName);
    // Meshes face their local negative y axis.
    const Ogre::Vector3 facing = node->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Y;
    if (facing.dotProduct(direction) >= -0.9999f)
        node->rotate(facing.getRotationTo(direction), Ogre::Node::TS_LOCAL);
    else
        node->roll(Ogre::Radian(3.1415927f), Ogre::Node::TS_LOCAL);
}

// ---- map lights ----

void RenderManager::rrCreateMapLight(MapLight* mapLight, bool withLampModel)
{
    // The position and all ten light values are checked before anything is created, so a refused
    // request leaves no half-built light in the scene.
    const Ogre::ColourValue& diffuse = mapLight->getDiffuseColor();
    const Ogre::ColourValue& specular = mapLight->getSpecularColor();
    if (!finiteRequest("rrCreateMapLight", mapLight, mapLight->getPosition())
        || !finiteRequest("rrCreateMapLight", mapLight,
            {diffuse.r, diffuse.g, diffuse.b, specular.r, specular.g, specular.b, mapLight->getAttenuationRange(),
                mapLight->getAttenuationConstant(), mapLight->getAttenuationLinear(),
                mapLight->getAttenuationQuadratic()}))
        return;
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    const std::string name = sceneName(mapLight);
    // Four names come from one scene name: the light adds "_light", the two nodes add "_node" and
    // "_flicker_node", and the lamp model uses the name itself. The destroy functions below find
    // the parts by these names alone, so both sides must change together.
    Ogre::Light* light = rm->mSceneManager->createLight(name + "_light");
    light->setDiffuseColour(mapLight->getDiffuseColor());
    light->setSpecularColour(mapLight->getSpecularColor());
    light->setAttenuation(mapLight->getAttenuationRange(), mapLight->getAttenuationConstant(),
                          mapLight->getAttenuationLinear(), mapLight->getAttenuationQuadratic());

    Ogre::SceneNode* node = rm->mLightSceneNode->createChildSceneNode(name + NODE_SUFFIX);
    // The entity keeps the outer node, so rrMoveEntity moves the lamp and the light together.
    mapLight->setEntityNode(node);
    mapLight->setParentSceneNode(node->getParentSceneNode());
    node->setPosition(mapLight->getPosition());

    if (withLampModel)
    {
        Ogre::Entity* lamp = rm->mSceneManager->createEntity(name, "Lamp.mesh");
        // The lamp holds its own light: it must not shade the floor that light falls on.
        lamp->setCastShadows(false);
        node->attachObject(lamp);
    }

    // The light's node follows the entity, which stands on the ground of its tile; the light
    // itself hangs at the height its level gives it (at least MAP_LIGHT_MIN_HEIGHT), so that it
    // leaves a pool on the floor below rather than grazing it.
    Ogre::SceneNode* flicker = node->createChildSceneNode(name + "_flicker_node");
    // This height is relative to the outer node. A z of 0.5 is raised to 2.0, while a z of 3.0 is
    // kept.
    flicker->setPosition(0.0f, 0.0f, std::max(mapLight->getPosition().z, MAP_LIGHT_MIN_HEIGHT));
    flicker->attachObject(light);
    // As the light sits on a child node of its own, it can be moved through this pointer without
    // moving the lamp.
    mapLight->setFlickerNode(flicker);
}

// Removes only the lamp model; the light and both nodes stay. A light made without a lamp, or one
// whose lamp is already gone, is left alone.
void RenderManager::rrDestroyMapLightVisualIndicator(MapLight* mapLight)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    const std::string name = sceneName(mapLight);
    if (!rm->mSceneManager->hasLight(name + "_light") || !rm->mSceneManager->hasEntity(name))
        return;
    Ogre::Entity* lamp = rm->mSceneManager->getEntity(name);
    lamp->detachFromParent();
    rm->mSceneManager->destroyEntity(lamp);
}

void RenderManager::rrDestroyMapLight(MapLight* mapLight)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    Ogre::SceneManager* scene = rm->mSceneManager;
    const std::string name = sceneName(mapLight);
    // The light stands for the whole group: when it is missing, nothing else is touched, so a
    // second call does nothing.
    if (!scene->hasLight(name + "_light"))
        return;
    Ogre::Light* light = scene->getLight(name + "_light");
    // The light is taken off the flicker node while that node still exists, and destroyed only
    // after that.
    light->detachFromParent();
    if (scene->hasSceneNode(name + NODE_SUFFIX))
    {
        Ogre::SceneNode* node = scene->getSceneNode(name + NODE_SUFFIX);
        if (node->getParentSceneNode() != nullptr)
            node->getParentSceneNode()->removeChild(node);
    }
    scene->destroyLight(light);
    if (scene->hasEntity(name))
        scene->getEntity(name)->detachFromParent();
    // Destroying a node does not destroy its children, so the flicker node needs a call of its
    // own.
    if (scene->hasSceneNode(name + "_flicker_node"))
        scene->destroySceneNode(name + "_flicker_node");
    if (scene->hasSceneNode(name + NODE_SUFFIX))
        scene->destroySceneNode(name + NODE_SUFFIX);
    // Both nodes are gone, so the pointers are cleared; a later request such as rrMoveEntity then
    // finds null and logs it instead of using a dead node.
    mapLight->setFlickerNode(nullptr);
    mapLight->setEntityNode(nullptr);
    mapLight->setParentSceneNode(nullptr);
}

// ---- particle effects ----

Ogre::ParticleSystem* RenderManager::rrEntityAddParticleEffect(GameEntity* entity, const std::string& name,
                                                               const std::string& script)
{
    // An empty script name means no effect and returns nullptr without a log line.
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || script.empty())
        return nullptr;
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("Entity do not have node=" + logText(entity->getName()));
        return nullptr;
    }
    Ogre::ParticleSystem* particleSystem = nullptr;
    try
    {
        // Names of particle systems must be unique in the scene: a repeated name throws just like
        // an unknown script, and both give nullptr.
        particleSystem = rm->mSceneManager->createParticleSystem(name, script);
    }
    catch (const Ogre::Exception& e)
    {
        BD_LOG_ERR("Cannot create particle system=" + logText(name) + ", script=" + logText(script) + ": "
            + logText(e.getDescription()));
        return nullptr;
    }
    node->attachObject(particleSystem);
    return particleSystem;
}

// The system is reached through its own pointer, so this works even when the entity has lost its
// node. The pointer must not be used afterwards.
void RenderManager::rrEntityRemoveParticleEffect(GameEntity* entity, Ogre::ParticleSystem* particleSystem)
{
    (void)entity;
    if (RenderManager* rm = getSingletonPtr())
        rm->destroyParticleSystem(particleSystem);
}

// Shared by the entity effects and the menu effects. Null is accepted, so callers can pass on the
// result of a failed creation.
void RenderManager::destroyParticleSystem(Ogre::ParticleSystem* particleSystem)
{
    if (particleSystem == nullptr)
        return;
    // Works for a system on a scene node as well as for one on a bone, and does nothing when it
    // hangs nowhere.
    particleSystem->detachFromParent();
    mSceneManager->destroyParticleSystem(particleSystem);
}

// ---- rendered movable entities ----

namespace
{
//! Tiles under covering objects: their node is hidden while an opaque object stands there.
void showCoveredTile(RenderedMovableEntity* entity, bool visible)
{
    // The entity may stand outside the map, or on a tile that has no node; there is then nothing
    // to show or hide.
    Tile* tile = entity->getPositionTile();
    if (tile == nullptr || tile->getEntityNode() == nullptr)
        return;
    tile->getEntityNode()->setVisible(visible);
}
} // namespace

void RenderManager::rrCreateRenderedMovableEntity(RenderedMovableEntity* renderedMovableEntity,
                                                  EntityNotificationReason reason)
{
    // The rotation and opacity are checked along with the position, before any node exists.
    if (!finiteRequest("rrCreateRenderedMovableEntity", renderedMovableEntity, renderedMovableEntity->getPosition())
        || !finiteRequest("rrCreateRenderedMovableEntity", renderedMovableEntity,
            {renderedMovableEntity->getRotationAngle(), renderedMovableEntity->getOpacity()}))
        return;
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    const std::string name = entitySceneName(renderedMovableEntity, reason);
    // Entities on the game map go under the room node; those created for any other reason go under
    // the node for draggable objects.
    Ogre::SceneNode* parent = reason == EntityNotificationReason::gameMap ? rm->mRoomSceneNode : rm->mDraggableSceneNode;
    Ogre::SceneNode* node = parent->createChildSceneNode(name + NODE_SUFFIX);
    node->setPosition(renderedMovableEntity->getPosition());
    // The node is new and unturned, so this relative roll about z sets the full angle.
    node->roll(Ogre::Radian(renderedMovableEntity->getRotationAngle() * DEGREES_TO_RADIANS), Ogre::Node::TS_LOCAL);

    Ogre::Entity* ent = nullptr;
    // An entity without a mesh name still gets a node, which can be moved and can carry particle
    // effects.
    if (!renderedMovableEntity->getMeshName().empty())
    {
        const std::string meshFile = renderedMovableEntity->getMeshName() + ".mesh";
        try
        {
            Ogre::MeshPtr mesh = loadMeshWithTangents(meshFile);
            ent = rm->mSceneManager->createEntity(name, mesh);
            node->attachObject(ent);
        }
        catch (const Ogre::Exception& e)
        {
            // After a failed load the function goes on with an empty node. The entity then still
            // has a valid node pointer for later requests.
            BD_LOG_ERR("Cannot create entity=" + logText(name) + " from mesh=" + logText(meshFile) + ": "
                + logText(e.getDescription()));
        }
    }
    renderedMovableEntity->setParentSceneNode(node->getParentSceneNode());
    renderedMovableEntity->setEntityNode(node);

    if (ent != nullptr && renderedMovableEntity->getOpacity() < 1.0f)
        setEntityOpacity(ent, renderedMovableEntity->getOpacity());

    // Only a fully opaque object hides its tile. At an opacity of 0.5 the ground would show
    // through, so the tile stays visible.
    if (renderedMovableEntity->getHideCoveredTile() && renderedMovableEntity->getOpacity() >= 1.0f)
        showCoveredTile(renderedMovableEntity, false);
}

// The reason must be the one given at creation, because the entity's scene name is built from it
// again.
void RenderManager::rrDestroyRenderedMovableEntity(RenderedMovableEntity* renderedMovableEntity,
                                                   EntityNotificationReason reason)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    const std::string name = entitySceneName(renderedMovableEntity, reason);
    Ogre::SceneNode* node = renderedMovableEntity->getEntityNode();
    // An entity whose mesh failed to load has a node but no Ogre entity, so the two are cleaned up
    // separately.
    if (rm->mSceneManager->hasEntity(name))
    {
        Ogre::Entity* ent = rm->mSceneManager->getEntity(name);
        ent->detachFromParent();
        rm->mSceneManager->destroyEntity(ent);
    }
    if (node != nullptr)
        rm->mSceneManager->destroySceneNode(node);
    renderedMovableEntity->setEntityNode(nullptr);
    renderedMovableEntity->setParentSceneNode(nullptr);

    // Objects that never hid their tile must not change its visibility when they go.
    if (!renderedMovableEntity->getHideCoveredTile())
        return;
    Tile* tile = renderedMovableEntity->getPositionTile();
    if (tile == nullptr)
        return;
    Building* building = tile->getCoveringBuilding();
    // The tile comes back when no building covers it, or when the covering building says its mesh
    // should be restored. Otherwise it stays hidden, since the building still takes its place.
    showCoveredTile(renderedMovableEntity, building == nullptr || building->shouldRestoreTileMesh());
}

// Reads the opacity from the entity, so the new value must be stored there before the call. It
// looks only for the game map name.
void RenderManager::rrUpdateEntityOpacity(RenderedMovableEntity* entity)
{
    if (!finiteRequest("rrUpdateEntityOpacity", entity, {entity->getOpacity()}))
        return;
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    const std::string name = sceneName(entity);
    if (!rm->mSceneManager->hasEntity(name))
    {
        BD_LOG_INF("Update opacity: Couldn't find entity: " + logText(name));
        return;
    }
    setEntityOpacity(rm->mSceneManager->getEntity(name), entity->getOpacity());
    // Keeps the tile in step with the rule at creation: an opacity of 1.0 hides it, 0.4 shows it.
    if (entity->getHideCoveredTile())
        showCoveredTile(entity, entity->getOpacity() < 1.0f);
}

// ---- creatures ----

void RenderManager::rrCreateCreature(Creature* creature)
{
    // Only the position is checked here; the scale has its own check in rrScaleCreature.
    if (!finiteRequest("rrCreateCreature", creature, creature->getPosition()))
        return;
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    const CreatureDefinition* def = creature->getDefinition();
    if (def == nullptr)
    {
        BD_LOG_ERR("creature without definition=" + logText(creature->getName()));
        return;
    }
    const std::string name = sceneName(creature);
    Ogre::Entity* ent = nullptr;
    // The entity comes before the node, so a missing mesh leaves the scene and the creature's node
    // pointers unchanged.
    try
    {
        Ogre::MeshPtr mesh = loadMeshWithTangents(def->getMeshName());
        ent = rm->mSceneManager->createEntity(name, mesh);
    }
    catch (const Ogre::Exception& e)
    {
        BD_LOG_ERR("Cannot create creature=" + logText(name) + " from mesh=" + logText(def->getMeshName()) + ": "
            + logText(e.getDescription()));
        return;
    }
    Ogre::SceneNode* node = rm->mCreatureSceneNode->createChildSceneNode(name + NODE_SUFFIX);
    creature->setEntityNode(node);
    node->setPosition(creature->getPosition());
    node->attachObject(ent);
    creature->setParentSceneNode(node->getParentSceneNode());

    // There may be no viewport yet, in which case the overlay is given a null camera.
    Ogre::Camera* camera = rm->mViewport != nullptr ? rm->mViewport->getCamera() : nullptr;
    // The creature holds this object through a plain pointer, and rrDestroyCreature deletes it.
    CreatureOverlayStatus* overlay = new CreatureOverlayStatus(creature, ent, camera);
    creature->setOverlayStatus(overlay);
    overlay->displayHealthOverlay(rm->mCreatureOverlaysAlwaysDisplayed ? MovableTextOverlay::ALWAYS
                                                                       : MovableTextOverlay::HIDDEN);
    rrSetEntityOutline(creature);
}

// A creature without an overlay, for example one whose mesh failed to load, is passed over
// silently.
void RenderManager::rrTemporaryDisplayCreatureOverlay(Creature* creature, float seconds)
{
    if (!finiteRequest("rrTemporaryDisplayCreatureOverlay", creature, {seconds}))
        return;
    if (CreatureOverlayStatus* overlay = creature->getOverlayStatus())
        overlay->displayHealthOverlay(seconds);
}

void RenderManager::rrDestroyCreature(Creature* creature)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    // The overlay was built with a pointer to the Ogre entity, so it goes before that entity is
    // destroyed below. It is deleted even when the entity turns out to be missing; deleting null
    // is harmless.
    delete creature->getOverlayStatus();
    creature->setOverlayStatus(nullptr);
    const std::string name = sceneName(creature);
    if (!rm->mSceneManager->hasEntity(name))
        return;
    Ogre::Entity* ent = rm->mSceneManager->getEntity(name);
    // The entity is taken off its node and the node out of the scene first. The creature's
    // pointers are cleared next, before the objects themselves are destroyed.
    if (Ogre::SceneNode* node = creature->getEntityNode())
    {
        node->detachObject(ent);
        if (node->getParentSceneNode() != nullptr)
            node->getParentSceneNode()->removeChild(node);
    }
    creature->setEntityNode(nullptr);
    creature->setParentSceneNode(nullptr);
    rm->mSceneManager->destroyEntity(ent);
    // The node is looked up by name because the creature's pointer to it has just been cleared.
    if (rm->mSceneManager->hasSceneNode(name + NODE_SUFFIX))
        rm->mSceneManager->destroySceneNode(name + NODE_SUFFIX);
}

// Returns the tag point that holds the weapon, or nullptr when nothing was attached. The
// creature's model needs a bone named "Weapon_" followed by the hand.
Ogre::TagPoint* RenderManager::rrCreateWeapon(Creature* creature, const Weapon* weapon, const std::string& hand)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || weapon == nullptr)
        return nullptr;
    const std::string name = sceneName(creature);
    if (!rm->mSceneManager->hasEntity(name))
        return nullptr;
    Ogre::Entity* ent = rm->mSceneManager->getEntity(name);
    const std::string boneName = "Weapon_" + hand;
    // The skeleton test comes first because an entity without one has no skeleton instance to ask
    // for a bone.
    if (!ent->hasSkeleton() || !ent->getSkeleton()->hasBone(boneName))
    {
        BD_LOG_WRN("Tried to add weapons to entity \"" + logText(ent->getName()) + " \" using model \""
                   + logText(ent->getMesh()->getName()) + "\" that is missing the required bone \"" + boneName + "\"");
        return nullptr;
    }
    Ogre::Entity* weaponEntity = nullptr;
    try
    {
        // The name is unique to creature and hand. Giving a hand a second weapon without
        // rrDestroyWeapon in between makes Ogre throw, and the old weapon stays.
        weaponEntity = rm->mSceneManager->createEntity(weaponEntityName(creature, hand), weapon->getMeshName());
    }
    catch (const Ogre::Exception& e)
    {
        BD_LOG_ERR("Cannot create weapon=" + logText(weapon->getMeshName()) + ": " + logText(e.getDescription()));
        return nullptr;
    }
    // Turns the weapon by -90 degrees about the x axis: its local y axis then points along the
    // bone's negative z, and its z along the bone's y.
    return ent->attachObjectToBone(boneName, weaponEntity,
                                   Ogre::Quaternion(Ogre::Radian(-1.5707964f), Ogre::Vector3::UNIT_X),
                                   Ogre::Vector3::ZERO);
}

void RenderManager::rrDestroyWeapon(Creature* creature, const std::string& hand)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    // A hand without a weapon is accepted, so this may be called before each change of weapon.
    destroyEntityIfExists(rm->mSceneManager, weaponEntityName(creature, hand));
}

void RenderManager::rrScaleCreature(Creature* creature)
{
    // Each level adds 2 percent: level 10 gives 1.2 and level 30 gives 1.6.
    const float scale = static_cast<float>(1.0 + static_cast<double>(creature->getLevel()) * 0.02);
    if (!finiteRequest("rrScaleCreature", creature, {scale}) || getSingletonPtr() == nullptr)
        return;
    Ogre::SceneNode* node = creature->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature->getName()));
        return;
    }
    // Sets the scale outright instead of multiplying it, so repeated calls at one level do not
    // make the creature grow.
    node->setScale(scale, scale, scale);
}

void RenderManager::rrSetObjectAnimationState(MovableGameEntity* entity, const std::string& animation, bool loop)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    const std::string name = sceneName(entity);
    if (!rm->mSceneManager->hasEntity(name))
        return;
    Ogre::Entity* ent = rm->mSceneManager->getEntity(name);
    Ogre::AnimationStateSet* states = ent->getAllAnimationStates();
    // Only a skeletal mesh with animation states goes on; others keep the state they had.
    if (!ent->hasSkeleton() || states == nullptr)
        return;

    // A mesh without the asked animation plays a related one, else "Idle".
    std::string anim = animation;
    // Each pass moves one step closer to idle, so the loop must end: sleep falls back to die, flee
    // to walk, and dig and claim to the first attack, each of which falls back to idle. A new rule
    // must not lead back to an earlier name, or the loop would never stop.
    while (!states->hasAnimationState(anim) && anim != EntityAnimation::idleAnim)
    {
        if (anim == EntityAnimation::sleepAnim)
            anim = EntityAnimation::dieAnim;
        else if (anim == EntityAnimation::fleeAnim)
            anim = EntityAnimation::walkAnim;
        else if (anim == EntityAnimation::digAnim || anim == EntityAnimation::claimAnim)
            anim = EntityAnimation::attack1Anim;
        else
            anim = EntityAnimation::idleAnim;
    }
    // Idle itself may be missing; the entity then keeps its present animation.
    if (!states->hasAnimationState(anim))
        return;
    entity->setAnimationStateObject(setEntityAnimation(ent, anim, loop));
}

// Marks one tile as seen by one creature. rrDestroyCreatureVisualDebug must get the same creature
// and tile, since the marker is found only by the name built from them.
void RenderManager::rrCreateCreatureVisualDebug(Creature* creature, Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || tile == nullptr)
        return;
    createVisionMarker(rm->mSceneManager, rm->mCreatureSceneNode, creatureVisionMarkerName(creature, tile), tile);
}

void RenderManager::rrDestroyCreatureVisualDebug(Creature* creature, Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || tile == nullptr)
        return;
    destroyVisionMarker(rm->mSceneManager, creatureVisionMarkerName(creature, tile));
}

// Seat markers hang under the creature node too, but their names start differently, so a seat and
// a creature can mark one tile together.
void RenderManager::rrCreateSeatVisualDebug(int32_t seatId, Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || tile == nullptr)
        return;
    createVisionMarker(rm->mSceneManager, rm->mCreatureSceneNode, seatVisionMarkerName(seatId, tile), tile);
}

void RenderManager::rrDestroySeatVisualDebug(int32_t seatId, Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || tile == nullptr)
        return;
    destroyVisionMarker(rm->mSceneManager, seatVisionMarkerName(seatId, tile));
}

// ---- keeper hand and carried entities ----

namespace
{
// The state is passed by reference and changed only when the animation is found; without the hand
// entity or the animation, the earlier state stays in place.
void playHandAnimation(Ogre::SceneManager* scene, const std::string& animation, Ogre::AnimationState*& state)
{
    if (!scene->hasEntity("keeperHandEnt"))
        return;
    Ogre::Entity* hand = scene->getEntity("keeperHandEnt");
    if (hand->getAllAnimationStates() == nullptr || !hand->getAllAnimationStates()->hasAnimationState(animation))
        return;
    // The false argument turns looping off, so the gesture plays once.
    state = RenderManager::setEntityAnimation(hand, animation, false);
}
} // namespace

void RenderManager::rrPickUpEntity(GameEntity* entity, Player* localPlayer)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    playHandAnimation(rm->mSceneManager, "Pickup", rm->mHandAnimationState);
    // Picking up sets bit 4 and dropping clears it, while carrying uses bit 2. With separate bits,
    // ending one of these leaves the other in force.
    entity->setHiddenFlags(4, true, true);
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr || rm->mHandKeeperNode == nullptr)
    {
        BD_LOG_ERR("entityNode!=nullptr");
        return;
    }
    // Ogre draws queue groups in ascending order, so held things at 101 are drawn after those in
    // group 50, to which rrDropHand returns them.
    setRenderQueueGroupRecursive(node, 101);
    // A node can have only one parent, so it leaves its old one before the hand takes it.
    if (node->getParentSceneNode() != nullptr)
        node->getParentSceneNode()->removeChild(node);
    rm->mHandKeeperNode->addChild(node);
    // Multiplies the present scale, so a creature drawn at 1.2 becomes 0.06 in the hand and its
    // level still shows.
    node->scale(0.05f, 0.05f, 0.05f);
    // Places the new node in its slot; the player's list must already contain the entity for that.
    layoutEntitiesInHand(localPlayer);
}

void RenderManager::rrDropHand(GameEntity* entity, Player* localPlayer)
{
    if (!finiteRequest("rrDropHand", entity, entity->getPosition()))
        return;
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    playHandAnimation(rm->mSceneManager, "Drop", rm->mHandAnimationState);
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("entityNode!=nullptr");
        return;
    }
    // Only a node that really hangs in the hand is removed; one already attached elsewhere keeps
    // its parent.
    if (rm->mHandKeeperNode != nullptr && node->getParentSceneNode() == rm->mHandKeeperNode)
        rm->mHandKeeperNode->removeChild(node);
    setRenderQueueGroupRecursive(node, 50);
    entity->setHiddenFlags(4, false, true);
    // Replaces the slot offset that layoutEntitiesInHand gave the node with the entity's own
    // position.
    node->setPosition(entity->getPosition());
    if (entity->resizeMeshInHand())
        node->scale(20.0f, 20.0f, 20.0f);
    // Closes the gap left by the dropped entity. It reads the player's list as it is now, so the
    // entity must be out of that list before this call.
    layoutEntitiesInHand(localPlayer);
}

// Slots follow the order of the player's list, so after that order changes, laying it out again is
// all that is needed.
void RenderManager::rrRotateHand(Player* localPlayer)
{
    layoutEntitiesInHand(localPlayer);
}

void RenderManager::layoutEntitiesInHand(Player* localPlayer)
{
    if (getSingletonPtr() == nullptr || localPlayer == nullptr)
        return;
    const std::vector<GameEntity*>& held = localPlayer->getObjectsInHand();
    for (size_t i = 0; i < held.size(); ++i)
    {
        Ogre::SceneNode* node = held[i]->getEntityNode();
        // An entity without a node is skipped but keeps its slot, so the others do not shift.
        if (node == nullptr)
            continue;
        // Rows of six, 0.05 apart: index 0 lands at (0.05, 0), index 5 at (0.30, 0), and index 6
        // starts the next row at (0.05, 0.05). The division is on whole numbers before the cast.
        node->setPosition(static_cast<float>(i % 6 + 1) * 0.05f, static_cast<float>(i / 6) * 0.05f, 0.0f);
    }
}

// Hangs the carried node under the carrier's node, so it follows each move and turn without
// requests of its own.
void RenderManager::rrCarryEntity(GameEntity* carrier, GameEntity* carried)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    Ogre::SceneManager* scene = rm->mSceneManager;
    const std::string carrierNodeName = sceneName(carrier) + NODE_SUFFIX;
    const std::string carriedNodeName = sceneName(carried) + NODE_SUFFIX;
    // Both nodes are checked before anything changes, so a failed request leaves flags and parents
    // as they were.
    if (!scene->hasSceneNode(carrierNodeName) || !scene->hasSceneNode(carriedNodeName))
    {
        BD_LOG_ERR("Cannot carry entity=" + logText(carried->getName()) + " by " + logText(carrier->getName()));
        return;
    }
    Ogre::SceneNode* carrierNode = scene->getSceneNode(carrierNodeName);
    Ogre::SceneNode* carriedNode = scene->getSceneNode(carriedNodeName);
    carried->setHiddenFlags(2, true, true);
    // Without this, the carrier's scale from rrScaleCreature would also enlarge the thing it
    // carries.
    carriedNode->setInheritScale(false);
    if (carriedNode->getParentSceneNode() != nullptr)
        carriedNode->getParentSceneNode()->removeChild(carriedNode);
    carrierNode->addChild(carriedNode);
    // This is relative to the carrier: half a unit up along its z axis.
    carriedNode->setPosition(0.0f, 0.0f, 0.5f);
}

void RenderManager::rrReleaseCarriedEntity(GameEntity* carrier, GameEntity* carried)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    Ogre::SceneManager* scene = rm->mSceneManager;
    const std::string carrierNodeName = sceneName(carrier) + NODE_SUFFIX;
    const std::string carriedNodeName = sceneName(carried) + NODE_SUFFIX;
    if (!scene->hasSceneNode(carrierNodeName) || !scene->hasSceneNode(carriedNodeName))
    {
        BD_LOG_ERR("Cannot release entity=" + logText(carried->getName()) + " from " + logText(carrier->getName()));
        return;
    }
    Ogre::SceneNode* carrierNode = scene->getSceneNode(carrierNodeName);
    Ogre::SceneNode* carriedNode = scene->getSceneNode(carriedNodeName);
    // Removed only if it still hangs on this carrier; a node that has moved on, for example into
    // the hand, keeps its new parent.
    if (carriedNode->getParentSceneNode() == carrierNode)
        carrierNode->removeChild(carriedNode);
    // The flag is cleared after the node has left the carrier, and scale inheritance is then
    // restored, undoing what rrCarryEntity set.
    carried->setHiddenFlags(2, false, true);
    carriedNode->setInheritScale(true);
}
