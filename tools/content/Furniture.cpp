// Furniture of the rooms. The floors: for every room kind two clusters of props that stand in a
// corner of a tile on the room's edge and one flat inlay for the tiles inside it. The props
// stay in their quarter of the tile and below a worker's knee, so that they hide neither the
// game's own objects (in the middle of the room and along its walls) nor the creatures.
// The objects: the workshop machines, the rack, the gaming tables and the training posts.
#include "Furniture.h"

#include <OgreMatrix4.h>
#include <OgreQuaternion.h>

#include <cmath>
#include <utility>

namespace
{
using V3 = Ogre::Vector3;
using Q = Ogre::Quaternion;

// ---- placing and small shapes ----

//! Following primitives are built at p, turned by turn degrees about Z (then tilt about X).
void place(MeshBuilder& b, const V3& p, float turn = 0.0f, float tiltX = 0.0f, float tiltY = 0.0f)
{
    const Q q = Q(Ogre::Degree(turn), V3::UNIT_Z) * Q(Ogre::Degree(tiltY), V3::UNIT_Y)
        * Q(Ogre::Degree(tiltX), V3::UNIT_X);
    Ogre::Matrix4 m;
    m.makeTransform(p, V3::UNIT_SCALE, q);
    b.setTransform(m);
}

//! A rod from a to c (legs, spokes, handles, ropes): a capped frustum, cheaper than a limb.
void rod(MeshBuilder& b, const V3& a, const V3& c, float radiusA, float radiusC, int segments = 6)
{
    const V3 axis = c - a;
    const float length = axis.length();
    if (length < 1e-5f)
        return;
    const Ogre::Matrix4 outer = b.transform();
    Ogre::Matrix4 m = outer * Ogre::Matrix4(V3::UNIT_Z.getRotationTo(axis / length));
    m.setTrans(outer * a);
    b.setTransform(m);
    b.addCylinder(V3::ZERO, radiusA, radiusC, length, segments);
    b.setTransform(outer);
}

//! A flat patch lying on the floor (a rug, a stain), turned about Z.
void slab(MeshBuilder& b, const char* material, float x, float y, float hx, float hy, float turn = 0.0f,
    float height = 0.008f)
{
    b.setMaterial(material);
    place(b, V3(x, y, 0.0f), turn);
    b.addBox(V3(-hx, -hy, 0.001f), V3(hx, hy, height));
    b.resetTransform();
}

//! A flat disc on the floor.
void disc(MeshBuilder& b, const char* material, float x, float y, float r, float height = 0.008f, int segments = 16)
{
    b.setMaterial(material);
    b.addCylinder(V3(x, y, 0.001f), r, r, height - 0.001f, segments);
}

//! A flat ring on the floor, its top at z (facing down instead when down is set).
void ring(MeshBuilder& b, const char* material, float x, float y, float inner, float outer, float z = 0.012f,
    int segments = 24, bool down = false)
{
    b.setMaterial(material);
    for (int s = 0; s < segments; ++s)
    {
        const float a0 = Ogre::Math::TWO_PI * s / segments, a1 = Ogre::Math::TWO_PI * (s + 1) / segments;
        const V3 d0(std::cos(a0), std::sin(a0), 0), d1(std::cos(a1), std::sin(a1), 0);
        const V3 c(x, y, z);
        if (down)
            b.addQuad(c + d1 * inner, c + d1 * outer, c + d0 * outer, c + d0 * inner);
        else
            b.addQuad(c + d0 * inner, c + d0 * outer, c + d1 * outer, c + d1 * inner);
    }
}

//! A box standing on the floor at (x, y), turned about Z.
void crate(MeshBuilder& b, const char* material, const V3& base, const V3& half, float turn = 0.0f)
{
    b.setMaterial(material);
    place(b, base, turn);
    b.addBox(V3(-half.x, -half.y, 0.0f), V3(half.x, half.y, 2.0f * half.z));
    b.resetTransform();
}

void candle(MeshBuilder& b, const V3& base, float height, float r = 0.018f)
{
    b.setMaterial("BD/Wax");
    b.addCylinder(base, r, r * 0.9f, height, 8);
    b.setMaterial("BD/Fire");
    b.addSphere(base + V3(0, 0, height + r * 1.3f), V3(r * 0.7f, r * 0.7f, r * 1.5f), 4, 6);
}

//! A bowl of fire on three iron legs.
void brazier(MeshBuilder& b, const V3& c, float height, float r)
{
    b.setMaterial("BD/Iron");
    for (int i = 0; i < 3; ++i)
    {
        const float a = Ogre::Math::TWO_PI * i / 3 + 0.5f;
        const V3 foot = c + V3(std::cos(a) * r * 1.05f, std::sin(a) * r * 1.05f, 0.0f);
        const V3 top = c + V3(std::cos(a) * r * 0.55f, std::sin(a) * r * 0.55f, height - 0.06f);
        rod(b, foot, top, 0.012f, 0.012f, 6);
    }
    b.addCylinder(c + V3(0, 0, height - 0.08f), r * 0.55f, r, 0.08f, 12);
    b.setMaterial("BD/Fire");
    b.addSphere(c + V3(0, 0, height + 0.02f), V3(r * 0.8f, r * 0.8f, r * 0.7f), 5, 10);
}

//! A book lying flat or standing, its spine along Y.
void book(MeshBuilder& b, const char* cover, const V3& base, float turn, float w = 0.07f, float l = 0.1f,
    float t = 0.022f)
{
    b.setMaterial(cover);
    place(b, base, turn);
    b.addBox(V3(-w, -l, 0.0f), V3(w, l, t));
    b.setMaterial("BD/Paper");
    b.addBox(V3(-w + 0.006f, -l + 0.004f, 0.004f), V3(w + 0.002f, l - 0.004f, t - 0.004f));
    b.resetTransform();
}

void skullAt(MeshBuilder& b, const V3& at, float s, float turn)
{
    place(b, at, turn);
    b.setMaterial("BD/Bone");
    b.addSphere(V3(0, 0, 0.06f * s), V3(0.055f, 0.065f, 0.055f) * s, 6, 8);
    b.addBoxCentred(V3(0, -0.035f * s, 0.02f * s), V3(0.035f, 0.03f, 0.02f) * s);
    b.setMaterial("BD/Ebony");
    b.addSphere(V3(0.022f * s, -0.055f * s, 0.065f * s), V3(0.014f * s), 4, 6);
    b.addSphere(V3(-0.022f * s, -0.055f * s, 0.065f * s), V3(0.014f * s), 4, 6);
    b.resetTransform();
}

void bone(MeshBuilder& b, const V3& from, const V3& to)
{
    b.setMaterial("BD/Bone");
    rod(b, from, to, 0.012f, 0.012f, 6);
    b.addSphere(from + V3(0, 0, 0.008f), V3(0.02f), 4, 6);
    b.addSphere(to + V3(0, 0, 0.008f), V3(0.02f), 4, 6);
}

void barrel(MeshBuilder& b, const V3& base, float r, float h)
{
    b.setMaterial("BD/Wood");
    b.addCylinder(base, r * 0.88f, r, h * 0.5f, 12);
    b.addCylinder(base + V3(0, 0, h * 0.5f), r, r * 0.88f, h * 0.5f, 12);
    b.setMaterial("BD/Iron");
    for (const float z : {0.12f, 0.88f})
        b.addCylinder(base + V3(0, 0, h * z - 0.012f), r * 0.97f, r * 0.97f, 0.024f, 12, false);
}

//! A chain of links lying along the floor from a to b.
void chain(MeshBuilder& b, const V3& from, const V3& to, int links)
{
    b.setMaterial("BD/Iron");
    const V3 d = to - from;
    const float turn = Ogre::Math::ATan2(d.y, d.x).valueDegrees();
    for (int i = 0; i < links; ++i)
    {
        const V3 p = from + d * ((i + 0.5f) / links);
        place(b, p, turn, i % 2 == 0 ? 0.0f : 90.0f);
        b.addEllipsoid(V3::ZERO, V3(0.028f, 0.012f, 0.012f), Q::IDENTITY, 4, 6);
        b.resetTransform();
    }
}

void sack(MeshBuilder& b, const V3& base, float r)
{
    b.setMaterial("BD/Leather");
    b.addSphere(base + V3(0, 0, r * 0.8f), V3(r, r * 0.9f, r * 0.85f), 6, 10);
    b.setMaterial("BD/Straw");
    b.addCylinder(base + V3(0, 0, r * 1.55f), r * 0.35f, r * 0.25f, r * 0.35f, 8);
}

void strawPile(MeshBuilder& b, const V3& c, float r)
{
    b.setMaterial("BD/Straw");
    b.addSphere(c, V3(r, r * 0.8f, r * 0.28f), 5, 10);
    for (int i = 0; i < 5; ++i)
    {
        const float a = 1.3f * i;
        slab(b, "BD/Straw", c.x + std::cos(a) * r * 0.9f, c.y + std::sin(a) * r * 0.75f, 0.05f, 0.008f,
            a * 57.3f + 20.0f, 0.02f);
    }
}

//! A standing disc (a target, a gear) facing -Y.
void uprightDisc(MeshBuilder& b, const char* material, const V3& centre, float r, float thickness, float turn,
    int segments = 16)
{
    b.setMaterial(material);
    place(b, centre, turn, 90.0f);
    b.addCylinder(V3(0, 0, -thickness * 0.5f), r, r, thickness, segments);
    b.resetTransform();
}

// ---- the rooms ----

void templeEdge1(MeshBuilder& b)
{
    b.setMaterial("BD/Stone");
    b.addCylinder(V3(0.3f, 0.3f, 0.0f), 0.13f, 0.11f, 0.05f, 12);
    candle(b, V3(0.3f, 0.34f, 0.05f), 0.24f);
    candle(b, V3(0.24f, 0.26f, 0.05f), 0.16f);
    candle(b, V3(0.36f, 0.25f, 0.05f), 0.12f);
    candle(b, V3(0.15f, 0.42f, 0.0f), 0.08f, 0.015f);
}

void templeEdge2(MeshBuilder& b)
{
    brazier(b, V3(0.3f, 0.3f, 0.0f), 0.3f, 0.12f);
    b.setMaterial("BD/GoldMetal");
    b.addCylinder(V3(0.3f, 0.3f, 0.215f), 0.125f, 0.125f, 0.015f, 12, false);
}

void templeFloor(MeshBuilder& b)
{
    // A sun of gold about a red heart.
    ring(b, "BD/GoldMetal", 0, 0, 0.24f, 0.28f);
    disc(b, "BD/RedCloth", 0, 0, 0.13f, 0.012f);
    for (int i = 0; i < 8; ++i)
    {
        const float a = Ogre::Math::TWO_PI * i / 8;
        b.setMaterial("BD/GoldMetal");
        place(b, V3(std::cos(a) * 0.18f, std::sin(a) * 0.18f, 0.0f), a * 57.2958f);
        b.addBox(V3(-0.05f, -0.012f, 0.001f), V3(0.05f, 0.012f, 0.01f));
        b.resetTransform();
    }
}

void portalEdge1(MeshBuilder& b, const char* glow)
{
    // A leaning standing stone with a glowing rune line facing the room.
    b.setMaterial("BD/Stone");
    place(b, V3(0.32f, 0.32f, 0.0f), 45.0f, -6.0f);
    b.addBox(V3(-0.07f, -0.045f, 0.0f), V3(0.07f, 0.045f, 0.38f));
    b.addCylinder(V3(0, 0, 0.38f), 0.045f, 0.02f, 0.06f, 6);
    b.setMaterial(glow);
    b.addBox(V3(-0.015f, -0.052f, 0.06f), V3(0.015f, -0.04f, 0.32f));
    b.addBox(V3(-0.05f, -0.052f, 0.2f), V3(0.05f, -0.04f, 0.225f));
    b.resetTransform();
    disc(b, glow, 0.18f, 0.2f, 0.035f, 0.01f, 8);
}

void portalEdge2(MeshBuilder& b, const char* glow)
{
    b.setMaterial("BD/Stone");
    b.addSphere(V3(0.3f, 0.3f, 0.02f), V3(0.13f, 0.11f, 0.06f), 5, 8);
    b.setMaterial(glow);
    const V3 tips[] = {V3(0.3f, 0.32f, 0.38f), V3(0.42f, 0.28f, 0.24f), V3(0.2f, 0.36f, 0.22f), V3(0.33f, 0.18f, 0.2f)};
    const float radii[] = {0.05f, 0.035f, 0.035f, 0.03f};
    for (int i = 0; i < 4; ++i)
        b.addCone(V3(0.3f, 0.3f, 0.03f) + (tips[i] - V3(0.3f, 0.3f, 0.38f)) * 0.25f, tips[i], radii[i], 6);
}

void portalFloor(MeshBuilder& b, const char* glow)
{
    ring(b, glow, 0, 0, 0.3f, 0.34f);
    ring(b, glow, 0, 0, 0.13f, 0.15f);
    for (int i = 0; i < 6; ++i)
    {
        const float a = Ogre::Math::TWO_PI * i / 6;
        slab(b, glow, std::cos(a) * 0.225f, std::sin(a) * 0.225f, 0.025f, 0.012f, a * 57.2958f + 30.0f, 0.012f);
    }
}

void treasuryEdge1(MeshBuilder& b)
{
    // An iron-banded strongbox.
    place(b, V3(0.28f, 0.33f, 0.0f), 12.0f);
    b.setMaterial("BD/DarkWood");
    b.addBox(V3(-0.14f, -0.09f, 0.0f), V3(0.14f, 0.09f, 0.15f));
    b.setTransform(b.transform() * Ogre::Matrix4(Q(Ogre::Degree(90), V3::UNIT_Y)));
    b.addCylinder(V3(-0.15f, 0, -0.14f), 0.09f, 0.09f, 0.28f, 10);
    place(b, V3(0.28f, 0.33f, 0.0f), 12.0f);
    b.setMaterial("BD/Iron");
    for (const float x : {-0.1f, 0.1f})
        b.addBox(V3(x - 0.015f, -0.095f, 0.0f), V3(x + 0.015f, 0.095f, 0.152f));
    b.setMaterial("BD/Brass");
    b.addBox(V3(-0.025f, -0.1f, 0.08f), V3(0.025f, -0.09f, 0.13f));
    b.resetTransform();
}

void treasuryEdge2(MeshBuilder& b)
{
    sack(b, V3(0.33f, 0.34f, 0.0f), 0.09f);
    sack(b, V3(0.2f, 0.38f, 0.0f), 0.07f);
    sack(b, V3(0.37f, 0.2f, 0.0f), 0.065f);
}

void treasuryFloor(MeshBuilder& b)
{
    // A brass diamond with a smaller one inside.
    for (int i = 0; i < 4; ++i)
    {
        const float a = Ogre::Math::HALF_PI * i;
        slab(b, "BD/Brass", std::cos(a + 0.785f) * 0.2f, std::sin(a + 0.785f) * 0.2f, 0.145f, 0.016f,
            (a + 0.785f) * 57.2958f + 90.0f, 0.012f);
    }
    slab(b, "BD/Brass", 0, 0, 0.07f, 0.07f, 45.0f, 0.012f);
}

void dormitoryEdge1(MeshBuilder& b)
{
    crate(b, "BD/Wood", V3(0.3f, 0.35f, 0.0f), V3(0.13f, 0.08f, 0.07f), -8.0f);
    b.setMaterial("BD/DarkWood");
    place(b, V3(0.3f, 0.35f, 0.0f), -8.0f);
    b.addBox(V3(-0.135f, -0.085f, 0.12f), V3(0.135f, 0.085f, 0.145f));
    b.setMaterial("BD/BlueCloth");
    b.addBox(V3(-0.1f, -0.06f, 0.145f), V3(0.08f, 0.06f, 0.175f));
    b.resetTransform();
    candle(b, V3(0.14f, 0.42f, 0.0f), 0.1f);
}

void dormitoryEdge2(MeshBuilder& b)
{
    strawPile(b, V3(0.28f, 0.3f, 0.02f), 0.17f);
    b.setMaterial("BD/Paper");
    b.addSphere(V3(0.3f, 0.4f, 0.08f), V3(0.08f, 0.045f, 0.035f), 5, 8);
    b.setMaterial("BD/RedCloth");
    place(b, V3(0.27f, 0.24f, 0.0f), 10.0f);
    b.addBox(V3(-0.12f, -0.09f, 0.04f), V3(0.12f, 0.08f, 0.065f));
    b.resetTransform();
}

void dormitoryFloor(MeshBuilder& b)
{
    disc(b, "BD/RedCloth", 0, 0, 0.3f, 0.008f, 24);
    ring(b, "BD/Straw", 0, 0, 0.22f, 0.26f);
    ring(b, "BD/Straw", 0, 0, 0.08f, 0.11f);
}

void workshopEdge1(MeshBuilder& b)
{
    crate(b, "BD/Wood", V3(0.3f, 0.32f, 0.0f), V3(0.12f, 0.12f, 0.1f), 8.0f);
    crate(b, "BD/Wood", V3(0.3f, 0.34f, 0.2f), V3(0.08f, 0.08f, 0.07f), 30.0f);
    b.setMaterial("BD/DarkWood");
    place(b, V3(0.3f, 0.32f, 0.0f), 8.0f);
    b.addBox(V3(-0.125f, -0.125f, 0.085f), V3(0.125f, 0.125f, 0.11f));
    b.addBox(V3(-0.125f, -0.127f, 0.0f), V3(-0.1f, 0.127f, 0.2f));
    b.addBox(V3(0.1f, -0.127f, 0.0f), V3(0.125f, 0.127f, 0.2f));
    b.resetTransform();
    b.setMaterial("BD/Iron");
    b.addCylinder(V3(0.13f, 0.18f, 0.0f), 0.02f, 0.02f, 0.01f, 6);
}

void workshopEdge2(MeshBuilder& b)
{
    barrel(b, V3(0.33f, 0.35f, 0.0f), 0.09f, 0.26f);
    // A great cog leaning against the barrel.
    b.setMaterial("BD/Iron");
    const V3 centre(0.25f, 0.22f, 0.14f);
    place(b, centre, -30.0f, 75.0f);
    b.addCylinder(V3(0, 0, -0.015f), 0.13f, 0.13f, 0.03f, 16);
    for (int i = 0; i < 10; ++i)
    {
        const float a = Ogre::Math::TWO_PI * i / 10;
        const V3 t(std::cos(a) * 0.15f, std::sin(a) * 0.15f, 0.0f);
        b.addEllipsoid(t, V3(0.025f, 0.025f, 0.016f), Q::IDENTITY, 3, 4);
    }
    b.setMaterial("BD/Brass");
    b.addCylinder(V3(0, 0, -0.025f), 0.035f, 0.035f, 0.05f, 8);
    b.resetTransform();
}

void workshopFloor(MeshBuilder& b)
{
    disc(b, "BD/Straw", 0.08f, -0.05f, 0.2f, 0.005f, 14); // sawdust
    slab(b, "BD/Wood", -0.05f, 0.1f, 0.26f, 0.04f, 25.0f, 0.025f);
    slab(b, "BD/Wood", 0.12f, -0.12f, 0.2f, 0.035f, -40.0f, 0.025f);
    b.setMaterial("BD/Iron");
    for (int i = 0; i < 3; ++i)
    {
        place(b, V3(-0.2f + 0.07f * i, -0.2f + 0.03f * i, 0.012f), 30.0f * i, 90.0f);
        b.addCylinder(V3(0, 0, -0.04f), 0.01f, 0.01f, 0.08f, 6);
        b.resetTransform();
    }
}

void trainingEdge1(MeshBuilder& b)
{
    // A weapon rack along the edge: two posts, a bar, blades and a spear leaning on it.
    b.setMaterial("BD/DarkWood");
    b.addBox(V3(0.05f, 0.38f, 0.0f), V3(0.08f, 0.42f, 0.4f));
    b.addBox(V3(0.4f, 0.38f, 0.0f), V3(0.43f, 0.42f, 0.4f));
    b.addBox(V3(0.05f, 0.38f, 0.32f), V3(0.43f, 0.42f, 0.35f));
    b.addBox(V3(0.05f, 0.34f, 0.0f), V3(0.43f, 0.46f, 0.03f));
    for (int i = 0; i < 4; ++i)
    {
        const float x = 0.12f + 0.08f * i;
        b.setMaterial(i == 3 ? "BD/Wood" : "BD/Iron");
        place(b, V3(x, 0.37f, 0.02f), 0.0f, -12.0f);
        b.addBox(V3(-0.01f, -0.005f, 0.0f), V3(0.01f, 0.005f, i == 3 ? 0.48f : 0.36f));
        b.setMaterial(i == 3 ? "BD/Iron" : "BD/Brass");
        if (i == 3)
            b.addCone(V3(0, 0, 0.48f), V3(0, 0, 0.56f), 0.02f, 4);
        else
            b.addBox(V3(-0.035f, -0.008f, 0.08f), V3(0.035f, 0.008f, 0.095f));
        b.resetTransform();
    }
}

void trainingEdge2(MeshBuilder& b)
{
    // An archery target on a tripod.
    b.setMaterial("BD/Wood");
    rod(b, V3(0.22f, 0.36f, 0.0f), V3(0.3f, 0.32f, 0.42f), 0.012f, 0.01f, 6);
    rod(b, V3(0.38f, 0.36f, 0.0f), V3(0.3f, 0.32f, 0.42f), 0.012f, 0.01f, 6);
    rod(b, V3(0.3f, 0.46f, 0.0f), V3(0.3f, 0.32f, 0.42f), 0.012f, 0.01f, 6);
    uprightDisc(b, "BD/Straw", V3(0.3f, 0.3f, 0.28f), 0.15f, 0.05f, 0.0f);
    uprightDisc(b, "BD/RedCloth", V3(0.3f, 0.272f, 0.28f), 0.11f, 0.01f, 0.0f);
    uprightDisc(b, "BD/Paper", V3(0.3f, 0.266f, 0.28f), 0.075f, 0.01f, 0.0f);
    uprightDisc(b, "BD/RedCloth", V3(0.3f, 0.26f, 0.28f), 0.035f, 0.01f, 0.0f);
}

void trainingFloor(MeshBuilder& b)
{
    slab(b, "BD/Leather", 0, 0, 0.36f, 0.36f, 0.0f, 0.01f);
    ring(b, "BD/RedCloth", 0, 0, 0.25f, 0.29f, 0.014f);
    slab(b, "BD/RedCloth", 0, 0, 0.2f, 0.015f, 0.0f, 0.014f);
}

void libraryEdge1(MeshBuilder& b)
{
    // A low bookshelf along the edge, books facing the room.
    // Open shelves: the books show from the room and from beyond its edge alike.
    b.setMaterial("BD/DarkWood");
    b.addBox(V3(0.04f, 0.32f, 0.0f), V3(0.06f, 0.47f, 0.44f));
    b.addBox(V3(0.44f, 0.32f, 0.0f), V3(0.46f, 0.47f, 0.44f));
    b.addBox(V3(0.04f, 0.32f, 0.0f), V3(0.46f, 0.47f, 0.03f));
    b.addBox(V3(0.04f, 0.32f, 0.2f), V3(0.46f, 0.47f, 0.22f));
    b.addBox(V3(0.04f, 0.32f, 0.42f), V3(0.46f, 0.47f, 0.44f));
    const char* covers[] = {"BD/RedCloth", "BD/BlueCloth", "BD/GreenCloth", "BD/Leather", "BD/PurpleCloth"};
    for (int shelf = 0; shelf < 2; ++shelf)
    {
        float x = 0.07f;
        for (int i = 0; x < 0.42f; ++i)
        {
            const float w = 0.022f + 0.01f * ((i * 7 + shelf * 3) % 3);
            const float h = 0.13f + 0.025f * ((i * 5 + shelf) % 3);
            b.setMaterial(covers[(i * 3 + shelf * 2) % 5]);
            b.addBox(V3(x, 0.34f, 0.03f + 0.19f * shelf), V3(std::min(x + w, 0.435f), 0.45f, 0.03f + 0.19f * shelf + h));
            x += w + 0.006f;
        }
    }
}

void libraryEdge2(MeshBuilder& b)
{
    const char* covers[] = {"BD/RedCloth", "BD/BlueCloth", "BD/GreenCloth", "BD/Leather", "BD/PurpleCloth"};
    for (int i = 0; i < 5; ++i)
        book(b, covers[i], V3(0.32f, 0.34f, 0.022f * i), 15.0f * ((i * 3) % 5) - 20.0f);
    for (int i = 0; i < 3; ++i)
        book(b, covers[(i + 2) % 5], V3(0.15f, 0.38f, 0.022f * i), 25.0f * i + 60.0f, 0.06f, 0.085f);
    candle(b, V3(0.32f, 0.36f, 0.11f), 0.08f);
    b.setMaterial("BD/Paper");
    place(b, V3(0.36f, 0.15f, 0.025f), 70.0f, 0.0f, 90.0f);
    b.addCylinder(V3(0, 0, -0.08f), 0.022f, 0.022f, 0.16f, 8);
    b.resetTransform();
}

void libraryFloor(MeshBuilder& b)
{
    disc(b, "BD/BlueCloth", 0, 0, 0.3f, 0.008f, 24);
    ring(b, "BD/Brass", 0, 0, 0.25f, 0.28f);
    slab(b, "BD/Paper", 0.08f, -0.05f, 0.06f, 0.08f, 20.0f, 0.014f);
    slab(b, "BD/Paper", -0.1f, 0.08f, 0.06f, 0.08f, -35.0f, 0.014f);
}

void hatcheryEdge1(MeshBuilder& b)
{
    // A straw bale tied with cords and a nest of eggs beside it.
    crate(b, "BD/Straw", V3(0.32f, 0.38f, 0.0f), V3(0.13f, 0.07f, 0.07f), 0.0f);
    b.setMaterial("BD/DarkWood");
    for (const float x : {0.25f, 0.39f})
        b.addBox(V3(x - 0.008f, 0.305f, 0.0f), V3(x + 0.008f, 0.455f, 0.145f));
    ring(b, "BD/Straw", 0.22f, 0.2f, 0.04f, 0.09f, 0.03f, 12);
    b.setMaterial("BD/Straw");
    b.addCylinder(V3(0.22f, 0.2f, 0.0f), 0.09f, 0.07f, 0.03f, 12);
    b.setMaterial("BD/Feather");
    b.addEllipsoid(V3(0.2f, 0.19f, 0.05f), V3(0.022f, 0.022f, 0.03f), Q(Ogre::Degree(20), V3::UNIT_X), 5, 8);
    b.addEllipsoid(V3(0.245f, 0.215f, 0.05f), V3(0.022f, 0.022f, 0.03f), Q(Ogre::Degree(-20), V3::UNIT_Y), 5, 8);
    b.addEllipsoid(V3(0.225f, 0.165f, 0.05f), V3(0.022f, 0.022f, 0.03f), Q::IDENTITY, 5, 8);
}

void hatcheryEdge2(MeshBuilder& b)
{
    // A feed trough with grain along the edge, and a bucket.
    b.setMaterial("BD/Wood");
    b.addBox(V3(0.06f, 0.34f, 0.0f), V3(0.44f, 0.36f, 0.12f));
    b.addBox(V3(0.06f, 0.44f, 0.0f), V3(0.44f, 0.46f, 0.12f));
    b.addBox(V3(0.04f, 0.34f, 0.0f), V3(0.06f, 0.46f, 0.14f));
    b.addBox(V3(0.44f, 0.34f, 0.0f), V3(0.46f, 0.46f, 0.14f));
    b.setMaterial("BD/Straw");
    b.addBox(V3(0.06f, 0.36f, 0.0f), V3(0.44f, 0.44f, 0.09f));
    b.setMaterial("BD/Wood");
    b.addCylinder(V3(0.36f, 0.2f, 0.0f), 0.05f, 0.06f, 0.11f, 10);
    b.setMaterial("WaterGround");
    b.addCylinder(V3(0.36f, 0.2f, 0.0f), 0.052f, 0.052f, 0.1f, 10);
}

void hatcheryFloor(MeshBuilder& b)
{
    for (int i = 0; i < 9; ++i)
    {
        const float a = 2.39996f * i;
        const float r = 0.09f + 0.035f * i;
        slab(b, "BD/Straw", std::cos(a) * r, std::sin(a) * r, 0.06f, 0.009f, 37.0f * i, 0.012f);
    }
    slab(b, "BD/Feather", 0.05f, 0.02f, 0.03f, 0.008f, 60.0f, 0.012f);
    slab(b, "BD/Feather", -0.15f, -0.12f, 0.03f, 0.008f, -20.0f, 0.012f);
}

void cryptEdge1(MeshBuilder& b)
{
    // A tombstone with a rounded top, facing the room, and a candle.
    place(b, V3(0.3f, 0.38f, 0.0f), 0.0f, -5.0f);
    b.setMaterial("BD/Stone");
    b.addBox(V3(-0.11f, -0.035f, 0.0f), V3(0.11f, 0.035f, 0.28f));
    b.setTransform(b.transform() * Ogre::Matrix4(Q(Ogre::Degree(90), V3::UNIT_X)));
    b.addCylinder(V3(0, 0.28f, -0.035f), 0.11f, 0.11f, 0.07f, 12);
    place(b, V3(0.3f, 0.38f, 0.0f), 0.0f, -5.0f);
    b.setMaterial("BD/Ebony");
    b.addBox(V3(-0.015f, -0.04f, 0.12f), V3(0.015f, -0.03f, 0.3f));
    b.addBox(V3(-0.06f, -0.04f, 0.22f), V3(0.06f, -0.03f, 0.25f));
    b.resetTransform();
    b.setMaterial("BD/Stone");
    b.addBox(V3(0.16f, 0.2f, 0.0f), V3(0.44f, 0.33f, 0.03f));
    candle(b, V3(0.14f, 0.38f, 0.0f), 0.12f);
}

void cryptEdge2(MeshBuilder& b)
{
    skullAt(b, V3(0.3f, 0.3f, 0.0f), 1.2f, 30.0f);
    bone(b, V3(0.15f, 0.38f, 0.015f), V3(0.42f, 0.44f, 0.015f));
    bone(b, V3(0.4f, 0.15f, 0.015f), V3(0.36f, 0.4f, 0.03f));
    bone(b, V3(0.18f, 0.22f, 0.015f), V3(0.28f, 0.14f, 0.015f));
    candle(b, V3(0.14f, 0.14f, 0.0f), 0.1f);
}

void cryptFloor(MeshBuilder& b)
{
    // A grave slab let into the floor, a cross cut into it.
    slab(b, "BD/Stone", 0, 0, 0.17f, 0.3f, 0.0f, 0.012f);
    slab(b, "BD/Ebony", 0, 0.04f, 0.018f, 0.18f, 0.0f, 0.016f);
    slab(b, "BD/Ebony", 0, 0.1f, 0.09f, 0.018f, 0.0f, 0.016f);
}

//! A chain hanging from a to b (links turned alternately).
void hangingChain(MeshBuilder& b, const V3& from, const V3& to, int links)
{
    b.setMaterial("BD/Iron");
    const V3 d = to - from;
    for (int i = 0; i < links; ++i)
    {
        place(b, from + d * ((i + 0.5f) / links), i % 2 == 0 ? 0.0f : 90.0f);
        b.addEllipsoid(V3::ZERO, V3(0.01f, 0.01f, 0.026f), Q::IDENTITY, 4, 6);
        b.resetTransform();
    }
}

void prisonEdge1(MeshBuilder& b)
{
    // A shackle post: chains hang from its iron ring down to open cuffs on the floor.
    b.setMaterial("BD/DarkWood");
    b.addBox(V3(0.33f, 0.35f, 0.0f), V3(0.43f, 0.45f, 0.5f));
    b.setMaterial("BD/Iron");
    b.addBox(V3(0.325f, 0.345f, 0.36f), V3(0.435f, 0.455f, 0.39f));
    b.addBox(V3(0.325f, 0.345f, 0.1f), V3(0.435f, 0.455f, 0.13f));
    hangingChain(b, V3(0.32f, 0.37f, 0.37f), V3(0.22f, 0.3f, 0.04f), 6);
    hangingChain(b, V3(0.36f, 0.34f, 0.37f), V3(0.3f, 0.18f, 0.04f), 6);
    for (const V3& cuff : {V3(0.2f, 0.28f, 0.0f), V3(0.3f, 0.15f, 0.0f)})
    {
        ring(b, "BD/Iron", cuff.x, cuff.y, 0.03f, 0.045f, 0.03f, 10);
        b.setMaterial("BD/Iron");
        b.addCylinder(cuff, 0.045f, 0.045f, 0.03f, 10, false);
    }
}

void prisonEdge2(MeshBuilder& b)
{
    // A prisoner's corner: a heap of straw, a bucket, a bowl and what is left of the last one.
    strawPile(b, V3(0.3f, 0.32f, 0.01f), 0.15f);
    b.setMaterial("BD/Wood");
    b.addCylinder(V3(0.14f, 0.18f, 0.0f), 0.06f, 0.07f, 0.14f, 10);
    b.setMaterial("BD/Iron");
    b.addCylinder(V3(0.14f, 0.18f, 0.1f), 0.068f, 0.068f, 0.018f, 10, false);
    rod(b, V3(0.08f, 0.18f, 0.14f), V3(0.14f, 0.18f, 0.22f), 0.006f, 0.006f, 4);
    rod(b, V3(0.2f, 0.18f, 0.14f), V3(0.14f, 0.18f, 0.22f), 0.006f, 0.006f, 4);
    b.setMaterial("BD/Wood");
    b.addCylinder(V3(0.38f, 0.14f, 0.0f), 0.03f, 0.05f, 0.03f, 10);
    skullAt(b, V3(0.36f, 0.4f, 0.02f), 1.0f, -30.0f);
    bone(b, V3(0.2f, 0.42f, 0.03f), V3(0.42f, 0.26f, 0.03f));
}

void prisonFloor(MeshBuilder& b)
{
    // A drain grate.
    slab(b, "BD/Ebony", 0, 0, 0.14f, 0.14f, 0.0f, 0.006f);
    b.setMaterial("BD/Iron");
    b.addBox(V3(-0.15f, -0.15f, 0.0f), V3(0.15f, -0.12f, 0.02f));
    b.addBox(V3(-0.15f, 0.12f, 0.0f), V3(0.15f, 0.15f, 0.02f));
    b.addBox(V3(-0.15f, -0.15f, 0.0f), V3(-0.12f, 0.15f, 0.02f));
    b.addBox(V3(0.12f, -0.15f, 0.0f), V3(0.15f, 0.15f, 0.02f));
    for (int i = 0; i < 4; ++i)
        b.addBox(V3(-0.09f + 0.06f * i - 0.008f, -0.12f, 0.0f), V3(-0.09f + 0.06f * i + 0.008f, 0.12f, 0.018f));
    chain(b, V3(0.2f, -0.3f, 0.012f), V3(0.35f, 0.1f, 0.012f), 6);
}

void tortureEdge1(MeshBuilder& b)
{
    brazier(b, V3(0.3f, 0.3f, 0.0f), 0.28f, 0.11f);
    b.setMaterial("BD/Iron");
    rod(b, V3(0.3f, 0.3f, 0.27f), V3(0.14f, 0.2f, 0.42f), 0.008f, 0.008f, 5);
    rod(b, V3(0.3f, 0.3f, 0.27f), V3(0.4f, 0.14f, 0.4f), 0.008f, 0.008f, 5);
    b.setMaterial("BD/Fire");
    b.addSphere(V3(0.3f, 0.3f, 0.27f), V3(0.03f), 4, 6);
}

void tortureEdge2(MeshBuilder& b)
{
    // A chopping block with an axe in it, over a stain.
    disc(b, "BD/Blood", 0.26f, 0.26f, 0.17f, 0.006f, 10);
    b.setMaterial("BD/DarkWood");
    b.addCylinder(V3(0.3f, 0.32f, 0.0f), 0.12f, 0.11f, 0.2f, 12);
    b.setMaterial("BD/Wood");
    b.addCylinder(V3(0.3f, 0.32f, 0.2f), 0.108f, 0.108f, 0.004f, 12);
    place(b, V3(0.28f, 0.3f, 0.17f), 30.0f, 0.0f, 25.0f);
    b.setMaterial("BD/Iron");
    b.addBox(V3(-0.005f, -0.07f, 0.0f), V3(0.005f, 0.02f, 0.08f));
    b.setMaterial("BD/Wood");
    b.addBox(V3(-0.012f, -0.012f, 0.06f), V3(0.012f, 0.012f, 0.3f));
    b.resetTransform();
    chain(b, V3(0.14f, 0.44f, 0.012f), V3(0.44f, 0.12f, 0.012f), 9);
}

void tortureFloor(MeshBuilder& b)
{
    disc(b, "BD/Blood", 0.05f, 0.02f, 0.16f, 0.006f, 10);
    disc(b, "BD/Blood", -0.14f, 0.12f, 0.08f, 0.007f, 8);
    disc(b, "BD/Blood", 0.2f, -0.16f, 0.05f, 0.007f, 8);
    disc(b, "BD/Blood", -0.05f, -0.22f, 0.035f, 0.007f, 8);
    ring(b, "BD/Iron", 0.05f, 0.02f, 0.04f, 0.06f, 0.012f, 10);
    disc(b, "BD/Ebony", 0.05f, 0.02f, 0.04f, 0.009f, 10);
}

void arenaEdge1(MeshBuilder& b)
{
    // A torch on a post.
    b.setMaterial("BD/Stone");
    b.addCylinder(V3(0.36f, 0.36f, 0.0f), 0.07f, 0.06f, 0.06f, 8);
    b.setMaterial("BD/DarkWood");
    b.addCylinder(V3(0.36f, 0.36f, 0.06f), 0.025f, 0.02f, 0.44f, 8);
    b.setMaterial("BD/Iron");
    b.addCylinder(V3(0.36f, 0.36f, 0.46f), 0.03f, 0.06f, 0.06f, 8);
    b.setMaterial("BD/Fire");
    b.addSphere(V3(0.36f, 0.36f, 0.54f), V3(0.05f, 0.05f, 0.07f), 5, 8);
    // A shield and a spear dropped on the sand.
    uprightDisc(b, "BD/RedCloth", V3(0.2f, 0.22f, 0.02f), 0.09f, 0.02f, 20.0f);
    b.setMaterial("BD/Wood");
    place(b, V3(0.2f, 0.34f, 0.015f), -30.0f, 0.0f, 90.0f);
    b.addCylinder(V3(0, 0, -0.16f), 0.01f, 0.01f, 0.3f, 6);
    b.setMaterial("BD/Iron");
    b.addCone(V3(0, 0, 0.14f), V3(0, 0, 0.2f), 0.02f, 4);
    b.resetTransform();
}

void arenaEdge2(MeshBuilder& b)
{
    // Sandbags stacked along the edge.
    for (int i = 0; i < 3; ++i)
    {
        b.setMaterial(i == 1 ? "BD/Leather" : "BD/Straw");
        b.addEllipsoid(V3(0.12f + 0.13f * i, 0.38f, 0.05f), V3(0.075f, 0.055f, 0.05f), Q(Ogre::Degree(8.0f * i), V3::UNIT_Z), 5, 8);
    }
    b.setMaterial("BD/Straw");
    b.addEllipsoid(V3(0.2f, 0.38f, 0.13f), V3(0.075f, 0.055f, 0.045f), Q::IDENTITY, 5, 8);
    b.addEllipsoid(V3(0.32f, 0.38f, 0.13f), V3(0.075f, 0.055f, 0.045f), Q(Ogre::Degree(-6), V3::UNIT_Z), 5, 8);
    b.addEllipsoid(V3(0.4f, 0.22f, 0.05f), V3(0.055f, 0.075f, 0.05f), Q::IDENTITY, 5, 8);
}

void arenaFloor(MeshBuilder& b)
{
    disc(b, "BD/Sand", 0, 0, 0.4f, 0.006f, 24);
    ring(b, "BD/Chalk", 0, 0, 0.28f, 0.31f);
    slab(b, "BD/Chalk", 0, 0, 0.015f, 0.28f, 0.0f, 0.012f);
}

void casinoEdge1(MeshBuilder& b)
{
    // A little round table with stacks of chips and a pair of dice.
    b.setMaterial("BD/DarkWood");
    b.addCylinder(V3(0.3f, 0.3f, 0.0f), 0.06f, 0.03f, 0.24f, 8);
    b.addCylinder(V3(0.3f, 0.3f, 0.24f), 0.13f, 0.13f, 0.025f, 14);
    const char* chips[] = {"BD/RedCloth", "BD/BlueCloth", "BD/GoldMetal", "BD/GreenCloth"};
    for (int s = 0; s < 4; ++s)
    {
        const V3 at(0.3f + 0.065f * std::cos(1.6f * s), 0.3f + 0.065f * std::sin(1.6f * s), 0.265f);
        const int count = 3 + (s * 2) % 4;
        b.setMaterial(chips[s]);
        b.addCylinder(at, 0.022f, 0.022f, 0.008f * count, 8);
    }
    for (int d = 0; d < 2; ++d)
    {
        place(b, V3(0.18f + 0.05f * d, 0.14f, 0.0f), 25.0f * d + 10.0f);
        b.setMaterial("BD/Paper");
        b.addBox(V3(-0.02f, -0.02f, 0.0f), V3(0.02f, 0.02f, 0.04f));
        b.setMaterial("BD/Ebony");
        b.addBox(V3(-0.006f, -0.006f, 0.04f), V3(0.006f, 0.006f, 0.043f));
        b.addBox(V3(-0.006f, -0.023f, 0.014f), V3(0.006f, -0.02f, 0.026f));
        b.resetTransform();
    }
}

void casinoEdge2(MeshBuilder& b)
{
    // A keg on a trestle and a stool with two tankards.
    b.setMaterial("BD/DarkWood");
    b.addBox(V3(0.14f, 0.32f, 0.0f), V3(0.17f, 0.46f, 0.12f));
    b.addBox(V3(0.41f, 0.32f, 0.0f), V3(0.44f, 0.46f, 0.12f));
    place(b, V3(0.29f, 0.39f, 0.2f), 0.0f, 0.0f, 90.0f);
    barrel(b, V3(0, 0, -0.15f), 0.085f, 0.3f);
    b.resetTransform();
    b.setMaterial("BD/Brass");
    b.addCylinder(V3(0.29f, 0.3f, 0.16f), 0.012f, 0.012f, 0.05f, 6);
    b.setMaterial("BD/Wood");
    b.addCylinder(V3(0.2f, 0.16f, 0.0f), 0.025f, 0.025f, 0.18f, 6);
    b.addCylinder(V3(0.2f, 0.16f, 0.18f), 0.08f, 0.08f, 0.025f, 12);
    b.setMaterial("BD/Brass");
    b.addCylinder(V3(0.17f, 0.15f, 0.205f), 0.022f, 0.025f, 0.06f, 8);
    b.addCylinder(V3(0.23f, 0.18f, 0.205f), 0.022f, 0.025f, 0.06f, 8);
}

void casinoFloor(MeshBuilder& b)
{
    // A carpet with a gold diamond and the four suits about it.
    disc(b, "BD/RedCloth", 0, 0, 0.34f, 0.008f, 24);
    for (int i = 0; i < 4; ++i)
    {
        const float a = Ogre::Math::HALF_PI * i + 0.785f;
        slab(b, "BD/GoldMetal", std::cos(a) * 0.12f, std::sin(a) * 0.12f, 0.1f, 0.012f, a * 57.2958f + 90.0f, 0.013f);
    }
    for (int i = 0; i < 4; ++i)
    {
        const float a = Ogre::Math::HALF_PI * i;
        const float x = std::cos(a) * 0.25f, y = std::sin(a) * 0.25f;
        if (i % 2 == 0)
            slab(b, "BD/Ebony", x, y, 0.03f, 0.03f, 45.0f, 0.014f);
        else
            disc(b, "BD/Ebony", x, y, 0.032f, 0.014f, 10);
    }
}

// ---- the rooms' objects ----

//! A wheel standing upright in the plane of X and Z at c: rim, spokes and hub.
void spokedWheel(MeshBuilder& b, const char* material, const V3& c, float r, float thickness, int spokes,
    float turn = 0.0f)
{
    place(b, c, turn, 90.0f);
    b.setMaterial(material);
    ring(b, material, 0, 0, r * 0.84f, r, thickness * 0.5f, 16);
    ring(b, material, 0, 0, r * 0.84f, r, -thickness * 0.5f, 16, true);
    b.addCylinder(V3(0, 0, -thickness * 0.5f), r, r, thickness, 16, false);
    for (int i = 0; i < spokes; ++i)
    {
        const float a = Ogre::Math::TWO_PI * i / spokes;
        rod(b, V3::ZERO, V3(std::cos(a), std::sin(a), 0) * r * 0.86f, thickness * 0.3f, thickness * 0.3f, 5);
    }
    b.addCylinder(V3(0, 0, -thickness), r * 0.16f, r * 0.16f, thickness * 2.0f, 10);
    b.resetTransform();
}

//! A flat plate of the outline (counter-clockwise, around the origin) in the plane z = 0,
//! thickness deep along Z from -thickness / 2.
void plate(MeshBuilder& b, const std::vector<Ogre::Vector2>& outline, float thickness)
{
    const float h = thickness * 0.5f;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Ogre::Vector2& p = outline[i];
        const Ogre::Vector2& q = outline[(i + 1) % n];
        b.addQuad(V3(p.x, p.y, -h), V3(q.x, q.y, -h), V3(q.x, q.y, h), V3(p.x, p.y, h));
        b.addQuad(V3(0, 0, h), V3(p.x, p.y, h), V3(q.x, q.y, h), V3(0, 0, h));
        b.addQuad(V3(0, 0, -h), V3(q.x, q.y, -h), V3(p.x, p.y, -h), V3(0, 0, -h));
    }
}

//! A toothed wheel (a gear, a saw blade) standing upright in the plane of X and Z at c, turned about Z.
void gear(MeshBuilder& b, const char* material, const V3& c, float r, float thickness, int teeth, float turn = 0.0f)
{
    std::vector<Ogre::Vector2> outline;
    for (int i = 0; i < teeth; ++i)
    {
        const float a = Ogre::Math::TWO_PI * i / teeth, step = Ogre::Math::TWO_PI / teeth;
        for (const auto& corner : {std::make_pair(0.0f, r), std::make_pair(0.2f, r * 1.16f),
                 std::make_pair(0.5f, r * 1.16f), std::make_pair(0.7f, r)})
        {
            const float t = a + step * corner.first;
            outline.emplace_back(std::cos(t) * corner.second, std::sin(t) * corner.second);
        }
    }
    place(b, c, turn, 90.0f);
    b.setMaterial(material);
    plate(b, outline, thickness);
    b.resetTransform();
}

// A forge with a glowing mouth and a chimney, a flywheel on its side that drives a trip
// hammer over an anvil: a machine from any side.
void workshopMachine1(MeshBuilder& b)
{
    b.setMaterial("BD/Stone");
    b.addBox(V3(-0.22f, -0.18f, 0.0f), V3(0.2f, 0.24f, 0.42f));
    b.setMaterial("BD/Brass");
    b.addBox(V3(-0.23f, -0.19f, 0.4f), V3(0.21f, 0.25f, 0.44f));
    b.setMaterial("BD/Fire");
    b.addBox(V3(-0.1f, -0.195f, 0.06f), V3(0.08f, -0.18f, 0.22f));
    b.addSphere(V3(-0.01f, -0.185f, 0.22f), V3(0.09f, 0.01f, 0.06f), 4, 10);
    b.setMaterial("BD/Iron");
    b.addCylinder(V3(0.08f, 0.1f, 0.44f), 0.07f, 0.06f, 0.5f, 10);
    b.addCylinder(V3(0.08f, 0.1f, 0.92f), 0.09f, 0.09f, 0.04f, 10);
    // A flywheel facing the front on the +X side, a gear on its axle, the axle into the forge.
    spokedWheel(b, "BD/Iron", V3(0.44f, -0.02f, 0.3f), 0.24f, 0.04f, 6);
    gear(b, "BD/Brass", V3(0.44f, -0.07f, 0.3f), 0.08f, 0.04f, 8);
    b.setMaterial("BD/Iron");
    rod(b, V3(0.44f, 0.06f, 0.3f), V3(0.2f, 0.06f, 0.3f), 0.02f, 0.02f, 6);
    // Trip hammer: a beam on a post over an anvil on the -X side.
    b.setMaterial("BD/DarkWood");
    b.addBox(V3(-0.3f, 0.12f, 0.0f), V3(-0.24f, 0.18f, 0.55f));
    place(b, V3(-0.27f, 0.15f, 0.52f), 0.0f, 0.0f, -12.0f);
    b.addBox(V3(-0.24f, -0.025f, -0.025f), V3(0.12f, 0.025f, 0.025f));
    b.setMaterial("BD/Iron");
    b.addBox(V3(-0.28f, -0.06f, -0.09f), V3(-0.18f, 0.06f, 0.03f));
    b.resetTransform();
    b.setMaterial("BD/DarkWood");
    b.addCylinder(V3(-0.48f, 0.1f, 0.0f), 0.09f, 0.09f, 0.18f, 10);
    b.setMaterial("BD/Iron");
    b.addBox(V3(-0.54f, 0.05f, 0.18f), V3(-0.42f, 0.15f, 0.24f));
    b.addBox(V3(-0.58f, 0.06f, 0.24f), V3(-0.38f, 0.14f, 0.28f));
    b.setMaterial("BD/Fire");
    b.addBox(V3(-0.51f, 0.08f, 0.28f), V3(-0.44f, 0.12f, 0.3f));
}

// A saw bench: a table on legs with a toothed blade standing through it, a plank being cut,
// a vice at one end and the treadle wheel below.
void workshopMachine2(MeshBuilder& b)
{
    b.setMaterial("BD/DarkWood");
    for (const float x : {-0.36f, 0.36f})
        for (const float y : {-0.2f, 0.2f})
            b.addBox(V3(x - 0.03f, y - 0.03f, 0.0f), V3(x + 0.03f, y + 0.03f, 0.36f));
    b.addBox(V3(-0.36f, -0.2f, 0.08f), V3(0.36f, -0.17f, 0.12f));
    b.addBox(V3(-0.36f, 0.17f, 0.08f), V3(0.36f, 0.2f, 0.12f));
    b.setMaterial("BD/Wood");
    b.addBox(V3(-0.42f, -0.25f, 0.36f), V3(0.42f, 0.25f, 0.42f));
    // The blade and its teeth, the plank on the table.
    gear(b, "BD/Iron", V3(0.05f, 0.0f, 0.4f), 0.17f, 0.012f, 18);
    b.setMaterial("BD/Brass");
    place(b, V3(0.05f, 0.0f, 0.4f), 0.0f, 90.0f);
    b.addCylinder(V3(0, 0, -0.03f), 0.03f, 0.03f, 0.06f, 8);
    b.resetTransform();
    b.setMaterial("BD/Straw");
    place(b, V3(-0.12f, -0.02f, 0.42f), 8.0f);
    b.addBox(V3(-0.18f, -0.09f, 0.0f), V3(0.1f, 0.09f, 0.03f));
    b.resetTransform();
    // A vice at the -X end.
    b.setMaterial("BD/Iron");
    b.addBox(V3(-0.42f, 0.1f, 0.42f), V3(-0.3f, 0.22f, 0.5f));
    b.addBox(V3(-0.42f, 0.1f, 0.5f), V3(-0.39f, 0.22f, 0.58f));
    b.addBox(V3(-0.33f, 0.1f, 0.5f), V3(-0.3f, 0.22f, 0.58f));
    rod(b, V3(-0.45f, 0.16f, 0.54f), V3(-0.27f, 0.16f, 0.54f), 0.008f, 0.008f, 5);
    // The treadle wheel below the table.
    spokedWheel(b, "BD/Iron", V3(0.1f, 0.0f, 0.2f), 0.15f, 0.03f, 5, 0.0f);
    // A hammer lying on the table.
    b.setMaterial("BD/Wood");
    rod(b, V3(0.22f, -0.16f, 0.44f), V3(0.38f, -0.08f, 0.44f), 0.012f, 0.012f, 5);
    b.setMaterial("BD/Iron");
    place(b, V3(0.38f, -0.08f, 0.44f), 27.0f);
    b.addBox(V3(-0.02f, -0.05f, -0.02f), V3(0.02f, 0.05f, 0.025f));
    b.resetTransform();
}

// The rack: a frame on legs, slats between its rails, a roller with a spoked handle at each
// end, ropes to a pair of shackles, a stain below.
void tortureRack(MeshBuilder& b)
{
    disc(b, "BD/Blood", 0.05f, 0.05f, 0.22f, 0.006f, 12);
    b.setMaterial("BD/DarkWood");
    for (const float x : {-0.42f, 0.42f})
        for (const float y : {-0.2f, 0.2f})
            b.addBox(V3(x - 0.035f, y - 0.035f, 0.0f), V3(x + 0.035f, y + 0.035f, 0.42f));
    b.addBox(V3(-0.46f, -0.22f, 0.3f), V3(0.46f, -0.17f, 0.36f));
    b.addBox(V3(-0.46f, 0.17f, 0.3f), V3(0.46f, 0.22f, 0.36f));
    b.setMaterial("BD/Wood");
    for (int i = 0; i < 6; ++i)
    {
        const float x = -0.28f + 0.11f * i;
        b.addBox(V3(x - 0.04f, -0.17f, 0.32f), V3(x + 0.04f, 0.17f, 0.35f));
    }
    for (const float x : {-0.42f, 0.42f})
    {
        // The roller along Y, and a handle of four spokes at its +Y end.
        b.setMaterial("BD/Wood");
        place(b, V3(x, 0.0f, 0.44f), 0.0f, 90.0f);
        b.addCylinder(V3(0, 0, -0.24f), 0.05f, 0.05f, 0.48f, 10);
        b.resetTransform();
        b.setMaterial("BD/Iron");
        for (int k = 0; k < 4; ++k)
        {
            const float a = Ogre::Math::HALF_PI * k + 0.4f;
            const V3 hub(x, 0.26f, 0.44f);
            rod(b, hub, hub + V3(std::cos(a) * 0.13f, 0.0f, std::sin(a) * 0.13f), 0.01f, 0.01f, 5);
            b.addSphere(hub + V3(std::cos(a) * 0.13f, 0.0f, std::sin(a) * 0.13f), V3(0.02f), 4, 6);
        }
        // Rope from the roller to a shackle.
        b.setMaterial("BD/Straw");
        const float in = x < 0 ? 1.0f : -1.0f;
        for (const float y : {-0.08f, 0.08f})
        {
            rod(b, V3(x, y, 0.46f), V3(x + in * 0.2f, y, 0.37f), 0.01f, 0.01f, 5);
            ring(b, "BD/Iron", x + in * 0.24f, y, 0.02f, 0.04f, 0.37f, 10);
            b.setMaterial("BD/Iron");
            b.addCylinder(V3(x + in * 0.24f, y, 0.35f), 0.04f, 0.04f, 0.02f, 10, false);
            b.setMaterial("BD/Straw");
        }
    }
}

// A round-ended table of green cloth on a pedestal, cards dealt at the two places (+Y and
// -Y), stacks of chips and a pot in the middle.
void pokerTable(MeshBuilder& b)
{
    b.setMaterial("BD/DarkWood");
    b.addCylinder(V3(0, 0, 0.0f), 0.2f, 0.14f, 0.05f, 12);
    b.addCylinder(V3(0, 0, 0.05f), 0.07f, 0.06f, 0.28f, 10);
    Ogre::Matrix4 oval;
    oval.makeTransform(V3(0, 0, 0.33f), V3(1.45f, 1.0f, 1.0f), Q::IDENTITY);
    b.setTransform(oval);
    b.addCylinder(V3::ZERO, 0.3f, 0.32f, 0.05f, 18);
    b.addCylinder(V3(0, 0, 0.05f), 0.32f, 0.31f, 0.03f, 18);
    b.setMaterial("BD/GreenCloth");
    b.addCylinder(V3(0, 0, 0.05f), 0.27f, 0.27f, 0.022f, 18);
    b.resetTransform();
    for (const float side : {-1.0f, 1.0f})
    {
        for (int c = 0; c < 3; ++c)
        {
            b.setMaterial(c == 1 ? "BD/RedCloth" : "BD/Paper");
            place(b, V3(-0.07f + 0.07f * c, side * 0.17f, 0.402f + 0.002f * c), 12.0f * (c - 1));
            b.addBox(V3(-0.028f, -0.04f, 0.0f), V3(0.028f, 0.04f, 0.004f));
            b.resetTransform();
        }
        const char* chips[] = {"BD/RedCloth", "BD/BlueCloth", "BD/GoldMetal"};
        for (int s = 0; s < 3; ++s)
        {
            b.setMaterial(chips[s]);
            b.addCylinder(V3(0.2f + 0.05f * s, side * (0.12f + 0.02f * s), 0.402f), 0.02f, 0.02f,
                0.012f * (2 + s), 8);
        }
    }
    b.setMaterial("BD/GoldMetal");
    for (int i = 0; i < 5; ++i)
        b.addCylinder(V3(-0.25f + 0.025f * (i % 2), 0.02f * i - 0.04f, 0.402f), 0.022f, 0.022f, 0.01f + 0.006f * i, 8);
}

// A roulette: a table with a betting layout of red and black, the wheel sunk into one end
// with its pockets, a spindle with a cross and the ball.
void roulette(MeshBuilder& b)
{
    b.setMaterial("BD/DarkWood");
    for (const float x : {-0.38f, 0.38f})
        for (const float y : {-0.22f, 0.22f})
            b.addBox(V3(x - 0.03f, y - 0.03f, 0.0f), V3(x + 0.03f, y + 0.03f, 0.34f));
    b.addBox(V3(-0.44f, -0.27f, 0.3f), V3(0.44f, 0.27f, 0.36f));
    b.setMaterial("BD/GreenCloth");
    b.addBox(V3(-0.42f, -0.25f, 0.36f), V3(0.44f, 0.25f, 0.365f));
    // The betting layout on the -X half.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
        {
            b.setMaterial((row + col) % 2 == 0 ? "BD/RedCloth" : "BD/Ebony");
            const float x = -0.38f + 0.06f * col, y = -0.12f + 0.08f * row;
            b.addBox(V3(x, y - 0.032f, 0.365f), V3(x + 0.052f, y + 0.032f, 0.369f));
        }
    // The wheel on the +X half.
    const V3 w(0.2f, 0.0f, 0.36f);
    b.setMaterial("BD/DarkWood");
    b.addCylinder(w, 0.22f, 0.22f, 0.07f, 24);
    b.setMaterial("BD/Brass");
    ring(b, "BD/Brass", w.x, w.y, 0.17f, 0.22f, 0.432f, 24);
    const int pockets = 18;
    for (int i = 0; i < pockets; ++i)
    {
        const float a0 = Ogre::Math::TWO_PI * i / pockets, a1 = Ogre::Math::TWO_PI * (i + 1) / pockets;
        b.setMaterial(i % 2 == 0 ? "BD/RedCloth" : "BD/Ebony");
        const V3 c(w.x, w.y, 0.434f);
        const V3 d0(std::cos(a0), std::sin(a0), 0), d1(std::cos(a1), std::sin(a1), 0);
        b.addQuad(c + d0 * 0.09f, c + d0 * 0.17f, c + d1 * 0.17f, c + d1 * 0.09f);
    }
    b.setMaterial("BD/GoldMetal");
    b.addCylinder(w + V3(0, 0, 0.07f), 0.09f, 0.05f, 0.03f, 16);
    b.addCylinder(w + V3(0, 0, 0.1f), 0.015f, 0.01f, 0.08f, 8);
    rod(b, w + V3(-0.06f, 0, 0.16f), w + V3(0.06f, 0, 0.16f), 0.008f, 0.008f, 5);
    rod(b, w + V3(0, -0.06f, 0.16f), w + V3(0, 0.06f, 0.16f), 0.008f, 0.008f, 5);
    b.setMaterial("BD/Paper");
    b.addSphere(V3(w.x + 0.13f, w.y + 0.05f, 0.45f), V3(0.016f), 4, 6);
    // Chips on the layout.
    const char* chips[] = {"BD/BlueCloth", "BD/GoldMetal", "BD/Paper"};
    for (int s = 0; s < 3; ++s)
    {
        b.setMaterial(chips[s]);
        b.addCylinder(V3(-0.34f + 0.12f * s, -0.04f + 0.07f * s, 0.369f), 0.02f, 0.02f, 0.01f * (2 + s), 8);
    }
}

//! The base of a training post: a cross of beams and the post.
void trainingPost(MeshBuilder& b, float height, float radius)
{
    b.setMaterial("BD/DarkWood");
    b.addBox(V3(-0.25f, -0.04f, 0.0f), V3(0.25f, 0.04f, 0.06f));
    b.addBox(V3(-0.04f, -0.25f, 0.0f), V3(0.04f, 0.25f, 0.06f));
    b.setMaterial("BD/Wood");
    b.addCylinder(V3(0, 0, 0.0f), radius, radius * 0.9f, height, 10);
}

// A straw man: a stuffed body tied with cords, arms on a crossbar, a sack for a head with a
// painted face and a red target on his chest.
void strawDummy(MeshBuilder& b, bool armoured)
{
    trainingPost(b, 0.95f, 0.035f);
    b.setMaterial("BD/Wood");
    rod(b, V3(-0.3f, 0, 0.62f), V3(0.3f, 0, 0.62f), 0.025f, 0.025f, 6);
    b.setMaterial("BD/Straw");
    b.addEllipsoid(V3(0, 0, 0.5f), V3(0.15f, 0.11f, 0.2f), Q::IDENTITY, 7, 12);
    b.addLimb(V3(-0.28f, 0, 0.62f), V3(-0.14f, 0, 0.62f), 0.05f, 0.06f, 8);
    b.addLimb(V3(0.28f, 0, 0.62f), V3(0.14f, 0, 0.62f), 0.05f, 0.06f, 8);
    b.setMaterial("BD/Leather");
    for (const float z : {0.38f, 0.58f})
        b.addCylinder(V3(0, 0, z - 0.012f), 0.14f, 0.14f, 0.024f, 12, false);
    b.addSphere(V3(0, 0, 0.82f), V3(0.1f, 0.09f, 0.11f), 6, 10);
    b.setMaterial("BD/Ebony");
    b.addSphere(V3(0.035f, -0.085f, 0.84f), V3(0.014f), 4, 6);
    b.addSphere(V3(-0.035f, -0.085f, 0.84f), V3(0.014f), 4, 6);
    b.addBox(V3(-0.035f, -0.095f, 0.78f), V3(0.035f, -0.08f, 0.79f));
    if (armoured)
    {
        // A breastplate, a pot helmet and a round shield on the left arm.
        b.setMaterial("BD/Iron");
        b.addEllipsoid(V3(0, -0.02f, 0.53f), V3(0.16f, 0.11f, 0.14f), Q::IDENTITY, 7, 12);
        b.addSphere(V3(0, 0, 0.87f), V3(0.11f, 0.1f, 0.07f), 5, 10);
        b.addCylinder(V3(0, 0, 0.86f), 0.14f, 0.14f, 0.012f, 12);
        uprightDisc(b, "BD/BlueCloth", V3(-0.26f, -0.07f, 0.55f), 0.13f, 0.025f, 10.0f);
        b.setMaterial("BD/Brass");
        b.addSphere(V3(-0.258f, -0.09f, 0.55f), V3(0.03f), 4, 6);
    }
    else
    {
        uprightDisc(b, "BD/RedCloth", V3(0, -0.11f, 0.52f), 0.08f, 0.012f, 0.0f);
        uprightDisc(b, "BD/Paper", V3(0, -0.118f, 0.52f), 0.05f, 0.012f, 0.0f);
        uprightDisc(b, "BD/RedCloth", V3(0, -0.126f, 0.52f), 0.022f, 0.012f, 0.0f);
    }
}

// A pell: a thick post banded with iron, notched by blows, with a wooden sword stuck in its
// foot and stones heaped round it.
void pell(MeshBuilder& b)
{
    b.setMaterial("BD/Stone");
    for (int i = 0; i < 6; ++i)
    {
        const float a = 1.05f * i;
        b.addSphere(V3(std::cos(a) * 0.16f, std::sin(a) * 0.16f, 0.04f), V3(0.07f, 0.06f, 0.05f), 4, 6);
    }
    b.setMaterial("BD/Wood");
    b.addCylinder(V3(0, 0, 0.0f), 0.11f, 0.1f, 0.85f, 12);
    b.addSphere(V3(0, 0, 0.85f), V3(0.1f, 0.1f, 0.05f), 4, 12);
    b.setMaterial("BD/Iron");
    for (const float z : {0.2f, 0.7f})
        b.addCylinder(V3(0, 0, z - 0.02f), 0.108f, 0.108f, 0.04f, 12, false);
    b.setMaterial("BD/DarkWood");
    for (int i = 0; i < 5; ++i)
    {
        const float a = 0.9f * i - 1.8f;
        place(b, V3(std::cos(a) * 0.1f, std::sin(a) * 0.1f, 0.35f + 0.06f * i), a * 57.2958f + 90.0f, 0.0f, 20.0f);
        b.addBox(V3(-0.03f, -0.006f, -0.006f), V3(0.03f, 0.006f, 0.006f));
        b.resetTransform();
    }
    b.setMaterial("BD/Wood");
    place(b, V3(0.12f, -0.08f, 0.12f), 30.0f, 0.0f, 25.0f);
    b.addBox(V3(-0.02f, -0.006f, 0.0f), V3(0.02f, 0.006f, 0.35f));
    b.addBox(V3(-0.05f, -0.01f, 0.27f), V3(0.05f, 0.01f, 0.29f));
    b.resetTransform();
}

// A quintain: a post with a turning arm, a shield at one end and a sandbag hanging from the other.
void quintain(MeshBuilder& b)
{
    trainingPost(b, 0.8f, 0.04f);
    b.setMaterial("BD/Iron");
    b.addCylinder(V3(0, 0, 0.78f), 0.05f, 0.05f, 0.05f, 10);
    b.setMaterial("BD/DarkWood");
    rod(b, V3(-0.38f, 0, 0.82f), V3(0.36f, 0, 0.82f), 0.022f, 0.022f, 6);
    uprightDisc(b, "BD/RedCloth", V3(0.36f, -0.04f, 0.72f), 0.13f, 0.03f, 0.0f);
    b.setMaterial("BD/GoldMetal");
    b.addBox(V3(0.34f, -0.062f, 0.62f), V3(0.38f, -0.052f, 0.82f));
    b.addBox(V3(0.26f, -0.062f, 0.7f), V3(0.46f, -0.052f, 0.74f));
    b.setMaterial("BD/Straw");
    rod(b, V3(-0.36f, 0, 0.8f), V3(-0.36f, 0, 0.55f), 0.008f, 0.008f, 5);
    b.setMaterial("BD/Leather");
    b.addSphere(V3(-0.36f, 0, 0.45f), V3(0.09f, 0.09f, 0.12f), 6, 10);
}
} // namespace

std::vector<DecorModel> roomObjectModels()
{
    return {{"WorkshopMachine1", workshopMachine1}, {"WorkshopMachine2", workshopMachine2},
        {"TortureObject", tortureRack}, {"CasinoPokerTable", pokerTable}, {"Roulette", roulette},
        {"TrainingDummy1", [](MeshBuilder& b) { strawDummy(b, false); }},
        {"TrainingDummy2", [](MeshBuilder& b) { strawDummy(b, true); }}, {"TrainingDummy3", pell},
        {"TrainingDummy4", quintain}};
}

std::vector<DecorModel> roomDecorModels()
{
    struct Room
    {
        const char* mMaterial;
        std::function<void(MeshBuilder&)> mEdge1, mEdge2, mFloor;
    };
    const Room rooms[] = {
        {"DungeonTempleRoom", templeEdge1, templeEdge2, templeFloor},
        {"DormitoryRoom", dormitoryEdge1, dormitoryEdge2, dormitoryFloor},
        {"TreasuryRoom", treasuryEdge1, treasuryEdge2, treasuryFloor},
        {"PortalRoom", [](MeshBuilder& b) { portalEdge1(b, "BD/Crystal"); },
            [](MeshBuilder& b) { portalEdge2(b, "BD/Crystal"); }, [](MeshBuilder& b) { portalFloor(b, "BD/Crystal"); }},
        {"WorkshopRoom", workshopEdge1, workshopEdge2, workshopFloor},
        {"TrainingHallRoom", trainingEdge1, trainingEdge2, trainingFloor},
        {"LibraryRoom", libraryEdge1, libraryEdge2, libraryFloor},
        {"HatcheryRoom", hatcheryEdge1, hatcheryEdge2, hatcheryFloor},
        {"CryptRoom", cryptEdge1, cryptEdge2, cryptFloor},
        {"PortalWaveRoom", [](MeshBuilder& b) { portalEdge1(b, "BD/Rune"); },
            [](MeshBuilder& b) { portalEdge2(b, "BD/Rune"); }, [](MeshBuilder& b) { portalFloor(b, "BD/Rune"); }},
        {"PrisonRoom", prisonEdge1, prisonEdge2, prisonFloor},
        {"ArenaRoom", arenaEdge1, arenaEdge2, arenaFloor},
        {"CasinoRoom", casinoEdge1, casinoEdge2, casinoFloor},
        {"TortureRoom", tortureEdge1, tortureEdge2, tortureFloor},
    };
    std::vector<DecorModel> models;
    for (const Room& room : rooms)
    {
        const std::string base = std::string("Decor_") + room.mMaterial + "_";
        models.push_back({base + "Edge1", room.mEdge1});
        models.push_back({base + "Edge2", room.mEdge2});
        models.push_back({base + "Floor", room.mFloor});
    }
    return models;
}
