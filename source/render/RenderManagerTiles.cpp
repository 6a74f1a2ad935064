// Tile meshes: the tile-set mesh turned and coloured for the local player, the bridge mesh
// of water and lava tiles, the selection square, and the fog of war (tiles the local seat
// never saw are drawn as instanced dirt blocks under a cloud), and the furniture that room
// floors show on the client alone.
#include "render/RenderManager.h"
#include "render/RoomDecor.h"

#include "entities/Tile.h"
#include "game/Player.h"
#include "gamemap/GameMap.h"
#include "gamemap/TileSet.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreEntity.h>
#include <OgreInstanceManager.h>
#include <OgreInstancedEntity.h>
#include <OgreMesh.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

namespace
{
// Keeps the scene objects of one tile in step with the tile's state. rrCreateTile makes the tile's
// node and calls rrRefreshTile, which can be called again whenever the tile changes; rrDestroyTile
// takes everything down. The functions share no table of what they made: they find entities and
// nodes by names built from the tile's name and the reason, so creation, refresh and destruction
// must build the same strings. Only the dirt and cloud instances of unrevealed tiles are kept as
// pointers on the tile. Ground mesh, bridge, furniture and selection square hang on nodes below
// the tile's node.
const float DEGREES_TO_RADIANS = 0.017453292f;

// The suffix keeps a tile that hangs under the draggable node from sharing names with the map tile
// of the same name, as the scene manager does not accept two nodes or two entities with one name.
const char* suffixFor(EntityNotificationReason reason)
{
    return reason == EntityNotificationReason::gameMap ? "" : "_dtc";
}

// Root of the scene names built here. The reason's suffix is not part of it, so callers add it
// where both kinds of tile can exist.
std::string tileSceneName(const Tile* tile)
{
    return tile->getNodeNamePrefix() + tile->getName();
}

//! Detaches and destroys the named entity and then its node, the node taken off its parent.
void destroyMeshAndNode(Ogre::SceneManager* scene, const std::string& entityName, const std::string& nodeName)
{
    // The node decides for both: when it is missing, nothing is looked up or destroyed. This makes
    // the call harmless for parts that the tile did not get, such as a bridge on dry ground.
    if (!scene->hasSceneNode(nodeName))
        return;
    Ogre::SceneNode* node = scene->getSceneNode(nodeName);
    if (scene->hasEntity(entityName))
    {
        Ogre::Entity* ent = scene->getEntity(entityName);
        ent->detachFromParent();
        scene->destroyEntity(ent);
    }
    if (node->getParentSceneNode() != nullptr)
        node->getParentSceneNode()->removeChild(node);
    scene->destroySceneNode(node);
}

//! Gives every sub-entity back its mesh's own material. The colour variants are made from
//! the material a sub-entity wears: made from a variant (a tile out of sight, and back in
//! sight) they would keep the variant's look, dark for good.
void wearMeshMaterials(Ogre::Entity* entity)
{
    const Ogre::MeshPtr& mesh = entity->getMesh();
    // Bounded by both counts, so that neither getSubEntity nor getSubMesh is asked for an index it
    // does not have.
    for (unsigned int i = 0; i < entity->getNumSubEntities() && i < mesh->getNumSubMeshes(); ++i)
    {
        const std::string& material = mesh->getSubMesh(i)->getMaterialName();
        // A submesh without a material name leaves its sub-entity as it is, and a sub-entity that
        // already wears the right material is not set again.
        if (!material.empty() && entity->getSubEntity(i)->getMaterialName() != material)
            entity->getSubEntity(i)->setMaterialName(material, mesh->getGroup());
    }
}

//! The node that turns a tile's room furniture.
std::string decorNodeName(const Tile* tile)
{
    return RenderManager::roomDecorEntityName(tile) + "_node";
}

//! The sides of the tile whose neighbour shows another visual (or no tile): 1 -Y, 2 +X, 4 +Y, 8 -X.
unsigned openSides(const Tile* tile, GameMap* gameMap)
{
    const int32_t dx[4] = {0, 1, 0, -1};
    const int32_t dy[4] = {-1, 0, 1, 0};
    unsigned open = 0;
    // Bit number side belongs to the offset at the same index. For a tile at (5, 5) whose
    // neighbours at (5, 4) and (6, 5) differ, the result is 1 | 2 = 3; roomDecorFor finds both
    // bits in its corner 3 and turns the furniture by 270 degrees.
    for (unsigned side = 0; side < 4; ++side)
    {
        const Tile* next = gameMap->getTile(tile->getX() + dx[side], tile->getY() + dy[side]);
        if (next == nullptr || next->getTileVisual() != tile->getTileVisual())
            open |= 1u << side;
    }
    return open;
}

// Accepts null, so callers can pass the tile's instance without a test. The tile still holds the
// pointer afterwards, so the caller has to clear or replace it at once.
void destroyInstance(Ogre::SceneManager* scene, Ogre::InstancedEntity* instance)
{
    if (instance == nullptr)
        return;
    instance->detachFromParent();
    scene->destroyInstancedEntity(instance);
}
} // namespace

// Carries no reason suffix, because furniture is refreshed and destroyed only for tiles of the
// game map.
std::string RenderManager::roomDecorEntityName(const Tile* tile)
{
    return tileSceneName(tile) + "_decor";
}

// Expects that no node of this tile and reason exists yet, since creating a second node with the
// same name throws. The reason picks both the parent node and the name, and the same reason must
// be passed to later refreshes and to rrDestroyTile.
void RenderManager::rrCreateTile(Tile* tile, GameMap* gameMap, Player* localPlayer, EntityNotificationReason reason)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    const std::string nodeName = tileSceneName(tile) + suffixFor(reason) + "_node";
    Ogre::SceneNode* parent = reason == EntityNotificationReason::gameMap ? rm->mTileSceneNode : rm->mDraggableSceneNode;
    Ogre::SceneNode* node = parent->createChildSceneNode(nodeName);
    // Must be set before the refresh below, which returns at once for a tile without a node.
    tile->setEntityNode(node);
    tile->setParentSceneNode(node->getParentSceneNode());
    node->setPosition(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), tile->getZ());
    rrRefreshTile(tile, gameMap, localPlayer, reason);
}

// Brings the scene in line with the tile and can be repeated: existing parts are found by name and
// reused, and the ground entity is replaced only when its mesh changes. Ground comes first, then
// furniture, then the bridge, which only water and lava tiles reach.
void RenderManager::rrRefreshTile(Tile* tile, GameMap* gameMap, Player* localPlayer, EntityNotificationReason reason)
{
    RenderManager* rm = getSingletonPtr();
    Ogre::SceneNode* tileNode = tile->getEntityNode();
    if (rm == nullptr || tileNode == nullptr || gameMap == nullptr)
        return;
    Ogre::SceneManager* scene = rm->mSceneManager;

    const TileSetValue& value = gameMap->getMeshForTile(tile);
    const bool marked = tile->getMarkedForDigging(localPlayer);
    const bool vision = tile->getLocalPlayerHasVision();
    const std::string suffix = suffixFor(reason);
    const std::string meshEntityName = tileSceneName(tile) + suffix + "_tileMesh";
    // The suffix enters twice: a map tile's name ends in "_tileMesh_node", any other in
    // "_dtc_tileMesh_dtc_node". rrDestroyTile spells out the same form, so both must change
    // together.
    const std::string meshNodeName = meshEntityName + suffix + "_node";

    Ogre::Entity* meshEntity = scene->hasEntity(meshEntityName) ? scene->getEntity(meshEntityName) : nullptr;
    // Only the entity goes when the tile set asks for another mesh; its node stays and takes the
    // new entity. An empty new name also removes the old entity, and then nothing is created
    // below.
    if (meshEntity != nullptr && meshEntity->getMesh()->getName() != value.getMeshName())
    {
        meshEntity->detachFromParent();
        scene->destroyEntity(meshEntity);
        meshEntity = nullptr;
    }
    Ogre::SceneNode* meshNode = scene->hasSceneNode(meshNodeName) ? scene->getSceneNode(meshNodeName) : nullptr;

    // A tile still under fog has instances but no entity, so it passes here on every refresh until
    // it is revealed.
    if (meshEntity == nullptr && !value.getMeshName().empty())
    {
        Ogre::MeshPtr mesh;
        try
        {
            // A failed load leaves mesh null. The error is logged and the refresh goes on with the
            // remaining steps, without ground for this tile.
            mesh = loadMeshWithTangents(value.getMeshName());
        }
        catch (const Ogre::Exception& e)
        {
            BD_LOG_ERR("Cannot load tile mesh=" + logText(value.getMeshName()) + ": " + logText(e.getDescription()));
        }
        if (mesh)
        {
            if (meshNode == nullptr)
                meshNode = tileNode->createChildSceneNode(meshNodeName);

            if (tile->getLocalPlayerRevealed())
            {
                // The tile was under fog until now: its block and cloud must go before the real
                // mesh takes their place on the same node, and the tile's pointers are cleared so
                // that they are not destroyed a second time.
                if (tile->getInstancedMeshShown())
                {
                    destroyInstance(scene, tile->getTileInstance());
                    tile->setInstancedEntity(nullptr, marked);
                    destroyInstance(scene, tile->getFogInstance());
                    tile->setFogInstance(nullptr);
                }
                meshEntity = scene->createEntity(meshEntityName, mesh);
                meshNode->attachObject(meshEntity);
                tile->setInstancedMeshShown(false);
            }
            else if (rm->mInstanceManagerDirt != nullptr && rm->mInstanceManagerCloud != nullptr)
            {
                // Unknown ground: a dirt block carrying the dig mark, under a cloud. An
                // instance on a node is placed relative to it, and the node already stands on
                // the tile: the tile's position here would put the block at twice the
                // tile's coordinates.
                const Ogre::Vector3 position = Ogre::Vector3::ZERO;
                // The block is made anew on each refresh, so the old one is destroyed first;
                // otherwise blocks would pile up on the node. The cloud does not depend on the
                // mark and is kept once it exists.
                destroyInstance(scene, tile->getTileInstance());
                tile->setInstancedEntity(nullptr, marked);
                Ogre::InstancedEntity* dirt = rm->mInstanceManagerDirt->createInstancedEntity("DirtInstanced");
                tile->setInstancedEntity(dirt, marked);
                meshNode->attachObject(dirt);
                dirt->setPosition(position);
                if (tile->getFogInstance() == nullptr)
                {
                    Ogre::InstancedEntity* cloud = rm->mInstanceManagerCloud->createInstancedEntity("Fog");
                    tile->setFogInstance(cloud);
                    meshNode->attachObject(cloud);
                    cloud->setPosition(position);
                }
                tile->setInstancedMeshShown(true);
            }
        }
    }

    if (meshNode != nullptr)
    {
        // The turn below is relative to the node's current orientation. Without the reset, a tile
        // turned by 90 degrees would stand at 180 after its second refresh.
        meshNode->resetOrientation();
        // Built as X * Y * Z, so a vertex is turned about Z first, then Y, then X. Swapping the
        // factors changes the result when more than one angle is set.
        Ogre::Quaternion rotation = Ogre::Quaternion::IDENTITY;
        if (value.getRotationX() != 0.0f)
            rotation = rotation
                * Ogre::Quaternion(Ogre::Radian(value.getRotationX() * DEGREES_TO_RADIANS), Ogre::Vector3::UNIT_X);
        if (value.getRotationY() != 0.0f)
            rotation = rotation
                * Ogre::Quaternion(Ogre::Radian(value.getRotationY() * DEGREES_TO_RADIANS), Ogre::Vector3::UNIT_Y);
        if (value.getRotationZ() != 0.0f)
            rotation = rotation
                * Ogre::Quaternion(Ogre::Radian(value.getRotationZ() * DEGREES_TO_RADIANS), Ogre::Vector3::UNIT_Z);
        if (rotation != Ogre::Quaternion::IDENTITY)
            meshNode->rotate(rotation, Ogre::Node::TS_LOCAL);
    }

    if (meshEntity != nullptr)
    {
        // Walls throw shadows onto the floor; the floor itself has nothing under it to shade.
        meshEntity->setCastShadows(tile->getFullness() > 0.0);
        // Setting the material again also drops the variant left by the previous refresh. It has
        // to come before colorizeEntity, which starts from the material the entity wears.
        if (!value.getMaterialName().empty())
        {
            if (value.getMaterialName() == "Gold" && reason != EntityNotificationReason::gameMap)
                meshEntity->setMaterialName("LiftedGold", Ogre::RGN_AUTODETECT);
            else
                meshEntity->setMaterialName(value.getMaterialName(), Ogre::RGN_AUTODETECT);
        }
        // Only a tile with a claimed look passes its seat; others pass null and so no seat colour.
        rm->colorizeEntity(meshEntity, tile->isClaimedVisual() ? tile->getSeat() : nullptr, marked, vision);
    }
    // Stands before the bridge part because the function returns there for every visual but water
    // and lava, and room floors would miss their furniture.
    if (reason == EntityNotificationReason::gameMap)
        rm->refreshRoomDecor(tile, gameMap, vision);

    const TileVisual visual = tile->getTileVisual();
    if (visual != TileVisual::waterGround && visual != TileVisual::lavaGround)
        return;

    const std::string bridgeEntityName = tileSceneName(tile) + suffix + "_bridgeMesh";
    const std::string bridgeNodeName = bridgeEntityName + suffix + "_node";
    // When the bridge is gone only its entity is destroyed. The empty node stays, is found by name
    // if a bridge is built again, and is removed by rrDestroyTile.
    if (!tile->getHasBridge())
    {
        if (scene->hasEntity(bridgeEntityName))
        {
            Ogre::Entity* bridge = scene->getEntity(bridgeEntityName);
            bridge->detachFromParent();
            scene->destroyEntity(bridge);
        }
        return;
    }

    Ogre::Entity* bridge = scene->hasEntity(bridgeEntityName) ? scene->getEntity(bridgeEntityName) : nullptr;
    // The bridge uses the tile's own mesh name, while the ground above uses the one from the tile
    // set, so both can show at once.
    if (bridge == nullptr && !tile->getMeshName().empty())
    {
        try
        {
            Ogre::MeshPtr mesh = loadMeshWithTangents(tile->getMeshName());
            Ogre::SceneNode* bridgeNode = scene->hasSceneNode(bridgeNodeName)
                ? scene->getSceneNode(bridgeNodeName)
                : tileNode->createChildSceneNode(bridgeNodeName);
            bridge = scene->createEntity(bridgeEntityName, mesh);
            bridgeNode->attachObject(bridge);
            bridgeNode->resetOrientation();
        }
        catch (const Ogre::Exception& e)
        {
            BD_LOG_ERR("Cannot load bridge mesh=" + logText(tile->getMeshName()) + ": " + logText(e.getDescription()));
        }
    }
    if (bridge != nullptr)
    {
        wearMeshMaterials(bridge);
        rm->colorizeEntity(bridge, tile->getColorCustomMesh() ? tile->getSeat() : nullptr, marked, vision);
    }
    tileNode->setPosition(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), tile->getZ());
}

// Chooses the furniture anew and changes the scene only where it differs. An empty mesh name means
// no furniture, and this one case covers unrevealed tiles, tiles without a node and visuals
// without decoration.
void RenderManager::refreshRoomDecor(Tile* tile, GameMap* gameMap, bool vision)
{
    Ogre::SceneNode* tileNode = tile->getEntityNode();
    Ogre::SceneManager* scene = mSceneManager;
    // A tile never seen shows what the fog shows; a room floor its furniture.
    RoomDecor decor;
    if (tile->getLocalPlayerRevealed() && tileNode != nullptr)
        decor = roomDecorFor(tile->getTileVisual(), tile->getX(), tile->getY(), openSides(tile, gameMap));
    const std::string entityName = RenderManager::roomDecorEntityName(tile);
    const std::string nodeName = decorNodeName(tile);
    Ogre::Entity* entity = scene->hasEntity(entityName) ? scene->getEntity(entityName) : nullptr;
    // With an empty choice the comparison is against ".mesh" alone, so the old entity is destroyed
    // here and the block below is left to remove the node.
    if (entity != nullptr && entity->getMesh()->getName() != decor.mMesh + ".mesh")
    {
        entity->detachFromParent();
        scene->destroyEntity(entity);
        entity = nullptr;
    }
    if (decor.mMesh.empty())
    {
        destroyMeshAndNode(scene, entityName, nodeName);
        return;
    }
    // tileNode cannot be null here: without it the choice above stays empty and the function has
    // already returned.
    Ogre::SceneNode* node =
        scene->hasSceneNode(nodeName) ? scene->getSceneNode(nodeName) : tileNode->createChildSceneNode(nodeName);
    // Sets the turn absolutely, so repeated refreshes do not add up. At 90 degrees, an edge
    // cluster modelled in the (+X, +Y) corner stands in the (-X, +Y) corner.
    node->setOrientation(Ogre::Quaternion(Ogre::Degree(decor.mRotationZ), Ogre::Vector3::UNIT_Z));
    if (entity == nullptr)
    {
        // Furniture is only for the look: without its mesh (content of an older build, a
        // test's own resources) the floor shows none.
        if (!Ogre::ResourceGroupManager::getSingleton().resourceExistsInAnyGroup(decor.mMesh + ".mesh"))
            return;
        Ogre::MeshPtr mesh;
        try
        {
            mesh = loadMeshWithTangents(decor.mMesh + ".mesh");
        }
        catch (const Ogre::Exception& e)
        {
            BD_LOG_WRN("Cannot load room decoration mesh=" + logText(decor.mMesh) + ": " + logText(e.getDescription()));
            return;
        }
        if (!mesh)
            return;
        entity = scene->createEntity(entityName, mesh);
        // An inlay lies flat on the floor: no shadow of its own.
        entity->setCastShadows(!roomDecorIsInlay(decor));
        node->attachObject(entity);
    }
    // The mesh's own materials must be back before the colouring. Furniture passes neither a seat
    // nor a dig mark, only whether the tile is in sight.
    wearMeshMaterials(entity);
    colorizeEntity(entity, nullptr, false, vision);
}

// Needs the reason the tile was created with, as the names follow from it. Parts below the tile's
// node are taken down before the node itself, and the tile is left without scene pointers, so a
// further refresh or destroy returns at once.
void RenderManager::rrDestroyTile(Tile* tile, EntityNotificationReason reason)
{
    RenderManager* rm = getSingletonPtr();
    Ogre::SceneNode* tileNode = tile->getEntityNode();
    if (rm == nullptr || tileNode == nullptr)
        return;
    Ogre::SceneManager* scene = rm->mSceneManager;
    const std::string name = tileSceneName(tile);
    const std::string suffix = suffixFor(reason);

    destroyMeshAndNode(scene, name + "_selection_indicator", name + "_selection_indicatorNode");
    if (reason == EntityNotificationReason::gameMap)
        destroyMeshAndNode(scene, RenderManager::roomDecorEntityName(tile), decorNodeName(tile));
    destroyMeshAndNode(scene, name + suffix + "_tileMesh", name + suffix + "_tileMesh" + suffix + "_node");
    destroyMeshAndNode(scene, name + suffix + "_bridgeMesh", name + suffix + "_bridgeMesh" + suffix + "_node");

    // The instances hung on the mesh node, which is gone: destroy them before the tile node.
    destroyInstance(scene, tile->getTileInstance());
    tile->setInstancedEntity(nullptr, false);
    destroyInstance(scene, tile->getFogInstance());
    tile->setFogInstance(nullptr);
    tile->setInstancedMeshShown(false);

    if (tileNode->getParentSceneNode() != nullptr)
        tileNode->getParentSceneNode()->removeChild(tileNode);
    scene->destroySceneNode(tileNode);
    tile->setEntityNode(nullptr);
    tile->setParentSceneNode(nullptr);
}

// Makes the selection square on first use and afterwards only shows or hides it, until
// rrDestroyTile removes it.
void RenderManager::rrTemporalMarkTile(Tile* tile)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    Ogre::SceneManager* scene = rm->mSceneManager;
    const std::string name = tileSceneName(tile) + "_selection_indicator";
    Ogre::Entity* square = nullptr;
    if (scene->hasEntity(name))
        square = scene->getEntity(name);
    else
    {
        // This is the name of the map tile's node, without suffix. If the tile has no such node
        // there is nothing to hang the square on, and the call does nothing.
        const std::string tileNodeName = tileSceneName(tile) + "_node";
        if (!scene->hasSceneNode(tileNodeName))
            return;
        square = scene->createEntity(name, "SquareSelector.mesh");
        // With an empty light mask no light of the scene is applied to the square, so its look
        // does not depend on lamps nearby.
        square->setLightMask(0);
        square->setCastShadows(false);
        Ogre::SceneNode* node = scene->getSceneNode(tileNodeName)->createChildSceneNode(name + "Node");
        node->setInheritScale(false);
        node->attachObject(square);
    }
    // Runs for a new square as well, so one made for a tile that is not selected starts hidden.
    square->setVisible(tile->getSelected());
}
