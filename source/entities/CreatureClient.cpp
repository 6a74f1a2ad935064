// How a creature shows itself on a client: meshes, weapons, stats window, vision indicators.
#include "entities/Creature.h"

#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/Weapon.h"
#include "gamemap/GameMap.h"
#include "modes/InputManager.h"
#include "network/BDClient.h"
#include "network/ClientNotification.h"
#include "network/ClientNotificationType.h"
#include "render/Gui.h"
#include "render/RenderManager.h"
#include "utils/Helper.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <unordered_set>

namespace
{
//! Subscribes to the creature's text of every turn on the server, or ends the subscription.
void askCreatureInfos(const std::string& name, bool subscribe)
{
    // Without a connection the request is dropped, not queued for later. The packet holds the name
    // first and the flag second, an order the receiving end relies on.
    BDClient* client = BDClient::getSingletonPtr();
    if (client == nullptr || !client->isConnected())
        return;
    ClientNotification* notification = new ClientNotification(ClientNotificationType::askCreatureInfos);
    notification->mPacket << name << subscribe;
    client->queueClientNotification(notification);
}
}

// Weapons are added last, once the creature's own mesh exists, and destroyMeshLocal takes them off
// first. On the server map only the base class's part runs, since nothing is drawn there.
void Creature::createMeshLocal(EntityNotificationReason reason)
{
    GameEntity::createMeshLocal(reason);
    if (isOnServerMap())
        return;
    RenderManager::rrCreateCreature(this);
    RenderManager::rrSetObjectAnimationState(this, EntityAnimation::idleAnim, true);
    createWeaponMeshes();
}

void Creature::destroyMeshLocal(EntityNotificationReason reason)
{
    destroyWeaponMeshes();
    GameEntity::destroyMeshLocal(reason);
    if (isOnServerMap())
        return;
    // The window's close button calls back into this creature, so the window goes away together
    // with the mesh. This also ends the subscription to the creature's text.
    destroyStatsWindow();
    RenderManager::rrDestroyCreature(this);
}

void Creature::setOutline()
{
    RenderManager::rrSetEntityOutline(this);
}

void Creature::addBrighter()
{
    RenderManager::rrAddBrighter(this);
}

void Creature::removeBrighter()
{
    RenderManager::rrRemoveBrighter(this);
}

void Creature::notifyMouseOverOfMove()
{
    if (InputManager* input = InputManager::getSingletonPtr())
        input->notifyCreatureMoved(this);
}

void Creature::notifyMouseOverOfRemoval()
{
    if (InputManager* input = InputManager::getSingletonPtr())
        input->notifyCreatureRemoved(this);
}

// The hand letters "L" and "R" identify each weapon mesh, and destroyWeaponMeshes must pass the
// same ones.
void Creature::createWeaponMeshes()
{
    if (isOnServerMap())
        return;
    if (mWeaponL != nullptr)
        RenderManager::rrCreateWeapon(this, mWeaponL, "L");
    if (mWeaponR != nullptr)
        RenderManager::rrCreateWeapon(this, mWeaponR, "R");
}

// Which meshes are removed depends on the weapons held now, so call this before mWeaponL or
// mWeaponR is changed. A pointer cleared earlier would leave its mesh behind.
void Creature::destroyWeaponMeshes()
{
    if (isOnServerMap())
        return;
    if (mWeaponL != nullptr)
        RenderManager::rrDestroyWeapon(this, "L");
    if (mWeaponR != nullptr)
        RenderManager::rrDestroyWeapon(this, "R");
}

// The result is false on both the server and the client, whether or not a mesh was scaled.
bool Creature::resizeMeshInHand()
{
    if (!isOnServerMap())
        RenderManager::rrScaleCreature(this);
    return false;
}

void Creature::createStatsWindow()
{
    // A creature has at most one window: a second request while one is open does nothing and sends
    // no second subscription.
    if (mStatsWindow != nullptr || isOnServerMap())
        return;
    if (CEGUI::System::getSingletonPtr() == nullptr)
        return;

    askCreatureInfos(getName(), true);

    CEGUI::WindowManager& wmgr = CEGUI::WindowManager::getSingleton();
    CEGUI::Window* rootWindow = CEGUI::System::getSingleton().getDefaultGUIContext().getRootWindow();

    // The level names its creatures: a "/" (the GUI's path separator) or a name already in
    // use (a creature may bear a tile's name) would stop the GUI, so then the GUI names the
    // window itself.
    std::string windowName = "CreatureStatsWindows_" + getName();
    if (windowName.find('/') != std::string::npos || (rootWindow != nullptr && rootWindow->isChild(windowName)))
        windowName.clear();
    CEGUI::Window* window = wmgr.createWindow("BD/FrameWindow", windowName);
    // A UDim holds a share of the parent and an offset in pixels: the window starts at 30% of the
    // screen's width and height and measures a fixed 380 by 400 pixels.
    window->setPosition(CEGUI::UVector2(CEGUI::UDim(0.3f, 0), CEGUI::UDim(0.3f, 0)));
    window->setSize(CEGUI::USize(CEGUI::UDim(0, 380), CEGUI::UDim(0, 400)));
    mStatsWindow = window;

    // updateStatsWindow finds this child by the name "TextDisplay", so both places must use the
    // same name.
    CEGUI::Window* textWindow = wmgr.createWindow("BD/StaticText", "TextDisplay");
    textWindow->setPosition(CEGUI::UVector2(CEGUI::UDim(0.05f, 0), CEGUI::UDim(0.1f, 0)));
    textWindow->setSize(CEGUI::USize(CEGUI::UDim(0.9f, 0), CEGUI::UDim(0.85f, 0)));
    textWindow->setProperty("FrameEnabled", "False");
    textWindow->setProperty("BackgroundEnabled", "False");

    window->subscribeEvent(CEGUI::FrameWindow::EventCloseClicked,
        CEGUI::Event::Subscriber(&Creature::closeStatsWindow, this));
    // A creature whose class has not been resolved shows the class name it was given as text.
    const std::string className = mDefinition != nullptr ? mDefinition->getClassName() : mDefinitionString;
    window->setText(Gui::toGuiText(getName() + " (" + className + ")"));
    window->addChild(textWindow);
    if (rootWindow != nullptr)
        rootWindow->addChild(window);
    window->show();
    // This stays on display until the first text of the server reaches updateStatsWindow.
    textWindow->setText("Loading...");
}

// Can be called again without harm, because the pointer is cleared: a second call returns at once
// and createStatsWindow can open a new window. The subscription ends even when the GUI is already
// gone.
void Creature::destroyStatsWindow()
{
    if (mStatsWindow == nullptr)
        return;
    askCreatureInfos(getName(), false);
    if (CEGUI::WindowManager::getSingletonPtr() != nullptr)
        CEGUI::WindowManager::getSingleton().destroyWindow(mStatsWindow);
    mStatsWindow = nullptr;
}

// Runs as an event handler of the window it destroys. CEGUI puts a destroyed window aside and
// frees it later, so the event can still finish. Returning true marks it as handled.
bool Creature::closeStatsWindow(const CEGUI::EventArgs& e)
{
    (void)e;
    destroyStatsWindow();
    return true;
}

void Creature::updateStatsWindow(const std::string& txt)
{
    // A text may still arrive after the window was closed, and is then ignored.
    if (mStatsWindow == nullptr)
        return;
    // The server's text is markup: only what the GUI can draw is kept.
    if (CEGUI::Window* textWindow = mStatsWindow->getChild("TextDisplay"))
        textWindow->setText(Gui::toGuiMarkup(txt));
}

// Turns the tiles marked now into the given list by changing only the difference. With A and B
// shown and a list of B and C, C gets a marker, A loses its own and B is not touched.
void Creature::showVisDebugTiles(const std::vector<Tile*>& visibleTiles)
{
    if (isOnServerMap())
        return;
    mVisDebugEnabled = true;
    // A look-up per tile, not a search: the list comes from the server, a map's worth at most.
    const std::unordered_set<const Tile*> wanted(visibleTiles.begin(), visibleTiles.end());
    std::unordered_set<const Tile*> shown(mVisDebugTiles.begin(), mVisDebugTiles.end());
    for (Tile* tile : visibleTiles)
    {
        // The insert fails for a tile that is already marked or that comes twice in the list, so
        // each tile gets one marker.
        if (tile == nullptr || !shown.insert(tile).second)
            continue;
        RenderManager::rrCreateCreatureVisualDebug(this, tile);
        mVisDebugTiles.push_back(tile);
    }
    // The predicate also destroys the marker. That works because remove_if calls it exactly once
    // for each element.
    mVisDebugTiles.erase(std::remove_if(mVisDebugTiles.begin(), mVisDebugTiles.end(),
                             [&](Tile* tile) {
                                 if (wanted.count(tile) != 0)
                                     return false;
                                 RenderManager::rrDestroyCreatureVisualDebug(this, tile);
                                 return true;
                             }),
        mVisDebugTiles.end());
}

void Creature::hideVisDebugTiles()
{
    if (isOnServerMap())
        return;
    mVisDebugEnabled = false;
    for (Tile* tile : mVisDebugTiles)
        RenderManager::rrDestroyCreatureVisualDebug(this, tile);
    // The list mirrors the markers that exist. Entries left here would make the next
    // showVisDebugTiles take those tiles as already marked.
    mVisDebugTiles.clear();
}
