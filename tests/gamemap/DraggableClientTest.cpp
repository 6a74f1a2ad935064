// The client side of the editor's draggable container: its offset lives in the scene node
// that carries its tiles.

#include "gamemap/DraggableTileContainer.h"
#include "render/RenderManager.h"

#include <OgreAxisAlignedBox.h>
#include <OgreLogManager.h>
#include <OgreRoot.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>

#include <memory>

TEST(DraggableTileContainerClient, OffsetMovesTheSceneNodeAndKeepsItsHeight)
{
    // An engine root without render system is enough for a scene graph.
    Ogre::LogManager ogreLog;
    ogreLog.createLog("", true, false, true);
    std::unique_ptr<Ogre::Root> root(new Ogre::Root("", "", ""));
    {
        RenderManager renderManager(nullptr);
        Ogre::SceneNode* node = renderManager.getDraggableSceneNode();
        const float height = node->getPosition().z;

        DraggableTileContainer container(false);
        ASSERT_TRUE(container.createNewMap(3, 2));
        container.setPosition(10.0f, 20.0f);
        EXPECT_EQ(Ogre::Vector3(10.0f, 20.0f, height), node->getPosition());
        container.moveDelta(0.5f, -1.0f);
        EXPECT_EQ(Ogre::Vector2(10.5f, 19.0f), container.getPositionOffset());
        container.setRoundedPosition(Ogre::Vector2(10.5f, 19.0f), Ogre::Vector2(0.0f, 0.4f));
        EXPECT_EQ(Ogre::Vector3(11.0f, 19.0f, height), node->getPosition());

        Ogre::AxisAlignedBox box = container.computeBoundingBox();
        EXPECT_EQ(Ogre::Vector3(10.5f, 18.5f, height), box.getMinimum());
        EXPECT_EQ(Ogre::Vector3(14.5f, 21.5f, height + 2.0f), box.getMaximum());
    }
}
