/*
 * Builds the minimap kind the user configured and ties an Ogre texture to a CEGUI window for it. A
 * texture reaches the screen through a chain: a GUI texture wraps the Ogre texture, a GUI image
 * covers an area of it, and the window's property names that image. One helper builds this chain
 * and the other takes it down. The names in it are fixed, so one minimap must be destroyed before
 * the next is created.
 */
#include "render/MiniMap.h"

#include "render/BDFrameListener.h"
#include "render/MiniMapCamera.h"
#include "render/MiniMapDrawn.h"
#include "render/MiniMapDrawnFull.h"
#include "utils/ConfigManager.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>

#include <OgreTexture.h>
#include <OgreTextureManager.h>

const std::string MiniMap::OGRE_TEXTURE_NAME = "miniMapOgreTexture";
const std::string MiniMap::GUI_TEXTURE_NAME = "miniMapTextureGui";
const std::string MiniMap::GUI_IMAGE_NAME = "MiniMapImageset";

namespace
{
const std::string MiniMapCameraType = "MiniMapCamera";
const std::string MiniMapDrawnType = "MiniMapDrawn";
const std::string MiniMapDrawnFullType = "MiniMapDrawnFull";

// Null while no CEGUI system exists, which the helpers below check for. The cast holds only while
// CEGUI runs on its Ogre renderer.
CEGUI::OgreRenderer* guiRenderer()
{
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    return system != nullptr ? static_cast<CEGUI::OgreRenderer*>(system->getRenderer()) : nullptr;
}
}

const std::vector<std::string>& MiniMap::getMiniMapTypes()
{
    static const std::vector<std::string> types = {MiniMapCameraType, MiniMapDrawnType, MiniMapDrawnFullType};
    return types;
}

// The caller owns the returned object. Without a frame listener, the map and the camera manager
// are passed on as null.
MiniMap* MiniMap::createMiniMap(CEGUI::Window* miniMapWindow)
{
    std::string type = MiniMapCameraType;
    if (const ConfigManager* config = ConfigManager::getSingletonPtr())
        type = config->getUserSetting(UserConfig::game, UserConfig::MINIMAP_TYPE, MiniMapCameraType, false);

    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    GameMap* gameMap = frameListener != nullptr ? frameListener->getClientGameMap() : nullptr;
    CameraManager* cameraManager = frameListener != nullptr ? frameListener->getCameraManager() : nullptr;

    if (type == MiniMapDrawnType)
        return new MiniMapDrawn(miniMapWindow, gameMap, cameraManager);
    if (type == MiniMapDrawnFullType)
        return new MiniMapDrawnFull(miniMapWindow, gameMap, cameraManager);
    if (type != MiniMapCameraType)
        BD_LOG_ERR("Couldn't find requested minimap=" + logText(type));
    return new MiniMapCamera(miniMapWindow, gameMap, cameraManager);
}

void MiniMap::attachTextureToWindow(CEGUI::Window* window, Ogre::Texture& texture, float width, float height)
{
    CEGUI::OgreRenderer* renderer = guiRenderer();
    if (renderer == nullptr)
        return;
    // The GUI takes a shared pointer, so the texture is looked up again: it must be registered in
    // Ogre's manager under its name and group.
    Ogre::TexturePtr ogreTexture = Ogre::TextureManager::getSingleton().getByName(texture.getName(),
                                                                                  texture.getGroup());
    // The false leaves the Ogre texture out of the GUI texture's ownership, so detaching has to
    // remove it separately.
    CEGUI::Texture& guiTexture = renderer->createTexture(GUI_TEXTURE_NAME, ogreTexture, false);
    CEGUI::BasicImage& image
        = static_cast<CEGUI::BasicImage&>(CEGUI::ImageManager::getSingleton().create("BasicImage", GUI_IMAGE_NAME));
    image.setArea(CEGUI::Rectf(0.0f, 0.0f, width, height));
    image.setTexture(&guiTexture);
    if (window != nullptr)
        window->setProperty("Image", GUI_IMAGE_NAME);
}

void MiniMap::detachTextureFromWindow(CEGUI::Window* window)
{
    if (window != nullptr)
        window->setProperty("Image", "");
    Ogre::TextureManager::getSingleton().remove(OGRE_TEXTURE_NAME, Ogre::RGN_DEFAULT);
    // The image points at the GUI texture, so it is destroyed first. The checks cover an attach
    // that returned early for want of a renderer.
    if (CEGUI::ImageManager::getSingletonPtr() != nullptr
        && CEGUI::ImageManager::getSingleton().isDefined(GUI_IMAGE_NAME))
        CEGUI::ImageManager::getSingleton().destroy(GUI_IMAGE_NAME);
    if (CEGUI::OgreRenderer* renderer = guiRenderer())
    {
        if (renderer->isTextureDefined(GUI_TEXTURE_NAME))
            renderer->destroyTexture(GUI_TEXTURE_NAME);
    }
}
