#ifndef BD_RENDERSCENEGROUP_H
#define BD_RENDERSCENEGROUP_H

// One timeline of the main-menu scene: its steps run one after the other, each finishing at
// once or after some frames, and the group may loop back to a marked step after its last
// one. Groups of a scene run side by side and wait for each other through sync events.

#include <OgrePrerequisites.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class CameraManager;
class RenderManager;
class RenderScene;
class RenderSceneListener;

class RenderSceneGroup
{
public:
    RenderSceneGroup();
    virtual ~RenderSceneGroup();
    RenderSceneGroup(const RenderSceneGroup&) = delete;
    RenderSceneGroup& operator=(const RenderSceneGroup&) = delete;

    //! Reads the next group, "[RenderSceneGroup]" to "[/RenderSceneGroup]", of a script;
    //! null at the end of the text or when the next line does not open a group. Lines that
    //! give no step are logged and dropped.
    static std::unique_ptr<RenderSceneGroup> importFromStream(std::istream& is);

    void setListener(RenderSceneListener* listener);

    //! Frees the steps before the current one (last first), then activates from the start.
    void resetGroup(CameraManager* cameraManager, RenderManager* renderManager);
    //! Advances the current step; when it finishes, activates the next ones. A group that
    //! ran out loops back to its repeat index, if it has one (one lap per call at most).
    void update(CameraManager* cameraManager, RenderManager* renderManager, Ogre::Real dt);
    //! Frees the steps before the current one (last first); the current index becomes 0.
    void freeResources(CameraManager* cameraManager, RenderManager* renderManager);
    //! Tells every step of the group, wherever it stands.
    void notifySyncPost(const std::string& event);

    uint32_t getNumSteps() const { return static_cast<uint32_t>(mSteps.size()); }
    uint32_t getCurrentIndex() const { return mCurrentIndex; }
    bool isRepeat() const { return mRepeat; }
    uint32_t getRepeatIndex() const { return mRepeatIndex; }

private:
    //! Activates steps from the current index while they finish at once.
    void activateForward(CameraManager* cameraManager, RenderManager* renderManager);

    std::vector<std::unique_ptr<RenderScene>> mSteps;
    bool mRepeat = false;
    uint32_t mRepeatIndex = 0;
    uint32_t mCurrentIndex = 0;
};

#endif // BD_RENDERSCENEGROUP_H
