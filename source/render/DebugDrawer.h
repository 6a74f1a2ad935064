#ifndef BD_DEBUGDRAWER_H
#define BD_DEBUGDRAWER_H

#include "utils/Singleton.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Ogre
{
class ManualObject;
class SceneManager;
class SceneNode;
}

//! Transient debug geometry: boxes queued during a frame are built into one dynamic mesh
//! ("debug_object": section 0 lines, section 1 translucent triangles) when the frame starts
//! and forgotten when it ends. Created by the RenderManager's scene set-up. Main thread only.
class DebugDrawer : public Singleton<DebugDrawer>
{
public:
    struct Vertex
    {
        Ogre::Vector3 position;
        Ogre::ColourValue colour;
    };

    //! Creates the mesh and its node under the scene's root; filled faces get fillAlpha.
    DebugDrawer(Ogre::SceneManager* sceneManager, float fillAlpha);
    ~DebugDrawer();

    DebugDrawer(const DebugDrawer&) = delete;
    DebugDrawer& operator=(const DebugDrawer&) = delete;

    //! Queues a box given by its 8 corners in Ogre's axis-aligned-box corner order: its
    //! 12 edges as opaque lines and, when filled, its 6 faces in the fill alpha. The
    //! colour's own alpha is not used.
    void drawCuboid(const std::array<Ogre::Vector3, 8>& corners, const Ogre::ColourValue& colour, bool isFilled);
    //! Writes the queued geometry into the mesh.
    void build();
    //! Forgets the queued geometry.
    void clear();

    float getFillAlpha() const { return mFillAlpha; }
    Ogre::ManualObject* getManualObject() const { return mManualObject; }
    const std::vector<Vertex>& getLineVertices() const { return mLineVertices; }
    const std::vector<Vertex>& getTriangleVertices() const { return mTriangleVertices; }
    const std::vector<int32_t>& getLineIndices() const { return mLineIndices; }
    const std::vector<int32_t>& getTriangleIndices() const { return mTriangleIndices; }

private:
    void initialise();

    Ogre::SceneManager* mSceneManager;
    float mFillAlpha;
    Ogre::ManualObject* mManualObject = nullptr;
    Ogre::SceneNode* mNode = nullptr;
    std::vector<Vertex> mLineVertices;
    std::vector<Vertex> mTriangleVertices;
    std::vector<int32_t> mLineIndices;
    std::vector<int32_t> mTriangleIndices;
    int32_t mLinesIndex = 0;
    int32_t mTrianglesIndex = 0;
};

#endif // BD_DEBUGDRAWER_H
