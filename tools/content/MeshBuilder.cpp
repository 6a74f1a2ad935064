/*
 * Turns primitives such as boxes, spheres, limbs and rough grids into an Ogre mesh file. The shape
 * methods cut their surface into triangles and hand them to addTriangle, which applies the current
 * transform and files the vertices under the current material with the current bone. That state
 * stays in force until it is set again, so it has to be set before the shapes it is meant for.
 * save() comes last: it merges equal vertices, makes one sub-mesh per material and exports the
 * result. It finds the skeleton by name, so the skeleton must exist by then.
 */
#include "MeshBuilder.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreMeshSerializer.h>
#include <OgreSkeletonManager.h>
#include <OgreSubMesh.h>

#include <array>
#include <cmath>
#include <map>
#include <limits>

// Unsigned arithmetic wraps, so equal inputs give the same value on every run. Only the low 24
// bits are used because a float holds them exactly: the largest result is 16777215 / 16777216,
// still below 1, while a full 32-bit value could round up to 1.
float hashUnit(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

// Corners run counter-clockwise seen from outside, since the face normal is the cross product of
// two edges. With null normals the triangle is shaded flat with that face normal; otherwise the
// three normals, given in the shape's own space, are turned along with the points.
void MeshBuilder::addTriangle(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2,
    const Ogre::Vector2& t0, const Ogre::Vector2& t1, const Ogre::Vector2& t2, const Ogre::Vector3* normals)
{
    const Ogre::Vector3 q0 = mTransform * p0;
    const Ogre::Vector3 q1 = mTransform * p1;
    const Ogre::Vector3 q2 = mTransform * p2;
    Ogre::Vector3 faceNormal = (q1 - q0).crossProduct(q2 - q0);
    // The cross product is twice the area long, so this drops triangles under about 5e-8 square
    // units, which have no usable direction. It stands before the lookup in mSubMeshes, so that a
    // dropped triangle leaves no empty vertex list behind: save() fails on one.
    if (faceNormal.squaredLength() < 1e-14f)
        return;
    faceNormal.normalise();
    // The inverse transpose keeps normals at right angles to the surface under uneven scaling. The
    // transform must therefore be invertible, and the lengths may change, hence the normalise in
    // the loop.
    const Ogre::Matrix3 normalMatrix = mTransform.linear().inverse().transpose();
    std::vector<Vertex>& vertices = mSubMeshes[mMaterial];
    const Ogre::Vector3 points[3] = {q0, q1, q2};
    const Ogre::Vector2 uvs[3] = {t0, t1, t2};
    for (int i = 0; i < 3; ++i)
    {
        Ogre::Vector3 normal = faceNormal;
        if (normals != nullptr)
        {
            normal = normalMatrix * normals[i];
            normal.normalise();
        }
        vertices.push_back({points[i], normal, uvs[i], mBone});
    }
}

void MeshBuilder::addQuad(const Ogre::Vector3& a, const Ogre::Vector3& b, const Ogre::Vector3& c,
    const Ogre::Vector3& d, float uvScale)
{
    // The texture size comes from the edges a-b and a-d alone: a quad 0.3 wide and 1 high at
    // uvScale 1 shows 0.3 by 1 repeats. v runs downwards, so a and b get the larger v and the
    // image stands upright. A quad that is no parallelogram gets a distorted texture.
    const float lu = (b - a).length() * uvScale;
    const float lv = (d - a).length() * uvScale;
    const Ogre::Vector2 ta(0, lv), tb(lu, lv), tc(lu, 0), td(0, 0);
    addTriangle(a, b, c, ta, tb, tc, nullptr);
    addTriangle(a, c, d, ta, tc, td, nullptr);
}

void MeshBuilder::addGrid(const Ogre::Vector3& origin, const Ogre::Vector3& eu, const Ogre::Vector3& ev,
    int32_t cellsU, int32_t cellsV, float roughness, uint32_t seed)
{
    Ogre::Vector3 normal = eu.crossProduct(ev);
    normal.normalise();
    // Neighbouring cells compute their common corners separately; the same i and j give the same
    // point, so they still meet exactly.
    auto point = [&](int32_t i, int32_t j) {
        Ogre::Vector3 p = origin + eu * (static_cast<float>(i) / cellsU) + ev * (static_cast<float>(j) / cellsV);
        // Border points stay in the plane so that faces meet without gaps.
        if (i > 0 && i < cellsU && j > 0 && j < cellsV)
        {
            // The displacement depends on the world position, so that two faces that share
            // a region look alike and each mesh is the same wherever it is used.
            const uint32_t hx = static_cast<uint32_t>(std::lround((p.x + 64.0f) * 97.0f));
            // Adding 64 keeps the sums positive for coordinates above -64, and the factors round
            // positions to steps of roughly a hundredth of a unit before hashing. The position is
            // taken before mTransform is applied.
            const uint32_t hy = static_cast<uint32_t>(std::lround((p.y + 64.0f) * 89.0f));
            const uint32_t hz = static_cast<uint32_t>(std::lround((p.z + 64.0f) * 83.0f));
            // The hash less 0.35 lies between -0.35 and 0.65, so points move outwards more than
            // inwards: a roughness of 0.12 shifts them from -0.042 to 0.078 along the normal. A
            // roughness of 0 leaves the grid flat.
            p += normal * ((hashUnit(hx ^ seed, hy, hz) - 0.35f) * roughness);
        }
        return p;
    };
    const float lu = eu.length();
    const float lv = ev.length();
    for (int32_t i = 0; i < cellsU; ++i)
    {
        for (int32_t j = 0; j < cellsV; ++j)
        {
            const Ogre::Vector3 a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            // The texture follows the flat grid, not the displaced points, so it stays continuous
            // from cell to cell.
            const Ogre::Vector2 ta(lu * i / cellsU, lv * (1.0f - static_cast<float>(j) / cellsV));
            const Ogre::Vector2 tb(lu * (i + 1) / cellsU, ta.y);
            const Ogre::Vector2 tc(tb.x, lv * (1.0f - static_cast<float>(j + 1) / cellsV));
            const Ogre::Vector2 td(ta.x, tc.y);
            addTriangle(a, b, c, ta, tb, tc, nullptr);
            addTriangle(a, c, d, ta, tc, td, nullptr);
        }
    }
}

void MeshBuilder::addBox(const Ogre::Vector3& min, const Ogre::Vector3& max)
{
    // Digits in the names stand for x, y and z: 0 is the minimum, 1 the maximum. The faces share
    // corners but not normals, so save() keeps four vertices for each face, 24 for a box.
    const Ogre::Vector3 p000(min.x, min.y, min.z), p100(max.x, min.y, min.z), p110(max.x, max.y, min.z),
        p010(min.x, max.y, min.z), p001(min.x, min.y, max.z), p101(max.x, min.y, max.z), p111(max.x, max.y, max.z),
        p011(min.x, max.y, max.z);
    addQuad(p001, p101, p111, p011); // top
    addQuad(p010, p110, p100, p000); // bottom
    addQuad(p000, p100, p101, p001); // -Y
    addQuad(p110, p010, p011, p111); // +Y
    addQuad(p100, p110, p111, p101); // +X
    addQuad(p010, p000, p001, p011); // -X
}

void MeshBuilder::addCylinder(const Ogre::Vector3& base, float radiusBottom, float radiusTop, float height,
    int32_t segments, bool caps)
{
    // The side normals tilt by the slope of the wall: radii 0.25 and 0.18 over a height of 0.5
    // give 0.14 upwards for 1 outwards. The height must not be zero.
    const float slope = (radiusBottom - radiusTop) / height;
    const Ogre::Vector3 top = base + Ogre::Vector3(0, 0, height);
    for (int32_t s = 0; s < segments; ++s)
    {
        const float a0 = Ogre::Math::TWO_PI * s / segments;
        const float a1 = Ogre::Math::TWO_PI * (s + 1) / segments;
        const Ogre::Vector3 d0(std::cos(a0), std::sin(a0), 0), d1(std::cos(a1), std::sin(a1), 0);
        const Ogre::Vector3 b0 = base + d0 * radiusBottom, b1 = base + d1 * radiusBottom;
        const Ogre::Vector3 t0 = top + d0 * radiusTop, t1 = top + d1 * radiusTop;
        Ogre::Vector3 n0 = d0 + Ogre::Vector3(0, 0, slope), n1 = d1 + Ogre::Vector3(0, 0, slope);
        n0.normalise();
        n1.normalise();
        const float u0 = static_cast<float>(s) / segments, u1 = static_cast<float>(s + 1) / segments;
        const Ogre::Vector3 na[3] = {n0, n1, n1};
        const Ogre::Vector3 nb[3] = {n0, n1, n0};
        if (radiusBottom > 0.0f || radiusTop > 0.0f)
        {
            // A side strip is two triangles; the one whose edge shrinks to a point at a zero
            // radius is left out. A cone with radiusTop 0 thus keeps one triangle per segment and
            // gets no top cap.
            if (radiusBottom > 0.0f)
                addTriangle(b0, b1, t1, {u0, 1}, {u1, 1}, {u1, 0}, na);
            if (radiusTop > 0.0f)
                addTriangle(b0, t1, t0, {u0, 1}, {u1, 0}, {u0, 0}, nb);
        }
        if (radiusTop > 0.0f && caps)
            addTriangle(top, t0, t1, {0.5f, 0.5f}, {0.5f + d0.x * 0.5f, 0.5f + d0.y * 0.5f},
                {0.5f + d1.x * 0.5f, 0.5f + d1.y * 0.5f}, nullptr);
        if (radiusBottom > 0.0f && caps)
            addTriangle(base, b1, b0, {0.5f, 0.5f}, {0.5f + d1.x * 0.5f, 0.5f + d1.y * 0.5f},
                {0.5f + d0.x * 0.5f, 0.5f + d0.y * 0.5f}, nullptr);
    }
}

void MeshBuilder::addLimb(const Ogre::Vector3& a, const Ogre::Vector3& b, float radiusA, float radiusB,
    int32_t segments)
{
    const Ogre::Vector3 axis = b - a;
    const float length = axis.length();
    // Ring count follows the segments, but never below 4: 10 segments give 6 rings, 6 segments
    // give 4.
    const int32_t rings = std::max(4, segments * 2 / 3);
    addSphere(a, Ogre::Vector3(radiusA), rings, segments);
    addSphere(b, Ogre::Vector3(radiusB), rings, segments);
    // With both ends in one place the axis has no direction and dividing by its length would fail.
    // The two spheres are already added, so a limb of no length is still a ball.
    if (length < 1e-5f)
        return;
    const Ogre::Matrix4 outer = mTransform;
    // Builds the frustum along a local +Z that points from a to b. The product still carries the
    // translation of the outer transform, so setTrans replaces it with the transformed a. The
    // outer transform is put back afterwards, because later shapes depend on it.
    mTransform = outer * Ogre::Matrix4(Ogre::Vector3::UNIT_Z.getRotationTo(axis / length));
    mTransform.setTrans(outer * a);
    addCylinder(Ogre::Vector3::ZERO, radiusA, radiusB, length, segments, false);
    mTransform = outer;
}

void MeshBuilder::addCone(const Ogre::Vector3& base, const Ogre::Vector3& tip, float radius, int32_t segments)
{
    const Ogre::Vector3 axis = tip - base;
    const float length = axis.length();
    // A cone without length has no direction, so nothing is added, unlike a limb.
    if (length < 1e-5f)
        return;
    const Ogre::Matrix4 outer = mTransform;
    mTransform = outer * Ogre::Matrix4(Ogre::Vector3::UNIT_Z.getRotationTo(axis / length));
    mTransform.setTrans(outer * base);
    addCylinder(Ogre::Vector3::ZERO, radius, 0.0f, length, segments);
    mTransform = outer;
}

void MeshBuilder::addEllipsoid(const Ogre::Vector3& centre, const Ogre::Vector3& radii, const Ogre::Quaternion& turn,
    int32_t rings, int32_t segments)
{
    const Ogre::Matrix4 outer = mTransform;
    // The sphere is built around the local origin and only then moved, so that the turn is about
    // its own centre and not about the origin of the mesh.
    mTransform = outer * Ogre::Matrix4(turn);
    mTransform.setTrans(outer * centre);
    addSphere(Ogre::Vector3::ZERO, radii, rings, segments);
    mTransform = outer;
}

void MeshBuilder::addSphere(const Ogre::Vector3& centre, const Ogre::Vector3& radii, int32_t rings, int32_t segments)
{
    auto at = [&](int32_t r, int32_t s, Ogre::Vector3& normal) {
        const float theta = Ogre::Math::PI * r / rings;
        const float phi = Ogre::Math::TWO_PI * s / segments;
        const Ogre::Vector3 unit(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        // Dividing by the radii gives the true normal of an ellipsoid; the direction from the
        // centre would be right for equal radii only. No radius may be zero.
        normal = Ogre::Vector3(unit.x / radii.x, unit.y / radii.y, unit.z / radii.z);
        normal.normalise();
        return centre + Ogre::Vector3(unit.x * radii.x, unit.y * radii.y, unit.z * radii.z);
    };
    for (int32_t r = 0; r < rings; ++r)
    {
        for (int32_t s = 0; s < segments; ++s)
        {
            Ogre::Vector3 n[4];
            const Ogre::Vector3 a = at(r, s, n[0]), b = at(r + 1, s, n[1]), c = at(r + 1, s + 1, n[2]),
                                d = at(r, s + 1, n[3]);
            const Ogre::Vector2 ta(static_cast<float>(s) / segments, static_cast<float>(r) / rings);
            const Ogre::Vector2 tb(ta.x, static_cast<float>(r + 1) / rings);
            const Ogre::Vector2 tc(static_cast<float>(s + 1) / segments, tb.y);
            const Ogre::Vector2 td(tc.x, ta.y);
            const Ogre::Vector3 n1[3] = {n[0], n[1], n[2]};
            const Ogre::Vector3 n2[3] = {n[0], n[2], n[3]};
            // At the poles one edge of the quad shrinks to a point, so the first ring keeps only
            // its lower triangle and the last ring only its upper one. 6 rings with 8 segments
            // give 2 * 8 * 5 = 80 triangles.
            if (r < rings - 1)
                addTriangle(a, b, c, ta, tb, tc, n1);
            if (r > 0)
                addTriangle(a, c, d, ta, tc, td, n2);
        }
    }
}

// Fails on an empty builder, an empty vertex list, more than 65535 distinct vertices in one
// sub-mesh, or a skeleton name that the manager does not know. The sub-meshes come out in
// alphabetical order of their materials, the order of the map.
bool MeshBuilder::save(const std::string& meshName, const std::string& fileName, const std::string& skeletonName,
    bool withTangents) const
{
    const std::string group = Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(meshName, group);
    Ogre::AxisAlignedBox bounds;
    for (const auto& entry : mSubMeshes)
    {
        const std::vector<Vertex>& vertices = entry.second;
        if (vertices.empty())
            return false;
        // A sub-mesh keeps its material name only when such a material exists.
        if (!Ogre::MaterialManager::getSingleton().resourceExists(entry.first, group))
            Ogre::MaterialManager::getSingleton().create(entry.first, group);

        // Equal vertices (smooth surfaces) are stored once.
        std::vector<const Vertex*> unique;
        std::vector<uint16_t> indices;
        indices.reserve(vertices.size());
        std::map<std::array<float, 9>, uint16_t> seen;
        for (const Vertex& v : vertices)
        {
            // Vertices are merged only when position, normal, uv and bone all agree. The bone
            // belongs to the key so that a point shared by two body parts stays two vertices, each
            // following its own bone. A float holds every 16-bit bone index exactly.
            const std::array<float, 9> key = {v.mPosition.x, v.mPosition.y, v.mPosition.z, v.mNormal.x, v.mNormal.y,
                v.mNormal.z, v.mUv.x, v.mUv.y, static_cast<float>(v.mBone)};
            auto found = seen.find(key);
            if (found == seen.end())
            {
                if (unique.size() >= std::numeric_limits<uint16_t>::max())
                    return false;
                found = seen.emplace(key, static_cast<uint16_t>(unique.size())).first;
                unique.push_back(&v);
            }
            indices.push_back(found->second);
        }

        Ogre::SubMesh* sub = mesh->createSubMesh();
        sub->useSharedVertices = false;
        sub->vertexData = new Ogre::VertexData();
        sub->vertexData->vertexCount = unique.size();
        Ogre::VertexDeclaration* decl = sub->vertexData->vertexDeclaration;
        size_t offset = 0;
        offset += decl->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_POSITION).getSize();
        offset += decl->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_NORMAL).getSize();
        decl->addElement(0, offset, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
        const size_t stride = decl->getVertexSize(0);
        Ogre::HardwareVertexBufferSharedPtr vbuf = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
            stride, unique.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        std::vector<float> data;
        // Eight floats per vertex, in the order of the declaration above: 12 bytes of position, 12
        // of normal and 8 of uv make the stride of 32. A new element has to be added in both
        // places.
        data.reserve(unique.size() * 8);
        for (const Vertex* v : unique)
        {
            data.insert(data.end(), {v->mPosition.x, v->mPosition.y, v->mPosition.z, v->mNormal.x, v->mNormal.y,
                                        v->mNormal.z, v->mUv.x, v->mUv.y});
            bounds.merge(v->mPosition);
        }
        vbuf->writeData(0, vbuf->getSizeInBytes(), data.data(), true);
        sub->vertexData->vertexBufferBinding->setBinding(0, vbuf);

        sub->indexData->indexCount = indices.size();
        sub->indexData->indexBuffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            Ogre::HardwareIndexBuffer::IT_16BIT, indices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        sub->indexData->indexBuffer->writeData(0, indices.size() * sizeof(uint16_t), indices.data(), true);
        sub->operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
        sub->setMaterialName(entry.first, group);

        if (!skeletonName.empty())
        {
            // Assignments refer to the merged vertices, so the index i is the position in unique
            // and not in the original list.
            for (size_t i = 0; i < unique.size(); ++i)
            {
                Ogre::VertexBoneAssignment assignment;
                assignment.vertexIndex = static_cast<unsigned int>(i);
                assignment.boneIndex = unique[i]->mBone;
                assignment.weight = 1.0f;
                sub->addBoneAssignment(assignment);
            }
        }
    }
    if (bounds.isNull())
        return false;
    mesh->_setBounds(bounds, false);
    mesh->_setBoundingSphereRadius(
        std::max(bounds.getMinimum().length(), bounds.getMaximum().length()));
    if (!skeletonName.empty())
    {
        Ogre::SkeletonPtr skeleton = Ogre::SkeletonManager::getSingleton().getByName(skeletonName, group);
        if (!skeleton)
            return false;
        mesh->_notifySkeleton(skeleton);
    }
    // The tangents need the normals and the uv set, so they come after the buffers are filled. The
    // last argument stores the handedness in w, which gives the tangent four components.
    if (withTangents)
        mesh->buildTangentVectors(Ogre::VES_TANGENT, 0, 0, false, false, true);
    Ogre::MeshSerializer serializer;
    serializer.exportMesh(mesh.get(), fileName);
    // A manual mesh that was never loaded does not free its sub-meshes on destruction (its
    // unload step is skipped): they go here, with their hold on the materials.
    while (mesh->getNumSubMeshes() > 0)
        mesh->destroySubMesh(0);
    Ogre::MeshManager::getSingleton().remove(mesh);
    return true;
}
