// "AddPointLight name x y z diffuseR G B specularR G B range constant linear quadratic": the
// menu scene's point light (one at a time).
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"

#include <istream>

namespace
{
class RenderSceneAddPointLight : public RenderScene
{
public:
    static constexpr const char* Keyword = "AddPointLight";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        // Only a step without a light makes one, so a loop's next lap leaves the existing light as
        // it is. The parameters therefore take effect when the light is created, not on each
        // activation.
        if (mLight == nullptr)
            mLight = renderManager->addMenuPointLight(mName, mPosition, mDiffuse, mSpecular, mRange, mConstant,
                                                      mLinear, mQuadratic);
        return true;
    }

    void freeResources(CameraManager*, RenderManager* renderManager) override
    {
        if (mLight == nullptr)
            return;
        renderManager->removeMenuPointLight(mLight);
        // Cleared so that a second call does nothing and a later activation adds the light anew.
        mLight = nullptr;
    }

    std::string getModifierName() const override { return Keyword; }

    // Reads fourteen values in a fixed order: the name, three each for position, diffuse and
    // specular, then the range and three attenuation factors. One missing or malformed value fails
    // the stream, and the result is false.
    bool importFromStream(std::istream& is) override
    {
        // The script gives no alpha: both colours stay opaque.
        return static_cast<bool>(is >> mName >> mPosition.x >> mPosition.y >> mPosition.z >> mDiffuse.r
                                 >> mDiffuse.g >> mDiffuse.b >> mSpecular.r >> mSpecular.g >> mSpecular.b >> mRange
                                 >> mConstant >> mLinear >> mQuadratic);
    }

private:
    std::string mName;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    // White supplies the alpha of 1 that stays after the script's red, green and blue are read in.
    Ogre::ColourValue mDiffuse = Ogre::ColourValue::White;
    Ogre::ColourValue mSpecular = Ogre::ColourValue::White;
    float mRange = 0.0f;
    float mConstant = 0.0f;
    float mLinear = 0.0f;
    float mQuadratic = 0.0f;
    Ogre::Light* mLight = nullptr;
};

using RenderSceneAddPointLightFactory = RenderSceneFactoryOf<RenderSceneAddPointLight>;
const RenderSceneRegistration<RenderSceneAddPointLightFactory> registration;
} // namespace
