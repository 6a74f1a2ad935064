#ifndef BD_SHADOWSETUP_H
#define BD_SHADOWSETUP_H

// The dungeon's shadows: depth textures drawn from the lights straight down (the lights hang
// over the floor and the camera looks down on it), the hand's light first, then the lights
// nearest the middle of the view, and read by the lit materials themselves (integrated), so
// one pass draws every light, its pool and its shadow.

#include <OgrePrerequisites.h>

#include <memory>

class ShadowSetup
{
public:
    //! Shadow textures: one per light that throws shadows, at most this many at a time.
    static constexpr unsigned int TextureCount = 3;
    static constexpr unsigned int TextureSize = 512;
    //! The field of view of a light's shadow camera (the floor within about twice the
    //! light's height of the spot under it).
    static constexpr float FieldOfViewDegrees = 130.0f;

    //! Turns the scene's texture shadows on.
    explicit ShadowSetup(Ogre::SceneManager* scene);
    ~ShadowSetup();
    ShadowSetup(const ShadowSetup&) = delete;
    ShadowSetup& operator=(const ShadowSetup&) = delete;

    //! The light that always gets a shadow texture first (null: none).
    void setHandLight(Ogre::Light* light);

private:
    class LightOrder;
    Ogre::SceneManager* mScene;
    std::unique_ptr<LightOrder> mLightOrder;
};

#endif // BD_SHADOWSETUP_H
