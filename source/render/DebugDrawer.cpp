/*
 * Collects boxes as vertex and index lists and writes them into one Ogre manual object with two
 * sections. drawCuboid() only appends to the lists, build() copies them into the sections, and
 * clear() empties the lists for the next round. Lines and triangles have separate lists and
 * separate running vertex bases, because an unfilled box adds to the lines alone. The mesh keeps
 * what the last build() wrote, so clear() alone takes nothing off the screen.
 */
#include "render/DebugDrawer.h"

#include <OgreManualObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
const char* const ObjectName = "debug_object";
const char* const MaterialName = "debug_draw";
const char* const MaterialGroup = "Graphics";

// Corner pairs of the 12 edges of a box.
const int32_t BoxEdges[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {1, 5}, {2, 4}, {0, 6}, {3, 7}};

// The 6 faces of a box as quads; each is drawn as two triangles (a, b, c) and (a, c, d).
const int32_t BoxFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {1, 5, 4, 2}, {0, 3, 7, 6}, {1, 0, 6, 5}, {4, 7, 3, 2}};

//! Rewrites one section from the vertex and index lists; alpha < 0 keeps each vertex's own.
void updateSection(Ogre::ManualObject* object, size_t section, const std::vector<DebugDrawer::Vertex>& vertices,
                   const std::vector<int32_t>& indices, float alpha)
{
    // The section is opened and closed even with empty lists: that leaves it without geometry, so
    // boxes of an earlier build disappear.
    object->beginUpdate(section);
    if (!vertices.empty())
    {
        object->estimateVertexCount(vertices.size());
        object->estimateIndexCount(indices.size());
        for (const DebugDrawer::Vertex& vertex : vertices)
        {
            // In a manual object position() starts a new vertex and colour() then applies to it,
            // so this order matters.
            object->position(vertex.position);
            Ogre::ColourValue colour = vertex.colour;
            if (alpha >= 0)
                colour.a = alpha;
            object->colour(colour);
        }
        for (int32_t index : indices)
            object->index(static_cast<Ogre::uint32>(index));
    }
    object->end();
}
}

DebugDrawer::DebugDrawer(Ogre::SceneManager* sceneManager, float fillAlpha) :
    mSceneManager(sceneManager),
    mFillAlpha(fillAlpha)
{
    initialise();
}

DebugDrawer::~DebugDrawer()
{
    // The node lets go of the object and is destroyed first, so that no node still refers to the
    // object when it goes.
    if (mNode != nullptr)
    {
        mNode->detachAllObjects();
        mSceneManager->destroySceneNode(mNode);
    }
    if (mManualObject != nullptr)
        mSceneManager->destroyManualObject(mManualObject);
}

void DebugDrawer::initialise()
{
    mManualObject = mSceneManager->createManualObject(ObjectName);
    mNode = mSceneManager->getRootSceneNode()->createChildSceneNode(ObjectName);
    mNode->attachObject(mManualObject);
    mManualObject->setDynamic(true);

    // Creates section 0 for lines and section 1 for triangles, the order build() relies on. Ogre
    // does not keep a new section that ends without vertices, so each gets one transparent
    // placeholder vertex for beginUpdate() to find later.
    for (Ogre::RenderOperation::OperationType operation :
         {Ogre::RenderOperation::OT_LINE_LIST, Ogre::RenderOperation::OT_TRIANGLE_LIST})
    {
        mManualObject->begin(MaterialName, operation, MaterialGroup);
        mManualObject->position(Ogre::Vector3::ZERO);
        mManualObject->colour(Ogre::ColourValue(0, 0, 0, 0));
        mManualObject->index(0);
        mManualObject->end();
    }

    mLinesIndex = 0;
    mTrianglesIndex = 0;
}

void DebugDrawer::drawCuboid(const std::array<Ogre::Vector3, 8>& corners, const Ogre::ColourValue& colour,
                             bool isFilled)
{
    const Ogre::ColourValue lineColour(colour.r, colour.g, colour.b, 1.0f);
    // Indices count from the start of the whole list, so each box adds its base: for the second
    // box it is 8, and edge {1, 5} becomes 9 and 13.
    const int32_t lineBase = mLinesIndex;
    for (const Ogre::Vector3& corner : corners)
        mLineVertices.push_back({corner, lineColour});
    for (const auto& edge : BoxEdges)
    {
        mLineIndices.push_back(lineBase + edge[0]);
        mLineIndices.push_back(lineBase + edge[1]);
    }
    // The base moves by the 8 corners just added, not by the 24 indices.
    mLinesIndex += 8;

    if (!isFilled)
        return;

    const Ogre::ColourValue fillColour(colour.r, colour.g, colour.b, mFillAlpha);
    const int32_t triangleBase = mTrianglesIndex;
    for (const Ogre::Vector3& corner : corners)
        mTriangleVertices.push_back({corner, fillColour});
    for (const auto& face : BoxFaces)
    {
        // Splits the quad along its a-c diagonal: face {4, 5, 6, 7} gives triangles 4, 5, 6 and 4,
        // 6, 7, so a filled box adds 36 indices.
        for (int32_t i : {face[0], face[1], face[2], face[0], face[2], face[3]})
            mTriangleIndices.push_back(triangleBase + i);
    }
    mTrianglesIndex += 8;
}

void DebugDrawer::build()
{
    // A negative alpha keeps the lines' own 1.0; the triangles are given the fill alpha.
    updateSection(mManualObject, 0, mLineVertices, mLineIndices, -1.0f);
    updateSection(mManualObject, 1, mTriangleVertices, mTriangleIndices, mFillAlpha);
}

void DebugDrawer::clear()
{
    mLineVertices.clear();
    mTriangleVertices.clear();
    mLineIndices.clear();
    mTriangleIndices.clear();
    // The bases must return to 0 together with the lists, or the next box's indices would point
    // past its vertices.
    mLinesIndex = 0;
    mTrianglesIndex = 0;
}
