#include "Icon.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cmath>

namespace
{
const unsigned Size = 32;

sf::Uint8 channel(float v)
{
    return static_cast<sf::Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

sf::Color rgba(float r, float g, float b, float a)
{
    return sf::Color(channel(r), channel(g), channel(b), channel(a));
}

//! One pixel, from its centre in -1 .. 1 (y up): a round stone backdrop, the mound as an
//! ellipse cut by the ground line, and an arched doorway with a warm glow.
sf::Color pixel(float x, float y)
{
    const float radius = std::sqrt(x * x + y * y);
    if (radius > 1.0f)
        return rgba(0, 0, 0, 0);
    // Dark cavern stone, lighter towards the rim.
    float r = 0.16f + 0.10f * radius;
    float g = 0.14f + 0.08f * radius;
    float b = 0.18f + 0.10f * radius;

    const float ground = -0.45f;
    const float mound = (x * x) / (0.85f * 0.85f) + ((y - ground) * (y - ground)) / (0.75f * 0.75f);
    if (y >= ground && mound <= 1.0f)
    {
        // Grass-brown mound, shaded from the top left.
        const float shade = 0.75f + 0.25f * (-x + y) * 0.5f;
        r = 0.33f * shade;
        g = 0.42f * shade;
        b = 0.20f * shade;
        // Doorway: a rectangle under a half circle.
        const float doorHalfWidth = 0.2f;
        const float doorTop = ground + 0.32f;
        const bool inDoor = (std::fabs(x) <= doorHalfWidth && y <= doorTop)
            || (x * x + (y - doorTop) * (y - doorTop) <= doorHalfWidth * doorHalfWidth);
        if (inDoor)
        {
            const float glow = 1.0f - std::min(1.0f, std::fabs(x) / doorHalfWidth * 0.6f + (y - ground) * 0.8f);
            r = 0.55f + 0.45f * glow;
            g = 0.30f + 0.45f * glow;
            b = 0.05f + 0.10f * glow;
        }
    }
    else if (y < ground)
    {
        r = 0.22f;
        g = 0.18f;
        b = 0.14f;
    }
    // A soft edge against the desktop.
    const float alpha = std::clamp((1.0f - radius) * 16.0f, 0.0f, 1.0f);
    return rgba(r, g, b, alpha);
}
}

bool writeIcon(const std::string& fileName)
{
    sf::Image image;
    image.create(Size, Size);
    for (unsigned py = 0; py < Size; ++py)
    {
        for (unsigned px = 0; px < Size; ++px)
        {
            const float x = (static_cast<float>(px) + 0.5f) / Size * 2.0f - 1.0f;
            const float y = 1.0f - (static_cast<float>(py) + 0.5f) / Size * 2.0f;
            image.setPixel(px, py, pixel(x, y));
        }
    }
    return image.saveToFile(fileName);
}
