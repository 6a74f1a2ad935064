#ifndef BD_RENDERSCENEMANAGER_H
#define BD_RENDERSCENEMANAGER_H

// The registry of the scene-step kinds: each kind's file registers its factory while static
// objects are built, and the script reader turns a step line into a step by its keyword.

#include "utils/FactoryRegistration.h"

#include <iosfwd>
#include <memory>
#include <vector>

class RenderScene;
class RenderSceneFactory;

class RenderSceneManager
{
public:
    RenderSceneManager() = delete;

    //! Appends the factory (duplicates are not checked).
    static void registerFactory(const RenderSceneFactory* factory);
    //! Removes it; an unknown one is logged and changes nothing.
    static void unregisterFactory(const RenderSceneFactory* factory);
    //! The registered factories in registration order; built on first use, so that
    //! registrations from any file's static objects find it.
    static std::vector<const RenderSceneFactory*>& getFactories();

    //! The step of a script line (keyword, then its parameters); null, with a CRITICAL log
    //! line, for an unknown keyword or a parameter that cannot be read.
    static std::unique_ptr<RenderScene> getRenderSceneFromStream(std::istream& is);
};

//! Put one of these in a step kind's .cpp file, at namespace scope.
template<typename Factory>
using RenderSceneRegistration = FactoryRegistration<RenderSceneManager, Factory>;

#endif // BD_RENDERSCENEMANAGER_H
