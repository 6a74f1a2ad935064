/*
 * Measures rendered pictures for tests: finds the pixel where a world point lands, averages the
 * colour around it, and tells where two pictures differ. The helpers share no state and work on
 * Ogre images passed in. Those that sample or copy skip pixels outside the image, so callers may
 * probe near an edge.
 */
#include "PictureProbes.h"

#include <OgreCamera.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace picture
{
// Returns true if the point falls inside the picture. A point behind the camera leaves x and y
// untouched; one off to the side still sets them, to values outside the picture.
bool project(Ogre::Camera* camera, const Ogre::Vector3& world, int& x, int& y, unsigned width, unsigned height)
{
    const Ogre::Vector3 view = camera->getViewMatrix() * world;
    // Ogre cameras look along -z in view space, so a z of zero or more is not in front.
    if (view.z >= 0.0f)
        return false;
    // Ogre divides by w in this product, giving -1 to 1 across the picture. At width 100, x = 0
    // becomes column 50; y is flipped because rows count downward.
    const Ogre::Vector3 ndc = camera->getProjectionMatrix() * view;
    x = static_cast<int>((ndc.x + 1.0f) * 0.5f * static_cast<float>(width));
    y = static_cast<int>((1.0f - ndc.y) * 0.5f * static_cast<float>(height));
    return x >= 0 && y >= 0 && x < static_cast<int>(width) && y < static_cast<int>(height);
}

Ogre::ColourValue meanAround(const Ogre::Image& image, int x, int y, int r)
{
    Ogre::ColourValue sum(0, 0, 0, 0);
    int n = 0;
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i)
        {
            if (i < 0 || j < 0 || i >= static_cast<int>(image.getWidth()) || j >= static_cast<int>(image.getHeight()))
                continue;
            sum += image.getColourAt(static_cast<size_t>(i), static_cast<size_t>(j), 0);
            ++n;
        }
    // Pixels off the image were not counted, so they do not darken the mean. If none was inside,
    // the result is all zero, alpha included.
    return n == 0 ? sum : sum / static_cast<float>(n);
}

// The largest difference of a single channel; alpha is ignored.
float distance(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

std::string describe(const Ogre::ColourValue& c)
{
    std::ostringstream s;
    s << "(" << std::lround(c.r * 255) << ", " << std::lround(c.g * 255) << ", " << std::lround(c.b * 255) << ")";
    return s.str();
}

Changed changedPixels(const Ogre::Image& a, const Ogre::Image& b, int x, int y, int r)
{
    Changed changed;
    // Images of different size are compared over their common area.
    const int w = static_cast<int>(std::min(a.getWidth(), b.getWidth()));
    const int h = static_cast<int>(std::min(a.getHeight(), b.getHeight()));
    for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j)
        for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i)
        {
            if (distance(a.getColourAt(static_cast<size_t>(i), static_cast<size_t>(j), 0),
                         b.getColourAt(static_cast<size_t>(i), static_cast<size_t>(j), 0))
                <= 12.0f / 255)
                continue;
            // The first changed pixel starts the box; with a count of zero the bounds mean
            // nothing.
            if (changed.count == 0)
            {
                changed.minX = changed.maxX = i;
                changed.minY = changed.maxY = j;
            }
            changed.minX = std::min(changed.minX, i);
            changed.maxX = std::max(changed.maxX, i);
            changed.minY = std::min(changed.minY, j);
            changed.maxY = std::max(changed.maxY, j);
            ++changed.count;
        }
    return changed;
}

Ogre::Image blank(int width, int height)
{
    Ogre::Image image(Ogre::PF_BYTE_RGBA, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            image.setColourAt(Ogre::ColourValue::Black, static_cast<size_t>(i), static_cast<size_t>(j), 0);
    return image;
}

Ogre::Image crop(const Ogre::Image& image, int x, int y, int width, int height)
{
    Ogre::Image part = blank(width, height);
    // The negative offset brings pixel (x, y) to (0, 0). Whatever reaches past the source stays
    // black.
    paste(part, image, -x, -y);
    return part;
}

void paste(Ogre::Image& canvas, const Ogre::Image& image, int x, int y)
{
    for (int j = 0; j < static_cast<int>(image.getHeight()); ++j)
        for (int i = 0; i < static_cast<int>(image.getWidth()); ++i)
        {
            const int cx = x + i;
            const int cy = y + j;
            if (cx < 0 || cy < 0 || cx >= static_cast<int>(canvas.getWidth()) || cy >= static_cast<int>(canvas.getHeight()))
                continue;
            Ogre::ColourValue c = image.getColourAt(static_cast<size_t>(i), static_cast<size_t>(j), 0);
            // Copied pixels become opaque and replace the canvas, without blending.
            c.a = 1.0f;
            canvas.setColourAt(c, static_cast<size_t>(cx), static_cast<size_t>(cy), 0);
        }
}
} // namespace picture
