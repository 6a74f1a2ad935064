#include "render/ShadowSetup.h"

#include "utils/LogManager.h"

#include <OgreCamera.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreShadowCameraSetup.h>
#include <OgreViewport.h>

#include <algorithm>

namespace
{
const std::string CASTER_MATERIAL = "BD/ShadowCaster";
//! Shadow cameras see from just under the light to beyond the farthest floor they cover.
constexpr float SHADOW_NEAR = 0.05f;
constexpr float SHADOW_FAR = 30.0f;

//! A light's shadow camera sits in the light and looks straight down (a camera looks along
//! its local -Z, so the node keeps the identity orientation; +Y stays up in the texture).
class DownwardShadowCamera : public Ogre::ShadowCameraSetup
{
public:
    void getShadowCamera(const Ogre::SceneManager*, const Ogre::Camera*, const Ogre::Viewport*,
        const Ogre::Light* light, Ogre::Camera* texCam, size_t) const override
    {
        texCam->setProjectionType(Ogre::PT_PERSPECTIVE);
        texCam->setFOVy(Ogre::Degree(ShadowSetup::FieldOfViewDegrees));
        texCam->setAspectRatio(1.0f);
        texCam->setNearClipDistance(SHADOW_NEAR);
        texCam->setFarClipDistance(SHADOW_FAR);
        Ogre::SceneNode* node = texCam->getParentSceneNode();
        if (node == nullptr)
            return;
        node->setPosition(light->getDerivedPosition());
        node->setOrientation(Ogre::Quaternion::IDENTITY);
    }
};

//! The point on the ground (z = 0) that the camera looks at, or under the camera when it
//! looks up or level.
Ogre::Vector3 groundInView(const Ogre::Camera& camera)
{
    const Ogre::Vector3 from = camera.getDerivedPosition();
    const Ogre::Vector3 direction = camera.getDerivedDirection();
    if (direction.z > -1e-3f || from.z <= 0.0f)
        return Ogre::Vector3(from.x, from.y, 0.0f);
    return from + direction * (from.z / -direction.z);
}
}

//! Picks the lights that get the shadow textures: the hand's light first (it lights where
//! the player looks), then the lights nearest the ground in the middle of the view. Lights
//! that throw no shadows come last, as the engine wants.
class ShadowSetup::LightOrder : public Ogre::SceneManager::Listener
{
public:
    explicit LightOrder(Ogre::SceneManager* scene) : mScene(scene) {}

    bool sortLightsAffectingFrustum(Ogre::LightList& lights) override
    {
        const Ogre::Viewport* viewport = mScene->getCurrentViewport();
        if (viewport == nullptr || viewport->getCamera() == nullptr)
            return false;
        const Ogre::Vector3 centre = groundInView(*viewport->getCamera());
        auto rank = [this, &centre](const Ogre::Light* light) {
            if (!light->getCastShadows())
                return std::make_pair(2, 0.0f);
            if (light == mHandLight)
                return std::make_pair(0, 0.0f);
            return std::make_pair(1, light->getDerivedPosition().squaredDistance(centre));
        };
        std::stable_sort(lights.begin(), lights.end(),
            [&rank](const Ogre::Light* a, const Ogre::Light* b) { return rank(a) < rank(b); });
        return true;
    }

    Ogre::Light* mHandLight = nullptr;

private:
    Ogre::SceneManager* mScene;
};

ShadowSetup::ShadowSetup(Ogre::SceneManager* scene) :
    mScene(scene),
    mLightOrder(new LightOrder(scene))
{
    mScene->setShadowTechnique(Ogre::SHADOWTYPE_TEXTURE_ADDITIVE_INTEGRATED);
    mScene->setShadowTextureSettings(TextureSize, TextureCount, Ogre::PF_FLOAT32_R);
    mScene->setShadowTextureCountPerLightType(Ogre::Light::LT_POINT, 1);
    mScene->setShadowTextureSelfShadow(true);
    mScene->setShadowCameraSetup(Ogre::ShadowCameraSetupPtr(new DownwardShadowCamera()));
    Ogre::MaterialPtr caster = Ogre::MaterialManager::getSingleton().getByName(CASTER_MATERIAL, Ogre::RGN_AUTODETECT);
    if (caster)
        mScene->setShadowTextureCasterMaterial(caster);
    else
        BD_LOG_WRN("Shadow caster material not found: " + CASTER_MATERIAL);
    mScene->addListener(mLightOrder.get());
}

ShadowSetup::~ShadowSetup()
{
    mScene->removeListener(mLightOrder.get());
}

void ShadowSetup::setHandLight(Ogre::Light* light)
{
    mLightOrder->mHandLight = light;
}
