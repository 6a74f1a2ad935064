// "TurnEntity entityName animationName|none directionX Y Z duration": turns the entity's
// node to face the direction over the duration (at once when it is 0 or less), with a
// looping animation unless "none".
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"

#include <istream>

namespace
{
const std::string NoAnimation = "none";

// Turns by blending between two orientations fixed at activation, and ends with the same
// rotateNodeToward call as the immediate turn, so both ways finish in the same pose.
class RenderSceneTurnEntity : public RenderScene
{
public:
    static constexpr const char* Keyword = "TurnEntity";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        mNode = renderManager->getMenuEntityNode(mEntityName);
        mAnimState = nullptr;
        if (mNode == nullptr)
            return true;
        // Handling 0 here also keeps update from dividing by a zero duration. No animation is
        // started on this path.
        if (mDuration <= 0.0f)
        {
            RenderManager::rotateNodeToward(mNode, mDirection);
            return true;
        }
        if (mAnimation != NoAnimation)
            mAnimState = renderManager->setMenuEntityAnimation(mEntityName, mAnimation, true);

        mOrientationStart = RenderManager::getNodeOrientation(mNode);
        // The front of a model is its local negative Y axis, so this is where the node faces now.
        const Ogre::Vector3 facing = mOrientationStart * Ogre::Vector3::NEGATIVE_UNIT_Y;
        // The extra rotation is multiplied on the left, so it applies after the starting
        // orientation. From the identity, facing is (0, -1, 0); for the direction (1, 0, 0) the
        // target is a quarter turn about Z.
        mOrientationTarget = facing.getRotationTo(mDirection) * mOrientationStart;
        mElapsed = 0.0f;
        return false;
    }

    bool update(CameraManager*, RenderManager*, Ogre::Real dt) override
    {
        if (mNode == nullptr)
            return true;
        mElapsed += dt;
        // With a duration of 2 and frames of 0.5 the blend below gets 0.25, 0.5 and 0.75; the
        // fourth frame reaches 2 and lands here, so the fraction stays below 1.
        if (mElapsed >= mDuration)
        {
            RenderManager::rotateNodeToward(mNode, mDirection);
            return true;
        }
        if (mAnimState != nullptr)
            RenderManager::updateMenuAnimation(mAnimState, dt);
        // Blending from the stored start, not from the node's current orientation, keeps the turn
        // even and lets no error build up over the frames.
        RenderManager::orientNodeSlerp(mNode, mElapsed / mDuration, mOrientationStart, mOrientationTarget);
        return false;
    }

    void freeResources(CameraManager*, RenderManager*) override
    {
        mNode = nullptr;
        mAnimState = nullptr;
    }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override
    {
        return static_cast<bool>(is >> mEntityName >> mAnimation >> mDirection.x >> mDirection.y >> mDirection.z
                                 >> mDuration);
    }

private:
    std::string mEntityName;
    std::string mAnimation;
    Ogre::Vector3 mDirection = Ogre::Vector3::ZERO;
    Ogre::Real mDuration = 0.0f;
    Ogre::Real mElapsed = 0.0f;
    Ogre::Quaternion mOrientationStart = Ogre::Quaternion::IDENTITY;
    Ogre::Quaternion mOrientationTarget = Ogre::Quaternion::IDENTITY;
    Ogre::SceneNode* mNode = nullptr;
    Ogre::AnimationState* mAnimState = nullptr;
};

using RenderSceneSetAnimationFactory = RenderSceneFactoryOf<RenderSceneTurnEntity>;
const RenderSceneRegistration<RenderSceneSetAnimationFactory> registration;
} // namespace
