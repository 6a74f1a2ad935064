/*
 * Keeps one program-wide list of step factories and builds a scene step from script text by
 * comparing its first word with the factories' names. The list holds plain pointers and deletes
 * none of them, so a factory has to stay alive while it is listed. A step is handed out only after
 * it has read its parameters.
 */
#include "renderscene/RenderSceneManager.h"

#include "renderscene/RenderScene.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>

std::vector<const RenderSceneFactory*>& RenderSceneManager::getFactories()
{
    static std::vector<const RenderSceneFactory*> factories;
    return factories;
}

void RenderSceneManager::registerFactory(const RenderSceneFactory* factory)
{
    getFactories().push_back(factory);
}

void RenderSceneManager::unregisterFactory(const RenderSceneFactory* factory)
{
    std::vector<const RenderSceneFactory*>& factories = getFactories();
    auto it = std::find(factories.begin(), factories.end(), factory);
    if (it == factories.end())
    {
        BD_LOG_ERR("Trying to unregister unknown factory=" + factory->getName());
        return;
    }
    factories.erase(it);
}

std::unique_ptr<RenderScene> RenderSceneManager::getRenderSceneFromStream(std::istream& is)
{
    if (!is.good())
        return nullptr;

    std::string keyword;
    is >> keyword;
    const RenderSceneFactory* found = nullptr;
    // The first match wins: of two factories with the same name, the one registered earlier is
    // used.
    for (const RenderSceneFactory* factory : getFactories())
    {
        if (factory != nullptr && factory->getName() == keyword)
        {
            found = factory;
            break;
        }
    }
    if (found == nullptr)
    {
        BD_LOG_ERR("Unknown scene modifier=" + logText(keyword));
        return nullptr;
    }

    std::unique_ptr<RenderScene> scene(found->createRenderScene());
    // The keyword is already consumed, so the step reads only its parameters; on failure the
    // unique_ptr deletes the half-filled step.
    if (!scene->importFromStream(is))
    {
        BD_LOG_ERR("Couldn't load creature scene modifier=" + logText(keyword));
        return nullptr;
    }
    return scene;
}
