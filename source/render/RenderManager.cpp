#include "render/RenderManager.h"

#include "entities/Building.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Weapon.h"
#include "entities/MapLight.h"
#include "entities/MovableGameEntity.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "gamemap/TileSet.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <OgreAnimationState.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreOverlaySystem.h>
#include <OgreParticleSystem.h>
#include <OgrePass.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>
#include <OgreSubEntity.h>
#include <OgreTagPoint.h>
#include <OgreTechnique.h>

namespace
{
const char* const dtcSuffix = "_dtc";
const char* const nodeSuffix = "_node";
const char* const opacitySuffix = "##Opacity_";

//! The Ogre entity hanging on an entity's node, if any.
Ogre::Entity* attachedEntity(const GameEntity* entity)
{
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
        return nullptr;
    for (Ogre::MovableObject* obj : node->getAttachedObjects())
    {
        if (obj->getMovableType() == Ogre::EntityFactory::FACTORY_TYPE_NAME)
            return static_cast<Ogre::Entity*>(obj);
    }
    return nullptr;
}

void showTileMesh(Tile* tile, bool visible)
{
    if (tile == nullptr || tile->getEntityNode() == nullptr)
        return;
    tile->getEntityNode()->setVisible(visible);
}
}

RenderManager::RenderManager(Ogre::OverlaySystem* overlaySystem) :
    mSceneManager(nullptr),
    mDraggableSceneNode(nullptr),
    mCreatureSceneNode(nullptr),
    mTileSceneNode(nullptr),
    mRoomSceneNode(nullptr),
    mLightSceneNode(nullptr),
    mMainMenuSceneNode(nullptr)
{
    mSceneManager = Ogre::Root::getSingleton().createSceneManager("DefaultSceneManager", "SceneManager");
    if (overlaySystem != nullptr)
        mSceneManager->addRenderQueueListener(overlaySystem);

    Ogre::SceneNode* root = mSceneManager->getRootSceneNode();
    mDraggableSceneNode = root->createChildSceneNode("Draggable_scene_node");
    mCreatureSceneNode = root->createChildSceneNode("Creature_scene_node");
    mTileSceneNode = root->createChildSceneNode("Tile_scene_node");
    mRoomSceneNode = root->createChildSceneNode("Room_scene_node");
    mLightSceneNode = root->createChildSceneNode("Light_scene_node");
    mMainMenuSceneNode = root->createChildSceneNode("MainMenu_scene_node");
    mDraggableSceneNode->setPosition(0.0f, 0.0f, 3.0f);
}

RenderManager::~RenderManager()
{
    // The scene manager goes with the engine root.
}

std::string RenderManager::entitySceneName(const GameEntity* entity, EntityNotificationReason reason)
{
    std::string name = entity->getNodeNamePrefix() + entity->getName();
    if (reason != EntityNotificationReason::gameMap)
        name += dtcSuffix;
    return name;
}

void RenderManager::rrCreateRenderedMovableEntity(RenderedMovableEntity* renderedMovableEntity,
                                                  EntityNotificationReason reason)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;

    std::string name = entitySceneName(renderedMovableEntity, reason);
    Ogre::Entity* ent = rm->mSceneManager->createEntity(name, renderedMovableEntity->getMeshName() + ".mesh");
    Ogre::SceneNode* parent
        = reason == EntityNotificationReason::gameMap ? rm->mRoomSceneNode : rm->mDraggableSceneNode;
    Ogre::SceneNode* node = parent->createChildSceneNode(name + nodeSuffix);
    node->setPosition(renderedMovableEntity->getPosition());
    node->roll(Ogre::Degree(renderedMovableEntity->getRotationAngle()));
    node->attachObject(ent);
    renderedMovableEntity->setParentSceneNode(parent);
    renderedMovableEntity->setEntityNode(node);

    rrUpdateEntityOpacity(renderedMovableEntity);

    if (renderedMovableEntity->getHideCoveredTile())
        showTileMesh(renderedMovableEntity->getPositionTile(), false);
}

void RenderManager::rrDestroyRenderedMovableEntity(RenderedMovableEntity* renderedMovableEntity,
                                                   EntityNotificationReason reason)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;

    std::string name = entitySceneName(renderedMovableEntity, reason);
    Ogre::SceneNode* node = renderedMovableEntity->getEntityNode();
    if (rm->mSceneManager->hasEntity(name))
    {
        Ogre::Entity* ent = rm->mSceneManager->getEntity(name);
        if (ent->getParentSceneNode() != nullptr)
            ent->getParentSceneNode()->detachObject(ent);
        rm->mSceneManager->destroyEntity(ent);
    }
    if (node != nullptr)
    {
        if (node->getParentSceneNode() != nullptr)
            node->getParentSceneNode()->removeChild(node);
        rm->mSceneManager->destroySceneNode(node);
    }
    renderedMovableEntity->setEntityNode(nullptr);
    renderedMovableEntity->setParentSceneNode(nullptr);

    if (!renderedMovableEntity->getHideCoveredTile())
        return;
    Tile* tile = renderedMovableEntity->getPositionTile();
    if (tile == nullptr)
        return;
    Building* building = tile->getCoveringBuilding();
    if (building == nullptr || building->shouldRestoreTileMesh())
        showTileMesh(tile, true);
}

void RenderManager::rrUpdateEntityOpacity(RenderedMovableEntity* entity)
{
    Ogre::Entity* ent = attachedEntity(entity);
    if (ent == nullptr)
        return;

    float opacity = entity->getOpacity();
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    for (unsigned int i = 0; i < ent->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* sub = ent->getSubEntity(i);
        const Ogre::MaterialPtr& current = sub->getMaterial();
        if (!current)
            continue;
        std::string baseName = current->getName();
        std::string::size_type cut = baseName.find(opacitySuffix);
        if (cut != std::string::npos)
            baseName = baseName.substr(0, cut);

        if (opacity >= 1.0f)
        {
            sub->setMaterialName(baseName, current->getGroup());
            continue;
        }

        // One variant per base material and opacity step, shared by every object.
        int32_t percent = static_cast<int32_t>(opacity * 100.0f + 0.5f);
        std::string variantName = baseName + opacitySuffix + std::to_string(percent);
        Ogre::MaterialPtr variant = materials.getByName(variantName, current->getGroup());
        if (!variant)
        {
            Ogre::MaterialPtr base = materials.getByName(baseName, current->getGroup());
            if (!base)
                continue;
            variant = base->clone(variantName);
            for (Ogre::Technique* technique : variant->getTechniques())
            {
                for (Ogre::Pass* pass : technique->getPasses())
                {
                    pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
                    pass->setDepthWriteEnabled(false);
                    Ogre::ColourValue diffuse = pass->getDiffuse();
                    diffuse.a = opacity;
                    pass->setDiffuse(diffuse);
                }
            }
        }
        sub->setMaterial(variant);
    }
}

void RenderManager::rrMoveEntity(GameEntity* entity, const Ogre::Vector3& position)
{
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_INF("Entity do not have node=" + entity->getName());
        return;
    }
    node->setPosition(position);
}

void RenderManager::rrRotateEntity(GameEntity* entity, float degrees)
{
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("Entity do not have node=" + entity->getName());
        return;
    }
    node->roll(Ogre::Radian(degrees * 0.017453292f));
}

void RenderManager::rrOrientEntityToward(MovableGameEntity* entity, const Ogre::Vector3& direction)
{
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
        return;
    Ogre::Vector3 flat(direction.x, direction.y, 0.0f);
    if (flat.isZeroLength())
        return;
    // Meshes face their local negative y axis.
    node->setDirection(flat, Ogre::Node::TS_PARENT, Ogre::Vector3::NEGATIVE_UNIT_Y);
}

void RenderManager::rrSetObjectAnimationState(MovableGameEntity* entity, const std::string& animation, bool loop)
{
    Ogre::Entity* ent = attachedEntity(entity);
    if (ent == nullptr || !ent->hasSkeleton() || ent->getAllAnimationStates() == nullptr)
        return;

    Ogre::AnimationStateSet* states = ent->getAllAnimationStates();
    // A mesh without the animation plays the next one of this list that it has.
    std::string name = animation;
    if (!states->hasAnimationState(name))
    {
        name.clear();
        for (const std::string* fallback : {&EntityAnimation::walkAnim, &EntityAnimation::idleAnim})
        {
            if (states->hasAnimationState(*fallback))
            {
                name = *fallback;
                break;
            }
        }
    }
    if (name.empty())
        return;

    for (auto& pair : states->getAnimationStates())
        pair.second->setEnabled(false);
    Ogre::AnimationState* state = states->getAnimationState(name);
    state->setTimePosition(0.0f);
    state->setLoop(loop);
    state->setEnabled(true);
    entity->setAnimationStateObject(state);
}

Ogre::ParticleSystem* RenderManager::rrEntityAddParticleEffect(GameEntity* entity, const std::string& name,
                                                               const std::string& script)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || script.empty())
        return nullptr;
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
        return nullptr;
    Ogre::ParticleSystem* particleSystem = rm->mSceneManager->createParticleSystem(name, script);
    node->attachObject(particleSystem);
    return particleSystem;
}

void RenderManager::rrEntityRemoveParticleEffect(GameEntity* entity, Ogre::ParticleSystem* particleSystem)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || particleSystem == nullptr)
        return;
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node != nullptr && particleSystem->getParentSceneNode() == node)
        node->detachObject(particleSystem);
    rm->mSceneManager->destroyParticleSystem(particleSystem);
}

void RenderManager::rrDetachEntity(GameEntity* entity, bool detach)
{
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("entityNode!=nullptr");
        return;
    }
    if (detach && node->getParentSceneNode() != nullptr)
        node->getParentSceneNode()->removeChild(node);
}

void RenderManager::rrAttachEntity(GameEntity* entity)
{
    Ogre::SceneNode* node = entity->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("entityNode!=nullptr");
        return;
    }
    Ogre::SceneNode* parent = entity->getParentSceneNode();
    if (parent != nullptr && node->getParentSceneNode() == nullptr)
        parent->addChild(node);
}

void RenderManager::rrCarryEntity(Creature* carrier, GameEntity* carried)
{
    (void)carrier;
    carried->setHiddenFlags(2, true, true);
}

void RenderManager::rrReleaseCarriedEntity(Creature* carrier, GameEntity* carried)
{
    (void)carrier;
    carried->setHiddenFlags(2, false, true);
}

void RenderManager::rrPickUpEntity(GameEntity* entity, Player* localPlayer)
{
    (void)localPlayer;
    entity->setHiddenFlags(4, true, true);
    if (Ogre::SceneNode* node = entity->getEntityNode())
        node->scale(0.05f, 0.05f, 0.05f);
}

void RenderManager::rrDropHand(GameEntity* entity, Player* localPlayer)
{
    (void)localPlayer;
    entity->setHiddenFlags(4, false, true);
    if (!entity->resizeMeshInHand())
        return;
    if (Ogre::SceneNode* node = entity->getEntityNode())
        node->scale(20.0f, 20.0f, 20.0f);
}

// ---- tiles ----

namespace
{
const char* const selectionSuffix = "_selection_indicator";
const char* const lightSuffix = "_light";
const char* const flickerSuffix = "_flicker_node";
const char* const lampSuffix = "_lamp";
const char* const selectionMesh = "SquareSelector.mesh";
const char* const lampMesh = "Lamp.mesh";
const char* const visionMarkerMesh = "Cube.mesh";

std::string visionMarkerName(int32_t seatId, const Tile* tile)
{
    return "Vision_indicator_" + Helper::toString(seatId) + "_" + Helper::toString(tile->getX()) + "_"
        + Helper::toString(tile->getY());
}

void destroyEntityIfExists(Ogre::SceneManager* sceneManager, const std::string& name)
{
    if (!sceneManager->hasEntity(name))
        return;
    Ogre::Entity* ent = sceneManager->getEntity(name);
    if (ent->getParentSceneNode() != nullptr)
        ent->getParentSceneNode()->detachObject(ent);
    sceneManager->destroyEntity(ent);
}

//! A small marker on a tile (vision debug displays).
void createVisionMarker(Ogre::SceneManager* sceneManager, Ogre::SceneNode* parent, const std::string& name,
    const Tile* tile)
{
    if (sceneManager->hasEntity(name))
        return;
    Ogre::Entity* marker = sceneManager->createEntity(name, visionMarkerMesh);
    Ogre::SceneNode* node = parent->createChildSceneNode(name + nodeSuffix);
    node->setPosition(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), 0.0f);
    node->setScale(0.1f, 0.1f, 0.1f);
    node->attachObject(marker);
}

void destroyVisionMarker(Ogre::SceneManager* sceneManager, const std::string& name)
{
    destroyEntityIfExists(sceneManager, name);
    if (sceneManager->hasSceneNode(name + nodeSuffix))
        sceneManager->destroySceneNode(name + nodeSuffix);
}
}

void RenderManager::rrCreateTile(Tile* tile, GameMap* gameMap, Player* localPlayer, EntityNotificationReason reason)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    std::string name = entitySceneName(tile, reason);
    Ogre::SceneNode* parent = reason == EntityNotificationReason::gameMap ? rm->mTileSceneNode : rm->mDraggableSceneNode;
    Ogre::SceneNode* node = parent->createChildSceneNode(name + nodeSuffix);
    tile->setParentSceneNode(parent);
    tile->setEntityNode(node);
    rrRefreshTile(tile, gameMap, localPlayer, reason);
}

void RenderManager::rrRefreshTile(Tile* tile, GameMap* gameMap, Player* localPlayer, EntityNotificationReason reason)
{
    RenderManager* rm = getSingletonPtr();
    Ogre::SceneNode* node = tile->getEntityNode();
    if (rm == nullptr || node == nullptr || gameMap == nullptr)
        return;

    std::string name = entitySceneName(tile, reason);
    destroyEntityIfExists(rm->mSceneManager, name);

    const TileSetValue& value = gameMap->getMeshForTile(tile);
    if (!value.getMeshName().empty())
    {
        Ogre::Entity* ent = rm->mSceneManager->createEntity(name, value.getMeshName());
        node->resetOrientation();
        if (value.getRotationX() != 0.0f)
            node->pitch(Ogre::Degree(value.getRotationX()), Ogre::Node::TS_PARENT);
        if (value.getRotationY() != 0.0f)
            node->yaw(Ogre::Degree(value.getRotationY()), Ogre::Node::TS_PARENT);
        if (value.getRotationZ() != 0.0f)
            node->roll(Ogre::Degree(value.getRotationZ()), Ogre::Node::TS_PARENT);
        if (!value.getMaterialName().empty())
            ent->setMaterialName(value.getMaterialName());

        const Seat* seat = tile->isClaimedVisual() ? tile->getSeat() : nullptr;
        rm->colorizeEntity(ent, seat, tile->getMarkedForDigging(localPlayer), tile->getLocalPlayerHasVision());
        node->attachObject(ent);
    }
    node->setPosition(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), tile->getPosition().z);
}

void RenderManager::rrDestroyTile(Tile* tile, EntityNotificationReason reason)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    std::string name = entitySceneName(tile, reason);
    destroyEntityIfExists(rm->mSceneManager, name);
    destroyEntityIfExists(rm->mSceneManager, name + selectionSuffix);
    Ogre::SceneNode* node = tile->getEntityNode();
    if (node != nullptr)
    {
        if (node->getParentSceneNode() != nullptr)
            node->getParentSceneNode()->removeChild(node);
        rm->mSceneManager->destroySceneNode(node);
    }
    tile->setEntityNode(nullptr);
    tile->setParentSceneNode(nullptr);
}

void RenderManager::rrTemporalMarkTile(Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    Ogre::SceneNode* node = tile->getEntityNode();
    if (rm == nullptr || node == nullptr)
        return;
    // The square is made the first time the tile is selected and kept.
    std::string name = tile->getNodeNamePrefix() + tile->getName() + selectionSuffix;
    Ogre::Entity* square = nullptr;
    if (rm->mSceneManager->hasEntity(name))
        square = rm->mSceneManager->getEntity(name);
    else if (tile->getSelected())
    {
        square = rm->mSceneManager->createEntity(name, selectionMesh);
        node->attachObject(square);
    }
    if (square != nullptr)
        square->setVisible(tile->getSelected());
}

// ---- map lights ----

void RenderManager::rrCreateMapLight(MapLight* mapLight, bool withLampModel)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    std::string name = mapLight->getNodeNamePrefix() + mapLight->getName();
    Ogre::Light* light = rm->mSceneManager->createLight(name + lightSuffix);
    light->setType(Ogre::Light::LT_POINT);
    light->setDiffuseColour(mapLight->getDiffuseColor());
    light->setSpecularColour(mapLight->getSpecularColor());
    light->setAttenuation(mapLight->getAttenuationRange(), mapLight->getAttenuationConstant(),
                          mapLight->getAttenuationLinear(), mapLight->getAttenuationQuadratic());

    Ogre::SceneNode* node = rm->mLightSceneNode->createChildSceneNode(name + nodeSuffix);
    node->setPosition(mapLight->getPosition());
    Ogre::SceneNode* flicker = node->createChildSceneNode(name + flickerSuffix);
    flicker->attachObject(light);
    mapLight->setParentSceneNode(rm->mLightSceneNode);
    mapLight->setEntityNode(node);
    mapLight->setFlickerNode(flicker);

    if (withLampModel)
    {
        Ogre::Entity* lamp = rm->mSceneManager->createEntity(name + lampSuffix, lampMesh);
        node->attachObject(lamp);
    }
}

void RenderManager::rrDestroyMapLightVisualIndicator(MapLight* mapLight)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    destroyEntityIfExists(rm->mSceneManager, mapLight->getNodeNamePrefix() + mapLight->getName() + lampSuffix);
}

void RenderManager::rrDestroyMapLight(MapLight* mapLight)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    std::string name = mapLight->getNodeNamePrefix() + mapLight->getName();
    if (rm->mSceneManager->hasLight(name + lightSuffix))
    {
        Ogre::Light* light = rm->mSceneManager->getLight(name + lightSuffix);
        if (light->getParentSceneNode() != nullptr)
            light->getParentSceneNode()->detachObject(light);
        rm->mSceneManager->destroyLight(light);
    }
    if (Ogre::SceneNode* flicker = mapLight->getFlickerNode())
        rm->mSceneManager->destroySceneNode(flicker);
    mapLight->setFlickerNode(nullptr);
    if (Ogre::SceneNode* node = mapLight->getEntityNode())
    {
        if (node->getParentSceneNode() != nullptr)
            node->getParentSceneNode()->removeChild(node);
        rm->mSceneManager->destroySceneNode(node);
    }
    mapLight->setEntityNode(nullptr);
    mapLight->setParentSceneNode(nullptr);
}

// ---- seats and hand ----

void RenderManager::rrCreateSeatVisualDebug(int32_t seatId, Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    createVisionMarker(rm->mSceneManager, rm->mTileSceneNode, visionMarkerName(seatId, tile), tile);
}

void RenderManager::rrDestroySeatVisualDebug(int32_t seatId, Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    destroyVisionMarker(rm->mSceneManager, visionMarkerName(seatId, tile));
}

// ---- creatures ----

void RenderManager::rrCreateCreature(Creature* creature)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || creature == nullptr || creature->getDefinition() == nullptr)
        return;
    const std::string name = entitySceneName(creature, EntityNotificationReason::gameMap);
    Ogre::Entity* ent = rm->mSceneManager->createEntity(name, creature->getDefinition()->getMeshName());
    Ogre::SceneNode* node = rm->mCreatureSceneNode->createChildSceneNode(name + nodeSuffix);
    node->setPosition(creature->getPosition());
    node->attachObject(ent);
    creature->setEntityNode(node);
    creature->setParentSceneNode(rm->mCreatureSceneNode);
}

void RenderManager::rrDestroyCreature(Creature* creature)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || creature == nullptr)
        return;
    const std::string name = entitySceneName(creature, EntityNotificationReason::gameMap);
    if (!rm->mSceneManager->hasEntity(name))
        return;
    Ogre::Entity* ent = rm->mSceneManager->getEntity(name);
    Ogre::SceneNode* node = creature->getEntityNode();
    if (node != nullptr)
    {
        node->detachObject(ent);
        rm->mCreatureSceneNode->removeChild(node);
    }
    creature->setEntityNode(nullptr);
    creature->setParentSceneNode(nullptr);
    rm->mSceneManager->destroyEntity(ent);
    if (rm->mSceneManager->hasSceneNode(name + nodeSuffix))
        rm->mSceneManager->destroySceneNode(name + nodeSuffix);
}

namespace
{
std::string weaponEntityName(const Creature* creature, const std::string& hand)
{
    return "Weapon_" + hand + "_" + creature->getName();
}
} // namespace

Ogre::TagPoint* RenderManager::rrCreateWeapon(Creature* creature, const Weapon* weapon, const std::string& hand)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || creature == nullptr || weapon == nullptr)
        return nullptr;
    const std::string name = entitySceneName(creature, EntityNotificationReason::gameMap);
    if (!rm->mSceneManager->hasEntity(name))
        return nullptr;
    Ogre::Entity* ent = rm->mSceneManager->getEntity(name);
    const std::string boneName = "Weapon_" + hand;
    if (!ent->hasSkeleton() || !ent->getSkeleton()->hasBone(boneName))
    {
        BD_LOG_WRN("Tried to add weapons to entity \"" + ent->getName() + " \" using model \""
            + ent->getMesh()->getName() + "\" that is missing the required bone \"" + boneName + "\"");
        return nullptr;
    }
    Ogre::Entity* weaponEntity = rm->mSceneManager->createEntity(weaponEntityName(creature, hand), weapon->getMeshName());
    return ent->attachObjectToBone(boneName, weaponEntity,
        Ogre::Quaternion(Ogre::Radian(-1.5707964f), Ogre::Vector3::UNIT_X));
}

void RenderManager::rrDestroyWeapon(Creature* creature, const std::string& hand)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || creature == nullptr)
        return;
    destroyEntityIfExists(rm->mSceneManager, weaponEntityName(creature, hand));
}

void RenderManager::rrScaleCreature(Creature* creature)
{
    if (getSingletonPtr() == nullptr || creature == nullptr)
        return;
    Ogre::SceneNode* node = creature->getEntityNode();
    if (node == nullptr)
    {
        BD_LOG_ERR("creature=" + creature->getName());
        return;
    }
    const float scale = static_cast<float>(1.0 + static_cast<double>(creature->getLevel()) * 0.02);
    node->setScale(scale, scale, scale);
}

namespace
{
std::string creatureVisionMarkerName(const Creature* creature, const Tile* tile)
{
    return "Vision_indicator_" + creature->getName() + "_" + Helper::toString(tile->getX()) + "_"
        + Helper::toString(tile->getY());
}
} // namespace

void RenderManager::rrCreateCreatureVisualDebug(Creature* creature, Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || creature == nullptr || tile == nullptr)
        return;
    createVisionMarker(rm->mSceneManager, rm->mTileSceneNode, creatureVisionMarkerName(creature, tile), tile);
}

void RenderManager::rrDestroyCreatureVisualDebug(Creature* creature, Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || creature == nullptr || tile == nullptr)
        return;
    destroyVisionMarker(rm->mSceneManager, creatureVisionMarkerName(creature, tile));
}

void RenderManager::rrRotateHand(Player* localPlayer)
{
    if (getSingletonPtr() == nullptr || localPlayer == nullptr)
        return;
    // Held entities are lined up in hand order, one unit apart.
    float offset = 0.0f;
    for (GameEntity* entity : localPlayer->getObjectsInHand())
    {
        if (Ogre::SceneNode* node = entity->getEntityNode())
            node->setPosition(offset, 0.0f, 0.0f);
        offset += 1.0f;
    }
}

// ---- materials ----

void RenderManager::colorizeEntity(Ogre::Entity* ent, const Seat* seat, bool markedForDigging, bool playerHasVision)
{
    for (unsigned int i = 0; i < ent->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* sub = ent->getSubEntity(i);
        if (!sub->getMaterial())
            continue;
        std::string name = sub->getMaterialName();
        std::string::size_type cut = name.find("##");
        if (name.size() > 1 && cut != std::string::npos)
            name = name.substr(0, cut);
        sub->setMaterialName(colorizeMaterial(name, seat, markedForDigging, playerHasVision),
                             Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    }
}

std::string RenderManager::colorizeMaterial(const std::string& materialName, const Seat* seat, bool markedForDigging,
                                            bool playerHasVision)
{
    if (seat == nullptr && !markedForDigging && playerHasVision)
        return materialName;

    std::string variantName = materialName;
    variantName += seat != nullptr ? "Color_" + seat->getColorId() + "_" : std::string("Color_null_");
    if (markedForDigging)
        variantName += "dig_";
    else if (!playerHasVision)
        variantName += "novision_";

    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (materials.resourceExists(variantName, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME))
        return variantName;

    Ogre::MaterialPtr base
        = materials.getByName(materialName, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    if (!base)
        return materialName;
    Ogre::MaterialPtr variant = base->clone(variantName);

    for (Ogre::Technique* technique : variant->getTechniques())
    {
        if (technique->getNumPasses() == 0 || technique->getName().find("ZPrePassScheme") != std::string::npos)
            continue;
        if (markedForDigging)
        {
            const Ogre::ColourValue yellow(1.0f, 1.0f, 0.0f, 1.0f);
            for (Ogre::Pass* pass : technique->getPasses())
            {
                pass->setAmbient(yellow);
                pass->setDiffuse(yellow);
                pass->setSpecular(yellow);
                pass->setSelfIllumination(yellow);
            }
        }
        else if (!playerHasVision)
        {
            Ogre::Pass* pass = technique->getPass(0);
            auto darken = [](Ogre::ColourValue c) { return Ogre::ColourValue(0.1f, 0.1f, 0.1f, c.a); };
            pass->setDiffuse(darken(pass->getDiffuse()));
            pass->setSpecular(darken(pass->getSpecular()));
            pass->setAmbient(darken(pass->getAmbient()));
            pass->setSelfIllumination(darken(pass->getSelfIllumination()));
        }
        if (seat != nullptr)
        {
            Ogre::Pass* last = technique->getPass(static_cast<unsigned short>(technique->getNumPasses() - 1));
            if (last->hasFragmentProgram())
            {
                Ogre::GpuProgramParametersSharedPtr params = last->getFragmentProgramParameters();
                if (params->_findNamedConstantDefinition("seatColor") != nullptr)
                {
                    Ogre::ColourValue colour = seat->getColorValue();
                    colour.a = 1.0f;
                    params->setNamedConstant("seatColor", colour);
                }
            }
        }
    }
    return variantName;
}
