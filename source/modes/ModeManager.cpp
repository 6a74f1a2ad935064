/*
 * Keeps one screen alive at a time and replaces it between frames. Requests only store a kind and
 * a push flag; update acts on them before it passes the frame on, so a screen is not deleted in
 * the middle of its own handler. The stack holds kinds, not screens, so going back builds the
 * earlier screen anew through its registered factory.
 */
#include "modes/ModeManager.h"

#include "modes/AbstractApplicationMode.h"
#include "modes/ModeFactory.h"
#include "utils/FactoryTable.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

ModeManager::ModeManager(Ogre::RenderWindow* renderWindow, Gui* gui)
    : mCurrentMode(nullptr)
    , mInputManager(std::make_unique<InputManager>(renderWindow))
    , mGui(gui)
    , mRequestedModeType(ModeType::none)
    , mRequestedPush(false)
{
    // Only stored here: the main menu is built at the first update, once the constructor has
    // finished.
    requestMode(ModeType::menuMain, true);
}

ModeManager::~ModeManager()
{
    mPreviousModeTypes.clear();
    mInputManager.reset();
    delete mCurrentMode;
    mCurrentMode = nullptr;
}

ModeType ModeManager::getCurrentModeType() const
{
    if (mCurrentMode == nullptr)
        return ModeType::none;
    return mCurrentMode->getModeType();
}

void ModeManager::requestMode(ModeType type, bool push)
{
    mRequestedModeType = type;
    mRequestedPush = push;
}

// The stack is popped at the request, not at the switch: with skirmish on top of the main menu,
// two calls before one update end at the main menu.
void ModeManager::requestPreviousMode()
{
    if (mPreviousModeTypes.empty())
    {
        mRequestedModeType = ModeType::menuMain;
        // The push flag can keep its old value, since a switch to the main menu pushes nothing.
        return;
    }
    mRequestedModeType = mPreviousModeTypes.back();
    mPreviousModeTypes.pop_back();
    mRequestedPush = false;
}

void ModeManager::update(const Ogre::FrameEvent& evt)
{
    switchModeIfRequested();
    if (mCurrentMode != nullptr)
        mCurrentMode->onFrameStarted(evt);
}

namespace
{
FactoryTable<ModeFactory, ModeType>& getFactories()
{
    // Function-local: screens register before main, in any order of their files.
    static FactoryTable<ModeFactory, ModeType> factories(static_cast<std::size_t>(ModeType::editor) + 1, __FILE__);
    return factories;
}
}

void ModeManager::registerFactory(const ModeFactory* factory)
{
    getFactories().add(factory, factory->getModeType());
}

void ModeManager::unregisterFactory(const ModeFactory* factory)
{
    getFactories().remove(factory);
}

const ModeFactory* ModeManager::getFactory(ModeType type)
{
    return getFactories().get(type);
}

AbstractApplicationMode* ModeManager::createMode(ModeType type)
{
    const ModeFactory* factory = getFactory(type);
    if (factory == nullptr)
        return nullptr;
    return factory->createMode(this);
}

void ModeManager::switchModeIfRequested()
{
    if (mRequestedModeType == ModeType::none)
        return;
    // The screen already shown is neither deactivated nor rebuilt.
    if (mCurrentMode != nullptr && mCurrentMode->getModeType() == mRequestedModeType)
        return;

    bool hasPrevious = false;
    ModeType previousType = ModeType::none;
    if (mCurrentMode != nullptr)
    {
        hasPrevious = true;
        // Read now because the old screen is deleted before its kind is pushed below.
        previousType = mCurrentMode->getModeType();
        AbstractApplicationMode* oldMode = mCurrentMode;
        oldMode->deactivate();
        mCurrentMode = nullptr;
        // The old screen goes before the new one is built: some screens hold single
        // instances (the console window) that both would create.
        delete oldMode;
    }

    const ModeType type = mRequestedModeType;
    AbstractApplicationMode* newMode = createMode(type);

    if (type == ModeType::menuMain)
    {
        // The main menu is the root: there is nothing to go back to from it.
        mPreviousModeTypes.clear();
        hasPrevious = false;
    }

    // Set before activate, so that code called from there finds the new screen as the current one.
    // With no factory for the kind it is null, and update then has no screen to call.
    mCurrentMode = newMode;
    if (mCurrentMode != nullptr)
        mCurrentMode->activate();

    // Example: from the main menu, a pushed request for skirmish leaves the stack as [menuMain].
    // requestPreviousMode pops that entry and clears the flag, so skirmish is not pushed in turn.
    if (hasPrevious && mRequestedPush)
        mPreviousModeTypes.push_back(previousType);
    mRequestedModeType = ModeType::none;
}
