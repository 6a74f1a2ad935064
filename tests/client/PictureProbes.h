#ifndef BD_TESTS_PICTUREPROBES_H
#define BD_TESTS_PICTUREPROBES_H

// Reading the client's pictures in the drawing tests: where a world point lands on the
// window, mean colours and colour distances, the pixels in which two pictures differ, and
// cut-outs saved for review.

#include <OgreColourValue.h>
#include <OgreImage.h>
#include <OgreVector.h>

#include <string>

namespace Ogre
{
class Camera;
}

namespace picture
{
//! Where a world point lands on a window of that size, in pixels; false when it is not in
//! front of the camera or outside the window.
bool project(Ogre::Camera* camera, const Ogre::Vector3& world, int& x, int& y, unsigned width, unsigned height);

//! The mean colour of the square of side 2r + 1 around a pixel (clipped to the picture).
Ogre::ColourValue meanAround(const Ogre::Image& image, int x, int y, int r);

//! The largest difference of the three channels.
float distance(const Ogre::ColourValue& a, const Ogre::ColourValue& b);
std::string describe(const Ogre::ColourValue& c);

//! The box of pixels in which two pictures of the same size differ by more than 12/255.
struct Changed
{
    int count = 0;
    int minX = 0;
    int minY = 0;
    int maxX = -1;
    int maxY = -1;
    int height() const { return count == 0 ? 0 : maxY - minY + 1; }
    int width() const { return count == 0 ? 0 : maxX - minX + 1; }
};
//! Within the square of side 2r + 1 around (x, y).
Changed changedPixels(const Ogre::Image& a, const Ogre::Image& b, int x, int y, int r);

//! The part of the picture from (x, y) of that size (clipped), as a new picture.
Ogre::Image crop(const Ogre::Image& image, int x, int y, int width, int height);
//! Places the picture into the canvas with its top left corner at (x, y).
void paste(Ogre::Image& canvas, const Ogre::Image& image, int x, int y);
//! An opaque black canvas.
Ogre::Image blank(int width, int height);
} // namespace picture

#endif // BD_TESTS_PICTUREPROBES_H
