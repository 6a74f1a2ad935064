// "MoveEntity entityName animationName|none speed x y z": walks the entity's node in a
// straight line to the destination at the speed (units per second), facing where it goes,
// with a looping animation unless "none".
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"

#include <istream>

namespace
{
const std::string NoAnimation = "none";

class RenderSceneMoveEntity : public RenderScene
{
public:
    static constexpr const char* Keyword = "MoveEntity";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        mNode = renderManager->getMenuEntityNode(mEntityName);
        mAnimState = nullptr;
        if (mAnimation != NoAnimation)
            mAnimState = renderManager->setMenuEntityAnimation(mEntityName, mAnimation, true);
        if (mNode == nullptr)
            return true;

        mPosition = RenderManager::getNodePosition(mNode);
        Ogre::Vector3 direction = mDestination - mPosition;
        if (direction.length() > 0.0f)
            direction.normalise();
        RenderManager::rotateNodeToward(mNode, direction);
        return false;
    }

    bool update(CameraManager*, RenderManager*, Ogre::Real dt) override
    {
        if (mNode == nullptr)
            return true;
        if (mAnimState != nullptr)
            RenderManager::updateMenuAnimation(mAnimState, dt);

        // The node is placed from the step's own copy of the position, so that nothing else
        // moving it meanwhile makes the walk miss its destination.
        const Ogre::Real stepLength = dt * mSpeed;
        Ogre::Vector3 toDestination = mDestination - mPosition;
        const Ogre::Real remaining = toDestination.length();
        bool finished = false;
        if (remaining > stepLength)
        {
            if (remaining > 0.0f)
                toDestination /= remaining;
            mPosition += toDestination * stepLength;
        }
        else
        {
            mPosition = mDestination;
            finished = true;
        }
        RenderManager::setNodePosition(mNode, mPosition);
        return finished;
    }

    void freeResources(CameraManager*, RenderManager*) override
    {
        mNode = nullptr;
        mAnimState = nullptr;
    }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override
    {
        return static_cast<bool>(is >> mEntityName >> mAnimation >> mSpeed >> mDestination.x >> mDestination.y
                                 >> mDestination.z);
    }

private:
    std::string mEntityName;
    std::string mAnimation;
    Ogre::Real mSpeed = 1.0f;
    Ogre::Vector3 mDestination = Ogre::Vector3::ZERO;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::SceneNode* mNode = nullptr;
    Ogre::AnimationState* mAnimState = nullptr;
};

using RenderSceneSetAnimationFactory = RenderSceneFactoryOf<RenderSceneMoveEntity>;
const RenderSceneRegistration<RenderSceneSetAnimationFactory> registration;
} // namespace
