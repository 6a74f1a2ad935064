// The client side of map objects, without a window: the scene graph works headless once
// meshes can be built in memory.
#include "EntityTestFixture.h"

#include "entities/BuildingObject.h"
#include "render/RenderManager.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreEntity.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreAnimationState.h>
#include <OgreSceneNode.h>
#include <OgreMesh.h>
#include <OgreSkeleton.h>
#include <OgreSkeletonManager.h>
#include <OgreSubEntity.h>

using namespace entitytest;

namespace
{
// Fixture with an Ogre scene that has no render system and no window. Three things stand in for
// them: buffers kept in main memory, the built-in materials and a plane mesh made in code. The
// tests put objects on the client map and ask the scene manager by name what was created.
class EntityClientMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log manager has to exist before Root, which would otherwise create its own. The last
        // argument keeps the log out of the file system.
        mOgreLog = new Ogre::LogManager();
        mOgreLog->createLog("EntityClientMeshTest.log", true, false, true);
        mRoot = new Ogre::Root("", "", "");
        // Gives Ogre plain memory buffers, so vertex and index data can be created without a
        // render system. It must be there before createPlane below.
        mBuffers = new Ogre::DefaultHardwareBufferManager();
        Ogre::MaterialManager::getSingleton().initialise();
        // Registers the mesh under the resource name that an object with mesh name "Barrel" ends
        // up asking for, so no file is needed.
        Ogre::MeshManager::getSingleton().createPlane("Barrel.mesh", Ogre::RGN_DEFAULT,
                                                      Ogre::Plane(Ogre::Vector3::UNIT_Z, 0.0f), 1.0f, 1.0f);
        mRenderManager = new RenderManager(nullptr);
        // The false argument makes this a client map. At 4 by 4 it is just large enough for the
        // tile (1, 2) and the position (2, 3) used below.
        mMap = new GameMap(false, GameMapType::gameMap);
        ASSERT_TRUE(mMap->createNewMap(4, 4));
    }

    // The map goes first, while the render manager and scene still exist. The buffer manager
    // outlives Root because meshes freed by Root give their buffers back to it, and the log
    // manager goes last because Root still logs while shutting down.
    void TearDown() override
    {
        delete mMap;
        delete mRenderManager;
        delete mRoot;
        delete mBuffers;
        delete mOgreLog;
    }

    Ogre::SceneManager* scene() { return mRenderManager->getSceneManager(); }

    // A member is constructed before SetUp runs, so lines logged during set-up would be captured
    // too.
    LogCapture mLog;
    Ogre::LogManager* mOgreLog = nullptr;
    Ogre::Root* mRoot = nullptr;
    Ogre::DefaultHardwareBufferManager* mBuffers = nullptr;
    RenderManager* mRenderManager = nullptr;
    GameMap* mMap = nullptr;
};
}

TEST_F(EntityClientMeshTest, MeshLifecycleNamesOpacityMovesAndHiding)
{
    BuildingObject obj(mMap);
    obj.setName("Lamp_7");
    obj.setMeshName("Barrel");
    obj.setMeshOpacity(0.5f);
    obj.createMesh(EntityNotificationReason::gameMap);
    // Ogre throws when a second entity of the same name is created, so the repeated call has to do
    // nothing.
    obj.createMesh(EntityNotificationReason::gameMap); // once

    ASSERT_TRUE(scene()->hasEntity("7-Lamp_7"));
    ASSERT_NE(obj.getEntityNode(), nullptr);
    EXPECT_EQ(obj.getEntityNode()->getName(), "7-Lamp_7_node");
    EXPECT_EQ(obj.getParentSceneNode(), mRenderManager->getRoomSceneNode());
    Ogre::Entity* ent = scene()->getEntity("7-Lamp_7");
    // The suffix is the opacity on a scale of 255: 0.5 * 255 = 127.5, cut to 127. The leading 7 in
    // the entity name is the number of the kind buildingObject.
    EXPECT_EQ(ent->getSubEntity(0)->getMaterialName(), "BaseWhite_alpha_127");

    obj.setMeshOpacity(1.0f);
    EXPECT_EQ(ent->getSubEntity(0)->getMaterialName(), "BaseWhite");

    // Hiding detaches the node until no reason is left.
    obj.setHiddenFlags(2, true, true);
    // Two separate bits are now set, 2 + 4 = 6. Clearing 2 leaves 4, so the node stays detached;
    // clearing 4 leaves 0 and the node returns to its former parent.
    obj.setHiddenFlags(4, true, true);
    EXPECT_EQ(obj.getEntityNode()->getParentSceneNode(), nullptr);
    obj.setHiddenFlags(2, false, true);
    EXPECT_EQ(obj.getEntityNode()->getParentSceneNode(), nullptr);
    obj.setHiddenFlags(4, false, true);
    EXPECT_EQ(obj.getEntityNode()->getParentSceneNode(), mRenderManager->getRoomSceneNode());

    // Moving on the client moves the node.
    obj.setPosition(Ogre::Vector3(2.0f, 3.0f, 0.0f));
    EXPECT_EQ(obj.getEntityNode()->getPosition(), obj.getPosition());

    // The object is a local while the map lives until TearDown, so it is taken off its tile before
    // it goes out of scope.
    obj.removeEntityFromPositionTile();
    obj.destroyMesh(EntityNotificationReason::gameMap);
    EXPECT_FALSE(scene()->hasEntity("7-Lamp_7"));
    EXPECT_FALSE(scene()->hasSceneNode("7-Lamp_7_node"));
    EXPECT_EQ(obj.getEntityNode(), nullptr);
}

TEST_F(EntityClientMeshTest, ObjectsOfTheEditorsContainerGetTheirOwnNames)
{
    BuildingObject obj(mMap);
    obj.setName("Lamp_7");
    obj.setMeshName("Barrel");
    // The reason decides both the "_dtc" suffix and the parent node. With the suffix, an object of
    // the same name on the game map can share the scene without a name clash.
    obj.createMesh(EntityNotificationReason::draggableTileContainer);
    EXPECT_TRUE(scene()->hasEntity("7-Lamp_7_dtc"));
    EXPECT_EQ(obj.getParentSceneNode(), mRenderManager->getDraggableSceneNode());
    obj.destroyMesh(EntityNotificationReason::draggableTileContainer);
    EXPECT_FALSE(scene()->hasEntity("7-Lamp_7_dtc"));
}

TEST_F(EntityClientMeshTest, NodeRequestsWithoutANodeOnlyLog)
{
    // createMesh is not called here, so the object has no node. Each request has to log and return
    // instead of using the missing node.
    BuildingObject obj(mMap);
    obj.setName("Ghost");
    RenderManager::rrMoveEntity(&obj, Ogre::Vector3::ZERO);
    RenderManager::rrRotateEntity(&obj, 90.0f);
    RenderManager::rrDetachEntity(&obj, true);
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{"Entity do not have node=Ghost",
                                  "Entity do not have node=Ghost", "entityNode!=nullptr"}));
    ASSERT_FALSE(mLog.lines().empty());
    // The first captured line is already the one from the move, so set-up may not log anything, at
    // whatever level.
    EXPECT_EQ(mLog.lines()[0].message, "Entity do not have node=Ghost");
}

TEST_F(EntityClientMeshTest, ObjectHidingItsTileShowsItAgainUnlessItsBuildingKeepsItHidden)
{
    Tile* tile = mMap->getTile(1, 2);
    tile->createMesh(EntityNotificationReason::gameMap);
    ASSERT_NE(tile->getEntityNode(), nullptr);
    EXPECT_EQ(tile->getEntityNode()->getName(), "4-" + tile->getName() + "_node");
    // Stands for the tile's mesh: what the node shows follows the node's visibility.
    Ogre::Entity* probe = scene()->createEntity("probe", "Barrel.mesh");
    tile->getEntityNode()->attachObject(probe);

    TestBuilding room(mMap);
    room.setName("Room_1");
    // The uncovered round has to come first: it ends with the probe visible, so the second round
    // can again show that createMesh hides it. The other way round the probe would start hidden.
    for (bool coveredByRoom : {false, true})
    {
        BuildingObject obj(mMap, room, "Barrel", tile, 0.0f, true);
        obj.createMesh(EntityNotificationReason::gameMap);
        EXPECT_FALSE(probe->getVisible());
        if (coveredByRoom)
            tile->setCoveringBuilding(&room); // a room keeps the tile mesh hidden
        obj.destroyMesh(EntityNotificationReason::gameMap);
        EXPECT_EQ(probe->getVisible(), !coveredByRoom);
    }
    // The room is a local and must not stay referenced by the tile. The probe does not belong to
    // the tile, so it is detached and destroyed before the tile's node goes.
    tile->setCoveringBuilding(nullptr);
    tile->getEntityNode()->detachObject(probe);
    scene()->destroyEntity(probe);
    tile->destroyMesh(EntityNotificationReason::gameMap);
}

TEST_F(EntityClientMeshTest, AnimationFallsBackToIdleAndIsStoredInTheEntity)
{
    // The last argument marks the skeleton as manual, so Ogre does not look for a file of that
    // name.
    Ogre::SkeletonPtr skeleton = Ogre::SkeletonManager::getSingleton().create("Walker.skeleton", Ogre::RGN_DEFAULT, true);
    skeleton->createBone("root");
    skeleton->createAnimation("Idle", 2.0f);
    skeleton->createAnimation("Dig", 1.0f);
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createPlane(
        "Walker.mesh", Ogre::RGN_DEFAULT, Ogre::Plane(Ogre::Vector3::UNIT_Z, 0.0f), 1.0f, 1.0f);
    // An entity takes its animation states from the skeleton when it is created, so the mesh needs
    // its skeleton before createMesh.
    mesh->setSkeletonName("Walker.skeleton");

    BuildingObject obj(mMap);
    obj.setName("Imp_1");
    obj.setMeshName("Walker");
    obj.createMesh(EntityNotificationReason::gameMap);

    obj.setAnimationState("Dig", false, Ogre::Vector3::ZERO, false);
    ASSERT_NE(obj.getAnimationState(), nullptr);
    EXPECT_EQ(obj.getAnimationState()->getAnimationName(), "Dig");
    EXPECT_FALSE(obj.getAnimationState()->getLoop());

    // The mesh has no "Sleep": the last fallback plays instead.
    obj.setAnimationState("Sleep", true, Ogre::Vector3::ZERO, false);
    ASSERT_NE(obj.getAnimationState(), nullptr);
    EXPECT_EQ(obj.getAnimationState()->getAnimationName(), "Idle");
    EXPECT_TRUE(obj.getAnimationState()->getEnabled());
    // The stored name is the one asked for, not the "Idle" that plays in its place.
    EXPECT_EQ(obj.getPrevAnimationState(), "Sleep");

    // The client advances it every frame.
    obj.update(0.5f);
    // Checks that time moves on, not by how much, which leaves the playing speed open.
    EXPECT_GT(obj.getAnimationState()->getTimePosition(), 0.0f);

    obj.destroyMesh(EntityNotificationReason::gameMap);
}
