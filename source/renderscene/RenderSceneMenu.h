#ifndef BD_RENDERSCENEMENU_H
#define BD_RENDERSCENEMENU_H

// The 3D scene behind the main menu: the groups of the script "mainmenuscene.cfg", read once
// at start-up and driven by the frame listener (reset when the main menu shows, updated every
// frame while it is active, freed when a game or the editor starts). It passes every sync
// event that a step posts to all groups.

#include "renderscene/RenderScene.h"

#include <OgrePrerequisites.h>

#include <memory>
#include <string>
#include <vector>

class CameraManager;
class RenderManager;
class RenderSceneGroup;

class RenderSceneMenu : public RenderSceneListener
{
public:
    RenderSceneMenu();
    //! Deletes the groups and their steps without freeing what they made in the scene.
    ~RenderSceneMenu() override;

    //! Reads the script's groups once; a second read or an unreadable file is logged and
    //! changes nothing.
    void readSceneMenu(const std::string& fileName);

    //! Each call goes to every group, in script order.
    void resetMenu(CameraManager* cameraManager, RenderManager* renderManager);
    void updateMenu(CameraManager* cameraManager, RenderManager* renderManager, Ogre::Real dt);
    void freeMenu(CameraManager* cameraManager, RenderManager* renderManager);
    void notifySyncPost(const std::string& event) override;

    const std::vector<std::unique_ptr<RenderSceneGroup>>& getGroups() const { return mGroups; }

private:
    std::vector<std::unique_ptr<RenderSceneGroup>> mGroups;
};

#endif // BD_RENDERSCENEMENU_H
