// The client side of a tile: its meshes through the renderer, its placeholder instance,
// its first sight by the local seat and its stats window.

#include "entities/Tile.h"

#include "gamemap/GameMap.h"
#include "network/BDClient.h"
#include "network/ClientNotification.h"
#include "network/ClientNotificationType.h"
#include "render/Gui.h"
#include "render/RenderManager.h"

#include <CEGUI/CEGUI.h>
#include <OgreInstancedEntity.h>
#include <OgreVector.h>

namespace
{
//! Subscribes to the tile's text of every turn on the server, or ends the subscription.
void askTileInfos(int32_t x, int32_t y, bool subscribe)
{
    BDClient* client = BDClient::getSingletonPtr();
    if (client == nullptr || !client->isConnected())
        return;
    ClientNotification* notification = new ClientNotification(ClientNotificationType::askTileInfos);
    notification->mPacket << x << y << subscribe;
    client->queueClientNotification(notification);
}
}

void Tile::createMeshLocal(EntityNotificationReason reason)
{
    if (isOnServerMap())
        return;
    RenderManager::rrCreateTile(this, mGameMap, mGameMap->getLocalPlayer(), reason);
}

void Tile::destroyMeshLocal(EntityNotificationReason reason)
{
    GameEntity::destroyMeshLocal(reason);
    if (isOnServerMap())
        return;
    RenderManager::rrDestroyTile(this, reason);
}

void Tile::refreshMesh(EntityNotificationReason reason, GameMap* gameMap)
{
    GameMap* map = (gameMap != nullptr) ? gameMap : mGameMap;
    if (!mMeshExists || map->isServerGameMap())
        return;
    RenderManager::rrRefreshTile(this, map, map->getLocalPlayer(), reason);
}

void Tile::setSelected(bool selected, const Player* player)
{
    (void)player;
    if (mSelected == selected)
        return;
    mSelected = selected;
    if (!isOnServerMap())
        RenderManager::rrTemporalMarkTile(this);
}

void Tile::setInstancedEntity(Ogre::InstancedEntity* instance, bool markedForDigging)
{
    mTileInstance = instance;
    if (instance == nullptr)
        return;
    instance->setCustomParam(0, Ogre::Vector4(1.0f, 1.0f, 0.0f, markedForDigging ? 1.0f : 0.0f));
}

void Tile::setLocalPlayerHasVision(bool hasVision)
{
    // The revealed flag never goes back: the tile stays drawn as last seen.
    if (mLocalPlayerRevealed || hasVision)
        mLocalPlayerRevealed = true;
    mLocalPlayerHasVision = hasVision;
}

void Tile::createStatsWindow()
{
    if (mStatsWindow != nullptr || isOnServerMap())
        return;
    if (CEGUI::System::getSingletonPtr() == nullptr)
        return;

    askTileInfos(mX, mY, true);

    CEGUI::WindowManager& wmgr = CEGUI::WindowManager::getSingleton();
    CEGUI::Window* rootWindow = CEGUI::System::getSingleton().getDefaultGUIContext().getRootWindow();

    // A name already in use (a creature may bear a tile's name) would stop the GUI: then
    // the GUI names the window itself.
    std::string name = "CreatureStatsWindows_" + getName();
    if (rootWindow != nullptr && rootWindow->isChild(name))
        name.clear();
    CEGUI::Window* window = wmgr.createWindow("BD/FrameWindow", name);
    window->setPosition(CEGUI::UVector2(CEGUI::UDim(0.3f, 0), CEGUI::UDim(0.3f, 0)));
    window->setSize(CEGUI::USize(CEGUI::UDim(0, 380), CEGUI::UDim(0, 400)));
    mStatsWindow = window;

    CEGUI::Window* textWindow = wmgr.createWindow("BD/StaticText", "TextDisplay");
    textWindow->setPosition(CEGUI::UVector2(CEGUI::UDim(0.05f, 0), CEGUI::UDim(0.1f, 0)));
    textWindow->setSize(CEGUI::USize(CEGUI::UDim(0.9f, 0), CEGUI::UDim(0.85f, 0)));
    textWindow->setProperty("FrameEnabled", "False");
    textWindow->setProperty("BackgroundEnabled", "False");

    window->subscribeEvent(CEGUI::FrameWindow::EventCloseClicked,
        CEGUI::Event::Subscriber(&Tile::closeStatsWindow, this));
    window->setText(getName() + " ( TILE INFO )");
    window->addChild(textWindow);
    if (rootWindow != nullptr)
        rootWindow->addChild(window);
    window->show();
    textWindow->setText("Loading...");
}

bool Tile::closeStatsWindow(const CEGUI::EventArgs& e)
{
    (void)e;
    if (mStatsWindow != nullptr)
        askTileInfos(mX, mY, false);
    destroyStatsWindow();
    return true;
}

void Tile::updateStatsWindow(const std::string& txt)
{
    if (mStatsWindow == nullptr)
        return;
    // The server's text is markup: only what the GUI can draw is kept.
    if (CEGUI::Window* textWindow = mStatsWindow->getChild("TextDisplay"))
        textWindow->setText(Gui::toGuiMarkup(txt));
}

void Tile::destroyStatsWindow()
{
    if (mStatsWindow == nullptr)
        return;
    if (CEGUI::WindowManager::getSingletonPtr() != nullptr)
        CEGUI::WindowManager::getSingleton().destroyWindow(mStatsWindow);
    mStatsWindow = nullptr;
}
