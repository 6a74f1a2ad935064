#ifndef BD_RENDERSCENE_H
#define BD_RENDERSCENE_H

// One step of the main-menu scene script ("a scene modifier"): a line of a group's timeline
// that places, moves, turns or animates something of the menu's 3D scene, or waits. Steps
// reach the scene only through the render manager and the camera manager the group hands
// them, so that a step holds nothing but its parameters and what it found or made.

#include <OgrePrerequisites.h>

#include <cstdint>
#include <iosfwd>
#include <string>

class CameraManager;
class RenderManager;

//! Receives the sync events that steps post (the menu, which passes them to every group).
class RenderSceneListener
{
public:
    virtual void notifySyncPost(const std::string& event) = 0;
    virtual ~RenderSceneListener() = default;
};

class RenderScene
{
public:
    RenderScene() = default;
    virtual ~RenderScene() = default;
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;

    //! Starts the step. True: finished at once (the group goes on in the same call);
    //! false: the group calls update from the next frame on.
    virtual bool activate(CameraManager* cameraManager, RenderManager* renderManager) = 0;
    //! Advances a running step by dt seconds; true when it has finished.
    virtual bool update(CameraManager* cameraManager, RenderManager* renderManager, Ogre::Real dt);
    //! Undoes what activate created in the scene, so that a later activate makes it anew.
    virtual void freeResources(CameraManager* cameraManager, RenderManager* renderManager) = 0;
    //! The step's keyword, the same text as its factory's name.
    virtual std::string getModifierName() const = 0;
    //! Reads the parameters from the rest of the step's script line; false when one fails.
    virtual bool importFromStream(std::istream& is);
    //! A sync event was posted somewhere in the scene.
    virtual void notifySyncPost(const std::string& event);

    //! Posts a sync event to the listener (nothing without one).
    void syncPost(const std::string& event);
    void setListener(RenderSceneListener* listener) { mListener = listener; }

protected:
    //! entity name + "-" + script + a number that no particle system of the menu scene had
    //! before (the two particle kinds share it, so that a node's and a bone's system of one
    //! entity and script never clash; resets take new numbers).
    static std::string makeParticleSystemName(const std::string& entityName, const std::string& script);

private:
    RenderSceneListener* mListener = nullptr;
};

//! Makes the steps of one kind; the kind's file registers one with RenderSceneManager.
class RenderSceneFactory
{
public:
    virtual ~RenderSceneFactory() = default;
    //! A new step with default parameters; the caller owns it.
    virtual RenderScene* createRenderScene() const = 0;
    virtual std::string getName() const = 0;
};

//! The factory of a step class that names its keyword in a static member "Keyword".
template<typename Step>
class RenderSceneFactoryOf : public RenderSceneFactory
{
public:
    RenderScene* createRenderScene() const override { return new Step(); }
    std::string getName() const override { return Step::Keyword; }
};

#endif // BD_RENDERSCENE_H
