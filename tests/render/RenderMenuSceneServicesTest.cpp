// The render manager's node turning for the main-menu scene: a node's front is its local -Y,
// and it is turned by the shortest rotation onto the direction given (half a roll when the
// direction is opposite). The adding and removing of menu objects is shown by the scene
// steps' tests (tests/renderscene).
#include "RenderTestFixture.h"

using namespace rendertest;

namespace
{
class RenderMenuSceneServicesTest : public RenderTest
{
protected:
    Ogre::SceneNode* node()
    {
        if (mNode == nullptr)
            mNode = scene()->getRootSceneNode()->createChildSceneNode("Turned_node");
        return mNode;
    }
    Ogre::Vector3 facing() { return node()->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Y; }

    Ogre::SceneNode* mNode = nullptr;
};
} // namespace

TEST_F(RenderMenuSceneServicesTest, RotateNodeTowardTurnsTheFrontOntoTheDirection)
{
    // Already facing it: unchanged.
    RenderManager::rotateNodeToward(node(), Ogre::Vector3::NEGATIVE_UNIT_Y);
    EXPECT_TRUE(node()->getOrientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Degree(0.01f)));

    // Exactly opposite: half a turn about the node's own Z (a roll), so it stays upright.
    RenderManager::rotateNodeToward(node(), Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(node()->getOrientation().equals(Ogre::Quaternion(Ogre::Degree(180), Ogre::Vector3::UNIT_Z),
                                                Ogre::Degree(0.01f)));

    // From any orientation onto any direction, tilted ones too.
    const Ogre::Vector3 directions[] = {Ogre::Vector3::UNIT_X, Ogre::Vector3(1, 1, 0).normalisedCopy(),
                                        Ogre::Vector3(-1, 0.5f, 0.5f).normalisedCopy(),
                                        Ogre::Vector3(0, -1, -1).normalisedCopy(), Ogre::Vector3::UNIT_Y};
    for (const Ogre::Vector3& direction : directions)
    {
        RenderManager::rotateNodeToward(node(), direction);
        EXPECT_TRUE(facing().positionEquals(direction, 1e-4f)) << direction << " " << facing();
    }
    EXPECT_EQ(RenderManager::getNodeOrientation(node()), node()->getOrientation());

    node()->setPosition(1, 2, 3);
    node()->setScale(2, 2, 2);
    EXPECT_EQ(RenderManager::getNodePosition(node()), Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(RenderManager::getNodeScale(node()), Ogre::Vector3(2, 2, 2));
}
