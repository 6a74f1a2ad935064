// The GUI's icons and the particle textures, drawn from distance functions: each shape is a
// union of discs, rings, strokes and polygons measured in pixels of a 32 x 32 cell, filled
// white (the GUI tints it with the text's colour) with a dark rim, antialiased 4 x 4.
#include "Sprites.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
const unsigned ICON = 32;
const unsigned ICONS_PER_ROW = 3;
const float PI = 3.14159265f;

struct P
{
    float x, y;
};

float length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

//! Distance to a disc (negative inside).
float disc(P p, P c, float r)
{
    return length(p.x - c.x, p.y - c.y) - r;
}

//! Distance to a ring of the given radius and half thickness.
float ring(P p, P c, float r, float halfWidth)
{
    return std::fabs(length(p.x - c.x, p.y - c.y) - r) - halfWidth;
}

//! Distance to a stroke from a to b with round ends.
float stroke(P p, P a, P b, float halfWidth)
{
    const float bax = b.x - a.x, bay = b.y - a.y, pax = p.x - a.x, pay = p.y - a.y;
    const float h = std::clamp((pax * bax + pay * bay) / (bax * bax + bay * bay), 0.0f, 1.0f);
    return length(pax - bax * h, pay - bay * h) - halfWidth;
}

//! Distance to a convex polygon whose vertices run clockwise on screen (y down).
float polygon(P p, const std::vector<P>& v)
{
    float outside = -1e9f;
    float edge = 1e9f;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const P a = v[i];
        const P b = v[(i + 1) % v.size()];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float len = length(ex, ey);
        // Positive outside a clockwise edge (screen y down).
        const float side = ((p.x - a.x) * ey - (p.y - a.y) * ex) / len;
        outside = std::max(outside, side);
        edge = std::min(edge, stroke(p, a, b, 0.0f));
    }
    return outside > 0.0f ? edge : outside;
}

//! Distance to an axis-aligned box with corners (x0, y0) and (x1, y1).
float box(P p, float x0, float y0, float x1, float y1)
{
    return polygon(p, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

float unite(float a, float b)
{
    return std::min(a, b);
}

float subtract(float a, float b)
{
    return std::max(a, -b);
}

using Shape = std::function<float(P)>;

float help(P p)
{
    // A question mark: an open hook, a stem and a dot.
    const float angle = std::atan2(p.y - 11.0f, p.x - 16.0f);
    float hook = ring(p, {16, 11}, 6.0f, 2.2f);
    if (angle > 0.35f * PI && angle < 0.95f * PI)
        hook = 1e3f; // the hook is open at its lower left
    const float stem = stroke(p, {17.5f, 17.0f}, {16.0f, 20.5f}, 2.2f);
    return unite(unite(hook, stem), disc(p, {16, 26.5f}, 2.6f));
}

float seat(P p)
{
    // A throne: tall back with a pointed top, the seat and two legs.
    const float back = polygon(p, {{8, 9}, {12, 4}, {16, 8}, {16, 20}, {8, 20}});
    const float seatBoard = box(p, 8, 17, 24, 21);
    const float legs = unite(box(p, 8, 21, 11, 28), box(p, 21, 21, 24, 28));
    return unite(unite(back, seatBoard), legs);
}

float creatures(P p)
{
    // A horned head with two eye holes.
    const float head = disc(p, {16, 18}, 9.0f);
    const float horns = unite(polygon(p, {{7, 4}, {13, 11}, {8, 14}}), polygon(p, {{25, 4}, {24, 14}, {19, 11}}));
    const float eyes = unite(disc(p, {12.5f, 17}, 2.0f), disc(p, {19.5f, 17}, 2.0f));
    const float mouth = box(p, 12, 22, 20, 23.5f);
    return subtract(subtract(unite(head, horns), eyes), mouth);
}

float skill(P p)
{
    // An open book.
    const float left = polygon(p, {{4, 9}, {15, 11}, {15, 26}, {4, 24}});
    const float right = polygon(p, {{17, 11}, {28, 9}, {28, 24}, {17, 26}});
    const float lines = unite(unite(box(p, 7, 14, 12.5f, 15), box(p, 7, 18, 12.5f, 19)),
                              unite(box(p, 19.5f, 14, 25, 15), box(p, 19.5f, 18, 25, 19)));
    return subtract(unite(left, right), lines);
}

float objectives(P p)
{
    // A flag on a pole.
    const float pole = stroke(p, {9, 4}, {9, 28}, 1.6f);
    const float flag = polygon(p, {{10, 5}, {26, 10}, {10, 16}});
    return unite(pole, flag);
}

float check(P p)
{
    return unite(stroke(p, {6, 17}, {13, 24}, 2.8f), stroke(p, {13, 24}, {26, 8}, 2.8f));
}

float abort(P p)
{
    return unite(stroke(p, {8, 8}, {24, 24}, 2.8f), stroke(p, {24, 8}, {8, 24}, 2.8f));
}

float cog(P p)
{
    // Eight teeth around a wheel with a hole.
    float shape = disc(p, {16, 16}, 9.0f);
    for (int i = 0; i < 8; ++i)
    {
        const float a = static_cast<float>(i) * PI / 4.0f;
        const float c = std::cos(a), s = std::sin(a);
        shape = unite(shape, stroke(p, {16 + 8 * c, 16 + 8 * s}, {16 + 12 * c, 16 + 12 * s}, 2.4f));
    }
    return subtract(shape, disc(p, {16, 16}, 3.5f));
}

float hourglass(P p)
{
    const float glass = unite(polygon(p, {{9, 7}, {23, 7}, {16, 16}}), polygon(p, {{16, 16}, {23, 25}, {9, 25}}));
    const float caps = unite(box(p, 7, 4, 25, 7), box(p, 7, 25, 25, 28));
    return unite(glass, caps);
}

struct Icon
{
    const char* mName;
    Shape mShape;
};

const std::vector<Icon>& icons()
{
    static const std::vector<Icon> list = {{"HelpIcon", help}, {"SeatIcon", seat}, {"CreaturesIcon", creatures},
        {"SkillIcon", skill}, {"ObjectivesIcon", objectives}, {"CheckIcon", check}, {"AbortIcon", abort},
        {"CogIcon", cog}, {"HourglassIcon", hourglass}};
    return list;
}

//! White inside, a dark rim 1.5 pixels wide outside, transparent beyond; 4 x 4 samples.
sf::Color iconPixel(const Shape& shape, unsigned x, unsigned y)
{
    float fill = 0.0f;
    float rim = 0.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const P p = {static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4.0f,
                         static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4.0f};
            const float d = shape(p);
            if (d <= 0.0f)
                fill += 1.0f / 16.0f;
            else if (d <= 1.5f)
                rim += 1.0f / 16.0f;
        }
    const float alpha = std::min(1.0f, fill + rim);
    if (alpha <= 0.0f)
        return sf::Color(0, 0, 0, 0);
    const float white = fill / alpha;
    const auto grey = static_cast<sf::Uint8>(40.0f + white * 215.0f);
    return sf::Color(grey, grey, grey, static_cast<sf::Uint8>(alpha * 255.0f));
}

bool save(const std::string& fileName, unsigned w, unsigned h, const std::function<sf::Color(unsigned, unsigned)>& f)
{
    sf::Image image;
    image.create(w, h, sf::Color(0, 0, 0, 0));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            image.setPixel(x, y, f(x, y));
    return image.saveToFile(fileName);
}
} // namespace

const std::vector<std::string>& iconNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Icon& icon : icons())
            n.push_back(icon.mName);
        return n;
    }();
    return names;
}

bool writeSprites(const std::string& guiFolder, const std::string& materialsFolder)
{
    const unsigned rows = static_cast<unsigned>((icons().size() + ICONS_PER_ROW - 1) / ICONS_PER_ROW);
    bool ok = save(guiFolder + "BarrowdeepIcons.png", ICON * ICONS_PER_ROW, ICON * rows, [](unsigned x, unsigned y) {
        const size_t index = (y / ICON) * ICONS_PER_ROW + x / ICON;
        if (index >= icons().size())
            return sf::Color(0, 0, 0, 0);
        return iconPixel(icons()[index].mShape, x % ICON, y % ICON);
    });

    // Particles: a soft puff for smoke (white, the particle colours it) and a bright glow
    // with a hot core for spell light.
    const unsigned size = 64;
    auto radius = [size](unsigned x, unsigned y) {
        const float h = static_cast<float>(size) / 2.0f;
        return length((static_cast<float>(x) + 0.5f - h) / h, (static_cast<float>(y) + 0.5f - h) / h);
    };
    ok = save(materialsFolder + "BD_ParticlePuff.png", size, size, [&](unsigned x, unsigned y) {
        const float r = radius(x, y);
        // A lumpy edge, so that puffs do not look like discs.
        const float lump = 0.05f * std::sin(7.0f * std::atan2(static_cast<float>(y) - 32.0f, static_cast<float>(x) - 32.0f));
        const float a = std::clamp(1.0f - r / (0.95f + lump), 0.0f, 1.0f);
        return sf::Color(255, 255, 255, static_cast<sf::Uint8>(a * a * 230.0f));
    }) && ok;
    ok = save(materialsFolder + "BD_ParticleGlow.png", size, size, [&](unsigned x, unsigned y) {
        const float r = radius(x, y);
        const float glow = std::clamp(1.0f - r, 0.0f, 1.0f);
        const float core = std::clamp(1.0f - r * 3.0f, 0.0f, 1.0f);
        const float v = std::min(1.0f, glow * glow + core);
        const auto c = static_cast<sf::Uint8>(v * 255.0f);
        return sf::Color(c, c, c, c);
    }) && ok;
    return ok;
}
