#include "render/RenderManager.h"

#include "entities/Building.h"
#include "entities/MovableGameEntity.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "utils/LogManager.h"

#include <OgreAnimationState.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreOverlaySystem.h>
#include <OgreParticleSystem.h>
#include <OgrePass.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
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
