#ifndef BD_TOOLS_MESHBUILDER_H
#define BD_TOOLS_MESHBUILDER_H

#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

//! Collects triangles per material (one sub-mesh each) and writes them as an Ogre mesh.
//! Every vertex belongs to one bone (index into the skeleton) with weight 1.
class MeshBuilder
{
public:
    struct Vertex
    {
        Ogre::Vector3 mPosition;
        Ogre::Vector3 mNormal;
        Ogre::Vector2 mUv;
        uint16_t mBone;
    };

    //! Material and bone of the primitives added next.
    void setMaterial(const std::string& material) { mMaterial = material; }
    void setBone(uint16_t bone) { mBone = bone; }
    //! Transform applied to the primitives added next (identity at first).
    void setTransform(const Ogre::Matrix4& transform) { mTransform = transform; }
    void resetTransform() { mTransform = Ogre::Matrix4::IDENTITY; }
    const Ogre::Matrix4& transform() const { return mTransform; }

    //! One flat quad, corners counter-clockwise seen from the side it faces; the texture is
    //! mapped over it at uvScale repeats per unit.
    void addQuad(const Ogre::Vector3& a, const Ogre::Vector3& b, const Ogre::Vector3& c, const Ogre::Vector3& d,
        float uvScale = 1.0f);
    //! A grid of quads from a (u = 0, v = 0) over the edges eu and ev, whose inner points are
    //! pushed along the face normal by the displacement function (rough faces).
    void addGrid(const Ogre::Vector3& origin, const Ogre::Vector3& eu, const Ogre::Vector3& ev, int32_t cellsU,
        int32_t cellsV, float roughness, uint32_t seed);
    //! An axis-aligned box between two corners.
    void addBox(const Ogre::Vector3& min, const Ogre::Vector3& max);
    //! A box given by its centre and half sizes.
    void addBoxCentred(const Ogre::Vector3& centre, const Ogre::Vector3& halfSize)
    {
        addBox(centre - halfSize, centre + halfSize);
    }
    //! A closed cylinder (or a frustum when the radii differ) standing on base along +Z;
    //! without caps when they would be hidden (inside the spheres of a limb).
    void addCylinder(const Ogre::Vector3& base, float radiusBottom, float radiusTop, float height, int32_t segments,
        bool caps = true);
    //! A smooth limb from a to b: a frustum between two spheres of the radii at its ends.
    void addLimb(const Ogre::Vector3& a, const Ogre::Vector3& b, float radiusA, float radiusB, int32_t segments = 10);
    //! A cone from a disc at base to the tip (horns, spikes, hats).
    void addCone(const Ogre::Vector3& base, const Ogre::Vector3& tip, float radius, int32_t segments = 8);
    //! An ellipsoid turned by the rotation about its centre.
    void addEllipsoid(const Ogre::Vector3& centre, const Ogre::Vector3& radii, const Ogre::Quaternion& turn,
        int32_t rings = 8, int32_t segments = 12);
    //! A sphere (or an ellipsoid with different radii).
    void addSphere(const Ogre::Vector3& centre, const Ogre::Vector3& radii, int32_t rings, int32_t segments);

    bool empty() const { return mSubMeshes.empty(); }
    const std::map<std::string, std::vector<Vertex>>& getSubMeshes() const { return mSubMeshes; }

    //! Writes the mesh (indexed triangle lists, equal vertices shared, 16-bit indices, positions, normals, one uv set and
    //! tangents) to the file; skeleton may be empty. False on failure.
    bool save(const std::string& meshName, const std::string& fileName, const std::string& skeletonName,
        bool withTangents = true) const;

private:
    void addTriangle(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2,
        const Ogre::Vector2& t0, const Ogre::Vector2& t1, const Ogre::Vector2& t2, const Ogre::Vector3* normals);

    std::map<std::string, std::vector<Vertex>> mSubMeshes;
    std::string mMaterial = "BaseWhite";
    uint16_t mBone = 0;
    Ogre::Matrix4 mTransform = Ogre::Matrix4::IDENTITY;
};

//! Deterministic pseudo-random value in [0, 1) from integers (no global state).
float hashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0);

#endif // BD_TOOLS_MESHBUILDER_H
