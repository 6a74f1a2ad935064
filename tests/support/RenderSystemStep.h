#ifndef BD_TESTS_RENDERSYSTEMSTEP_H
#define BD_TESTS_RENDERSYSTEMSTEP_H

// A drawing fixture's steps that load or drive the render system (the engine's root with its
// plug-ins, a plug-in, initialise, the render window) run here, as the program runs its own,
// and the display is asked first whether it can give a GL window, as the program asks: the
// window library ends the process on one that cannot.
// A display that cannot open is an engine error made by the render system's plug-in: its kind
// and file are the plug-in's texts and its destructor the plug-in's code, and a root that
// fails unloads its plug-ins while the error leaves it. So the error's own texts are read here,
// the error itself is kept (never destroyed), and a std::runtime_error that says why leaves
// instead: the test fails with the reason.

#include "BDApplication.h"
#include "platform/Platform.h"

#include <OgreException.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>

#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

template <typename Step>
decltype(auto) renderSystemStep(Step&& step)
{
    try
    {
        return std::forward<Step>(step)();
    }
    catch (const Ogre::Exception& e)
    {
        const std::string reason = BDApplication::ogreErrorText(e);
        new std::exception_ptr(std::current_exception());
        throw std::runtime_error("The render system failed: " + reason);
    }
}

//! Before a fixture's window: throws std::runtime_error with the reason when the display
//! cannot give it one.
inline void requireWindowDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const std::string name = display != nullptr ? display : "";
    const std::string problem = Platform::displayProblem(name);
    if (!problem.empty())
        throw std::runtime_error("The window cannot open on display " + name + ": " + problem);
}

//! A root with the engine's plug-ins named, its GL render system, and a render window of that
//! name and size drawn on the GL context current now (the fixture's own window's).
inline Ogre::RenderWindow* openCurrentContextWindow(std::unique_ptr<Ogre::Root>& root,
    std::initializer_list<const char*> plugins, const std::string& name, unsigned int width, unsigned int height)
{
    Ogre::RenderSystem* renderSystem = renderSystemStep([&] {
        root = std::make_unique<Ogre::Root>("", "", "");
        for (const char* plugin : plugins)
            root->loadPlugin(std::string(BD_OGRE_PLUGIN_DIR "/") + plugin);
        return root->getRenderSystemByName("OpenGL Rendering Subsystem");
    });
    if (renderSystem == nullptr)
        throw std::runtime_error("The engine has no OpenGL render system");
    return renderSystemStep([&] {
        root->setRenderSystem(renderSystem);
        root->initialise(false);
        Ogre::NameValuePairList params;
        params["currentGLContext"] = "true";
        return root->createRenderWindow(name, width, height, false, &params);
    });
}

#endif // BD_TESTS_RENDERSYSTEMSTEP_H
