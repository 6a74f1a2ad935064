// The debug drawer's mesh: boxes queued in a frame become a line section and a
// translucent triangle section, with indices that run on from box to box.

#include "ClientStack.h"

#include "render/DebugDrawer.h"

#include <OgreManualObject.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
// Corners 0 to 3 go round the face at m.z, and 4 to 7 round the face at M.z, but starting from the
// opposite corner. The upright edges are therefore 0-6, 1-5, 2-4 and 3-7. The index lists expected
// below rely on this order.
std::array<Ogre::Vector3, 8> boxCorners(const Ogre::Vector3& m, const Ogre::Vector3& M)
{
    return {Ogre::Vector3(m.x, m.y, m.z), Ogre::Vector3(m.x, M.y, m.z), Ogre::Vector3(M.x, M.y, m.z),
            Ogre::Vector3(M.x, m.y, m.z), Ogre::Vector3(M.x, M.y, M.z), Ogre::Vector3(m.x, M.y, M.z),
            Ogre::Vector3(m.x, m.y, M.z), Ogre::Vector3(M.x, m.y, M.z)};
}

// Reads the count from the render operation, which is what gets drawn, and not from the drawer's
// own lists. The section must exist, as the index is not checked.
size_t sectionVertices(Ogre::ManualObject* object, unsigned int section)
{
    return object->getSections()[section]->getRenderOperation()->vertexData->vertexCount;
}

size_t sectionIndices(Ogre::ManualObject* object, unsigned int section)
{
    return object->getSections()[section]->getRenderOperation()->indexData->indexCount;
}

class DebugDrawerTest : public ::testing::Test
{
protected:
    // mStack is declared before mSceneManager, so the root exists by the time the scene manager is
    // looked up.
    DebugDrawerTest() : mSceneManager(mStack.root().getSceneManager("SceneManager")) {}

    ClientStack mStack;
    Ogre::SceneManager* mSceneManager;
};

TEST_F(DebugDrawerTest, LivesAsOneObjectAndNodeAndGoesWithThem)
{
    {
        // The inner block ends this drawer's life before the checks that its object and node are
        // gone.
        DebugDrawer drawer(mSceneManager, 0.1f);
        ASSERT_TRUE(mSceneManager->hasManualObject("debug_object"));
        ASSERT_TRUE(mSceneManager->hasSceneNode("debug_object"));
        Ogre::ManualObject* object = drawer.getManualObject();
        // The lines below index sections 0 and 1, so any other count must stop the test.
        ASSERT_EQ(object->getSections().size(), 2u);
        EXPECT_EQ(object->getSections()[0]->getRenderOperation()->operationType, Ogre::RenderOperation::OT_LINE_LIST);
        EXPECT_EQ(object->getSections()[1]->getRenderOperation()->operationType,
                  Ogre::RenderOperation::OT_TRIANGLE_LIST);
        EXPECT_EQ(object->getSections()[0]->getMaterialName(), "debug_draw");
        // A second drawer would need the same names while the first still holds them. Ogre's own
        // exceptions do not derive from std::runtime_error, so a bare duplicate-name error from
        // the engine would not pass here.
        EXPECT_THROW(DebugDrawer(mSceneManager, 0.1f), std::runtime_error);
    }
    EXPECT_FALSE(mSceneManager->hasManualObject("debug_object"));
    EXPECT_FALSE(mSceneManager->hasSceneNode("debug_object"));

    // The editor may open again after the drawer was replaced.
    DebugDrawer again(mSceneManager, 0.1f);
    EXPECT_TRUE(mSceneManager->hasManualObject("debug_object"));
}

TEST_F(DebugDrawerTest, BoxesBuildIntoTheMeshAndClearStartsOver)
{
    DebugDrawer drawer(mSceneManager, 0.1f);
    Ogre::ManualObject* object = drawer.getManualObject();

    // A frame with no shape draws nothing.
    drawer.build();
    EXPECT_EQ(sectionVertices(object, 0), 0u);
    EXPECT_EQ(sectionVertices(object, 1), 0u);

    // The alpha is 0, unlike both alphas expected later (1 for lines, 0.1 for fills), so using it
    // by mistake would show.
    const Ogre::ColourValue colour(0x77 / 255.0f, 0x33 / 255.0f, 0x33 / 255.0f, 0.0f);
    drawer.drawCuboid(boxCorners(Ogre::Vector3(0, 0, 0), Ogre::Vector3(2, 3, 1)), colour, true);
    drawer.drawCuboid(boxCorners(Ogre::Vector3(5, 5, 0), Ogre::Vector3(6, 6, 1)), colour, true);
    drawer.drawCuboid(boxCorners(Ogre::Vector3(8, 8, 0), Ogre::Vector3(9, 9, 1)), colour, false);

    // Twelve edges with two indices each make 24: the ring at the lower z, the ring at the upper
    // z, then the four uprights.
    const std::vector<int32_t> firstBoxLines = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 1, 5, 2, 4, 0, 6, 3, 7};
    // Six faces of two triangles with three indices each make 36.
    const std::vector<int32_t> firstBoxTriangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 1, 5, 4, 1, 4, 2,
                                                    0, 3, 7, 0, 7, 6, 1, 0, 6, 1, 6, 5, 4, 7, 3, 4, 3, 2};
    const std::vector<int32_t>& lines = drawer.getLineIndices();
    const std::vector<int32_t>& triangles = drawer.getTriangleIndices();
    // These sizes must hold before the ranges and offsets below are read.
    ASSERT_EQ(lines.size(), 3 * 24u);
    ASSERT_EQ(triangles.size(), 2 * 36u); // the unfilled box adds no triangles
    EXPECT_EQ(std::vector<int32_t>(lines.begin(), lines.begin() + 24), firstBoxLines);
    EXPECT_EQ(std::vector<int32_t>(triangles.begin(), triangles.begin() + 36), firstBoxTriangles);
    // Each box adds eight line vertices, so the second box's indices are the first's plus 8 and
    // the third's plus 16.
    for (size_t i = 0; i < 24; ++i)
    {
        EXPECT_EQ(lines[24 + i], firstBoxLines[i] + 8);
        EXPECT_EQ(lines[48 + i], firstBoxLines[i] + 16);
    }
    for (size_t i = 0; i < 36; ++i)
        EXPECT_EQ(triangles[36 + i], firstBoxTriangles[i] + 8);

    // The colour's own alpha is not used: lines are opaque, fills take the fill alpha.
    ASSERT_EQ(drawer.getLineVertices().size(), 24u);
    ASSERT_EQ(drawer.getTriangleVertices().size(), 16u);
    // Vertex 9 is corner 1 of the second box (9 - 8), so the colour is checked beyond the first
    // box.
    EXPECT_EQ(drawer.getLineVertices()[9].colour, Ogre::ColourValue(colour.r, colour.g, colour.b, 1.0f));
    EXPECT_EQ(drawer.getTriangleVertices()[9].colour, Ogre::ColourValue(colour.r, colour.g, colour.b, 0.1f));
    // Vertex 10 is corner 2 of the second box, (M.x, M.y, m.z), which gives (6, 6, 0).
    EXPECT_EQ(drawer.getLineVertices()[10].position, Ogre::Vector3(6, 6, 0));

    drawer.build();
    // Three boxes give 3 * 8 line vertices and 3 * 24 indices; the two filled ones give 2 * 8 and
    // 2 * 36. Both index counts come to 72 by coincidence.
    EXPECT_EQ(sectionVertices(object, 0), 24u);
    EXPECT_EQ(sectionIndices(object, 0), 72u);
    EXPECT_EQ(sectionVertices(object, 1), 16u);
    EXPECT_EQ(sectionIndices(object, 1), 72u);
    EXPECT_TRUE(mStack.root().renderOneFrame());

    drawer.clear();
    drawer.drawCuboid(boxCorners(Ogre::Vector3(1, 1, 0), Ogre::Vector3(2, 2, 1)), colour, true);
    // The numbering must restart at 0 after clear(); if it ran on, the first line index would be
    // 24 and the first triangle index 16.
    EXPECT_EQ(std::vector<int32_t>(drawer.getLineIndices().begin(), drawer.getLineIndices().end()), firstBoxLines);
    EXPECT_EQ(std::vector<int32_t>(drawer.getTriangleIndices().begin(), drawer.getTriangleIndices().end()),
              firstBoxTriangles);

    // The last build left 24 and 16 vertices in the sections, so the zeros below show that clear()
    // followed by build() removes them.
    drawer.clear();
    drawer.build();
    EXPECT_EQ(sectionVertices(object, 0), 0u);
    EXPECT_EQ(sectionVertices(object, 1), 0u);
}
} // namespace
