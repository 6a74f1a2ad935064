// Tile meshes: names, refresh without re-creation, seat colouring, the fog of war, the
// editor's container, bridges and the selection square.
#include "RenderTestFixture.h"

#include "network/BDPacket.h"

#include <OgreInstancedEntity.h>

using namespace rendertest;

namespace
{
// Adds a ready 4 x 3 map to the render stack, along with helpers that find a tile's objects by
// their scene names. No tile has a mesh at the start, and none has been seen: each test reveals
// the tiles it needs and calls createMesh itself.
class RenderTilesTest : public RenderTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from there, so it is checked again before
        // the map is built on top of a stack that may be incomplete.
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        createMap(4, 3);
    }

    // The stem of every scene name checked here. Nodes, tile mesh, bridge and selection square
    // each add their own suffix to it, so a change of naming in the renderer shows up in these
    // tests.
    std::string sceneName(Tile* t) { return "4-" + t->getName(); }
    // Ogre throws when no entity has this name, so check hasTileMesh first wherever the mesh may
    // be absent.
    Ogre::Entity* tileMesh(Tile* t) { return scene()->getEntity(sceneName(t) + "_tileMesh"); }
    bool hasTileMesh(Tile* t) { return scene()->hasEntity(sceneName(t) + "_tileMesh"); }

    //! The tile's fields as a client receives them with a tile update.
    void receiveTileUpdate(Tile* t, TileVisual visual, bool hasBridge, bool colorCustomMesh, const std::string& mesh)
    {
        // The fields are written in the order the import reads them: first the particle effect
        // count, then the seat record. Changing the order here without the import would make it
        // read the wrong values.
        BDPacket packet;
        packet << static_cast<uint32_t>(0); // no particle effects
        TileSeatRecord record;
        record.mHasBridge = hasBridge;
        record.mColorCustomMesh = colorCustomMesh;
        // The tile belongs to the local seat with colour id "1", which is why a coloured bridge
        // gets the "_1_" variant.
        record.mSeatId = mSeat->getId();
        record.mMeshName = mesh;
        record.mTileVisual = static_cast<uint32_t>(visual);
        record.exportToPacket(packet);
        t->importFromPacketForUpdate(packet);
    }
};
} // namespace

TEST_F(RenderTilesTest, TileMeshIsMadeOnceAndKeptUntilItsVariantChanges)
{
    Tile* t = tile(1, 1);
    reveal(t);
    t->createMesh(EntityNotificationReason::gameMap);

    // The expected chain is the render manager's tile node, then the tile's own node, then a mesh
    // node, then the entity. The tile's node carries the position, which leaves the mesh node free
    // to carry the turn.
    Ogre::SceneNode* node = t->getEntityNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), sceneName(t) + "_node");
    EXPECT_EQ(node->getParentSceneNode(), mRenderManager->getTileSceneNode());
    EXPECT_EQ(t->getParentSceneNode(), mRenderManager->getTileSceneNode());
    EXPECT_EQ(node->getPosition(), Ogre::Vector3(1.0f, 1.0f, 0.0f));
    ASSERT_TRUE(hasTileMesh(t));
    // Kept so that the later comparison can show that refreshes reuse this very entity.
    Ogre::Entity* mesh = tileMesh(t);
    EXPECT_EQ(mesh->getParentSceneNode()->getName(), sceneName(t) + "_tileMesh_node");
    EXPECT_EQ(mesh->getParentSceneNode()->getParentSceneNode(), node);
    // Seen, unclaimed and unmarked: the tile set's own material.
    EXPECT_EQ(mesh->getSubEntity(0)->getMaterialName(), "TestBlue");
    // Walls throw shadows (with shadows on); the floor has nothing under it to shade.
    ASSERT_GT(t->getFullness(), 0.0);
    EXPECT_TRUE(mesh->getCastShadows());

    // Fullness alone changes here, so a refresh has to update the shadow flag on the existing
    // entity. The pointer comparison after the second refresh would fail if the mesh had been
    // rebuilt.
    t->setFullness(0.0);
    t->refreshMesh(EntityNotificationReason::gameMap);
    EXPECT_FALSE(mesh->getCastShadows());
    t->setFullness(100.0);
    t->refreshMesh(EntityNotificationReason::gameMap);
    EXPECT_TRUE(mesh->getCastShadows());
    EXPECT_EQ(tileMesh(t), mesh);

    // Another tile-set entry: a new mesh under the same node, turned as the entry says.
    t->setTileVisual(TileVisual::rockFull);
    // This refresh replaces the entity, so the pointer held in mesh must not be used from here on.
    t->refreshMesh(EntityNotificationReason::gameMap);
    ASSERT_TRUE(hasTileMesh(t));
    EXPECT_EQ(tileMesh(t)->getMesh()->getName(), "TestWall.mesh");
    Ogre::SceneNode* meshNode = tileMesh(t)->getParentSceneNode();
    EXPECT_TRUE(meshNode->getOrientation().equals(Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Z),
                                                  Ogre::Degree(0.01f)));
    // A refresh applies the turn again rather than adding to it.
    t->refreshMesh(EntityNotificationReason::gameMap);
    // If the turn were added again, the node would stand at 180 degrees and miss the 0.01 degree
    // tolerance.
    EXPECT_TRUE(meshNode->getOrientation().equals(Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Z),
                                                  Ogre::Degree(0.01f)));

    // Both nodes must go with the entity. Scene names are unique in Ogre, so a leftover node would
    // make a later createMesh for the same tile clash.
    t->destroyMesh(EntityNotificationReason::gameMap);
    EXPECT_EQ(t->getEntityNode(), nullptr);
    EXPECT_FALSE(hasTileMesh(t));
    EXPECT_FALSE(scene()->hasSceneNode(sceneName(t) + "_node"));
    EXPECT_FALSE(scene()->hasSceneNode(sceneName(t) + "_tileMesh_node"));
}

TEST_F(RenderTilesTest, ClaimsDigMarksAndSightPickTheTilesMaterialVariant)
{
    Tile* t = tile(2, 1);
    reveal(t);
    t->createMesh(EntityNotificationReason::gameMap);

    // One tile state and the material it must give. The variant name is the base material, then
    // "Color_" with the seat's colour id or "null", then "dig_" or "novision_" if one applies.
    // Claimed ground out of sight thus gives "TestBlueColor_1_novision_", and a state with nothing
    // to show keeps plain "TestBlue".
    struct Case
    {
        TileVisual visual;
        bool marked;
        bool vision;
        const char* material;
    };
    // Only claimed visuals take the seat's colour; digging wins over sight.
    const Case cases[] = {
        {TileVisual::claimedGround, false, true, "TestBlueColor_1_"},
        {TileVisual::claimedGround, false, false, "TestBlueColor_1_novision_"},
        {TileVisual::dirtFull, true, true, "TestBlueColor_null_dig_"},
        {TileVisual::dirtFull, true, false, "TestBlueColor_null_dig_"},
        {TileVisual::dirtFull, false, false, "TestBlueColor_null_novision_"},
        {TileVisual::dirtFull, false, true, "TestBlue"},
    };
    // Set for all cases, so the dirt rows also prove that having a seat is not enough to colour a
    // tile.
    t->setSeat(mSeat);
    // All cases run on the same tile, one after another, so each refresh also has to clear the
    // previous variant. The last row checks that the tile gets back to its unmodified material.
    for (const Case& c : cases)
    {
        t->setTileVisual(c.visual);
        t->setMarkedForDigging(c.marked, mPlayer);
        t->setLocalPlayerHasVision(c.vision);
        t->refreshMesh(EntityNotificationReason::gameMap);
        EXPECT_EQ(tileMesh(t)->getSubEntity(0)->getMaterialName(), c.material)
            << tileVisualToString(c.visual) << " marked " << c.marked << " vision " << c.vision;
    }

    // The variants exist only because the cases above made them, so these lookups have to come
    // after the loop.
    Ogre::MaterialPtr dig = Ogre::MaterialManager::getSingleton().getByName("TestBlueColor_null_dig_", "Graphics");
    EXPECT_EQ(dig->getTechnique(0)->getPass(0)->getSelfIllumination(), Yellow);
    Ogre::MaterialPtr dark
        = Ogre::MaterialManager::getSingleton().getByName("TestBlueColor_null_novision_", "Graphics");
    // The variant replaces the blue emissive colour with a dark grey instead of dimming it;
    // otherwise some blue would remain.
    EXPECT_EQ(dark->getTechnique(0)->getPass(0)->getSelfIllumination(), Ogre::ColourValue(0.1f, 0.1f, 0.1f, 1.0f));
}

TEST_F(RenderTilesTest, NeverSeenTileIsDirtUnderACloudUntilTheLocalSeatSeesIt)
{
    Tile* t = tile(2, 2);
    // The tile is deliberately not revealed first, which is what selects the instanced blocks over
    // a tile-set mesh.
    t->createMesh(EntityNotificationReason::gameMap);

    EXPECT_FALSE(hasTileMesh(t));
    EXPECT_TRUE(t->getInstancedMeshShown());
    Ogre::InstancedEntity* dirt = t->getTileInstance();
    Ogre::InstancedEntity* cloud = t->getFogInstance();
    ASSERT_NE(dirt, nullptr);
    ASSERT_NE(cloud, nullptr);
    Ogre::SceneNode* meshNode = scene()->getSceneNode(sceneName(t) + "_tileMesh_node");
    EXPECT_EQ(dirt->getParentSceneNode(), meshNode);
    EXPECT_EQ(cloud->getParentSceneNode(), meshNode);
    // The last component is the dig mark, here 0. The dirt shader turns yellow when it is above
    // 0.5.
    EXPECT_EQ(dirt->getCustomParam(0), Ogre::Vector4(1.0f, 1.0f, 0.0f, 0.0f));
    // The blocks stand on the tile, not beside it.
    EXPECT_TRUE(dirt->_getDerivedPosition().positionEquals(Ogre::Vector3(2.0f, 2.0f, 0.0f))) << dirt->_getDerivedPosition();

    // A dig mark renews only the dirt block, which carries the mark.
    t->setMarkedForDigging(true, mPlayer);
    t->refreshMesh(EntityNotificationReason::gameMap);
    // Fetched again because the old dirt instance was replaced; the pointer in dirt is no longer
    // valid. The cloud pointer still is, and the comparison below depends on that.
    ASSERT_NE(t->getTileInstance(), nullptr);
    EXPECT_EQ(t->getTileInstance()->getCustomParam(0), Ogre::Vector4(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(t->getFogInstance(), cloud);
    EXPECT_FALSE(hasTileMesh(t));

    // Seen once: the blocks go and the tile-set mesh shows, for good.
    reveal(t);
    t->refreshMesh(EntityNotificationReason::gameMap);
    EXPECT_EQ(t->getTileInstance(), nullptr);
    EXPECT_EQ(t->getFogInstance(), nullptr);
    EXPECT_FALSE(t->getInstancedMeshShown());
    ASSERT_TRUE(hasTileMesh(t));
    // The dig mark set while the tile was hidden carries over to the tile-set mesh, so the tile
    // appears at once in its dig variant.
    EXPECT_EQ(tileMesh(t)->getSubEntity(0)->getMaterialName(), "TestBlueColor_null_dig_");
    // Losing sight is not the same as never having seen the tile: the mesh stays and no cloud
    // returns.
    t->setLocalPlayerHasVision(false);
    t->refreshMesh(EntityNotificationReason::gameMap);
    EXPECT_TRUE(hasTileMesh(t));
    EXPECT_EQ(t->getFogInstance(), nullptr);
}

TEST_F(RenderTilesTest, GoldInTheEditorsContainerIsLifted)
{
    // The container looks for this material by name, so it has to exist before the mesh is made. A
    // clone looks the same as "Gold", which leaves the name as the only way to tell them apart.
    Ogre::MaterialManager::getSingleton().getByName("Gold", "Graphics")->clone("LiftedGold");
    Tile* inMap = tile(0, 0);
    Tile* inContainer = tile(1, 0);
    // Both tiles get the same state, so any difference below comes from the reason passed to
    // createMesh.
    for (Tile* t : {inMap, inContainer})
    {
        reveal(t);
        t->setTileVisual(TileVisual::goldFull);
    }
    inMap->createMesh(EntityNotificationReason::gameMap);
    inContainer->createMesh(EntityNotificationReason::draggableTileContainer);

    EXPECT_EQ(tileMesh(inMap)->getSubEntity(0)->getMaterialName(), "Gold");
    const std::string name = sceneName(inContainer);
    ASSERT_TRUE(scene()->hasEntity(name + "_dtc_tileMesh"));
    EXPECT_EQ(scene()->getEntity(name + "_dtc_tileMesh")->getSubEntity(0)->getMaterialName(), "LiftedGold");
    EXPECT_EQ(inContainer->getEntityNode()->getName(), name + "_dtc_node");
    // The container's tiles hang under the draggable node instead of the map's tile node.
    EXPECT_EQ(inContainer->getEntityNode()->getParentSceneNode(), mRenderManager->getDraggableSceneNode());
    // The mesh node's name has the container suffix twice, once from the tile's name and once of
    // its own.
    EXPECT_TRUE(scene()->hasSceneNode(name + "_dtc_tileMesh_dtc_node"));

    // Uses the same reason as the creation, since the reason decides which scene names are looked
    // up.
    inContainer->destroyMesh(EntityNotificationReason::draggableTileContainer);
    EXPECT_FALSE(scene()->hasEntity(name + "_dtc_tileMesh"));
    EXPECT_FALSE(scene()->hasSceneNode(name + "_dtc_node"));
}

TEST_F(RenderTilesTest, BridgeOnWaterIsColouredOnlyWhenItAsksAndGoesWithTheBridge)
{
    Tile* t = tile(3, 1);
    reveal(t);
    t->createMesh(EntityNotificationReason::gameMap);
    const std::string bridgeName = sceneName(t) + "_bridgeMesh";

    // Plain first, then coloured, on a tile that already has its mesh. The second pass therefore
    // also checks that an existing bridge changes from "TestWhite" to the seat's variant.
    for (bool colorCustomMesh : {false, true})
    {
        receiveTileUpdate(t, TileVisual::waterGround, true, colorCustomMesh, "TestBridge.mesh");
        t->refreshMesh(EntityNotificationReason::gameMap);
        ASSERT_TRUE(scene()->hasEntity(bridgeName));
        Ogre::Entity* bridge = scene()->getEntity(bridgeName);
        EXPECT_EQ(bridge->getParentSceneNode()->getName(), bridgeName + "_node");
        EXPECT_EQ(bridge->getSubEntity(0)->getMaterialName(), colorCustomMesh ? "TestWhiteColor_1_" : "TestWhite");
    }

    receiveTileUpdate(t, TileVisual::waterGround, false, true, "");
    t->refreshMesh(EntityNotificationReason::gameMap);
    EXPECT_FALSE(scene()->hasEntity(bridgeName));
    // Only the entity goes with the bridge. Its node stays until the whole tile mesh is destroyed,
    // so a later bridge can use it again.
    EXPECT_TRUE(scene()->hasSceneNode(bridgeName + "_node"));

    t->destroyMesh(EntityNotificationReason::gameMap);
    EXPECT_FALSE(scene()->hasSceneNode(bridgeName + "_node"));
}

TEST_F(RenderTilesTest, SelectionSquareIsMadeOnceAndFollowsTheSelectedFlag)
{
    Tile* t = tile(1, 2);
    reveal(t);
    t->createMesh(EntityNotificationReason::gameMap);
    const std::string squareName = sceneName(t) + "_selection_indicator";

    // No refreshMesh follows: setting the flag has to take effect in the scene straight away.
    t->setSelected(true, mPlayer);
    ASSERT_TRUE(scene()->hasEntity(squareName));
    Ogre::Entity* square = scene()->getEntity(squareName);
    EXPECT_TRUE(square->getVisible());
    EXPECT_EQ(square->getParentSceneNode()->getName(), squareName + "Node");
    // Scaling the parent node must not change the size of the square.
    EXPECT_FALSE(square->getParentSceneNode()->getInheritScale());
    t->setSelected(false, mPlayer);
    // Deselecting hides the square and keeps the entity, so the pointer stays usable and the next
    // selection shows the same one.
    EXPECT_FALSE(square->getVisible());
    t->setSelected(true, mPlayer);
    EXPECT_EQ(scene()->getEntity(squareName), square);
    EXPECT_TRUE(square->getVisible());

    // The tile is still selected at this point, so the square has to go even while it is visible.
    t->destroyMesh(EntityNotificationReason::gameMap);
    EXPECT_FALSE(scene()->hasEntity(squareName));
    EXPECT_FALSE(scene()->hasSceneNode(squareName + "Node"));
}
