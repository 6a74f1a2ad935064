#ifndef BD_MODEMANAGER_H
#define BD_MODEMANAGER_H

#include "modes/AbstractModeManager.h"
#include "modes/InputManager.h"

#include <memory>
#include <vector>

namespace Ogre
{
class RenderWindow;
struct FrameEvent;
}

class AbstractApplicationMode;
class Gui;
class ModeFactory;

//! Owns the current screen and the input manager. Screens ask for another screen with
//! requestMode; the switch happens at the next update, never inside a screen's handler.
class ModeManager : public AbstractModeManager
{
public:
    //! Creates the input manager on the window (null: a window of size 0 x 0) and
    //! requests the main menu with the push flag set.
    ModeManager(Ogre::RenderWindow* renderWindow, Gui* gui);
    //! Frees the stack, destroys the input manager, then deletes the current mode
    //! (without deactivating it).
    ~ModeManager() override;

    //! The current mode's kind; none while there is no current mode.
    ModeType getCurrentModeType() const override;
    //! The current mode, null before the first update.
    AbstractApplicationMode* getCurrentMode() const { return mCurrentMode; }

    //! Stores the request; a later request before the next update replaces it.
    void requestMode(ModeType type, bool push);
    //! Requests the mode on top of the stack (popped, no push), or the main menu.
    void requestPreviousMode();
    //! Carries out a pending switch, then calls the current mode's onFrameStarted.
    void update(const Ogre::FrameEvent& evt);

    InputManager& getInputManager() { return *mInputManager; }
    Gui* getGui() const { return mGui; }
    //! The kinds of the modes that were left, top at the end.
    const std::vector<ModeType>& getPreviousModes() const { return mPreviousModeTypes; }
    ModeType getRequestedModeType() const { return mRequestedModeType; }

    //! Screens register their factories here while static objects are built (ModeFactory.h).
    static void registerFactory(const ModeFactory* factory);
    static void unregisterFactory(const ModeFactory* factory);
    //! The registered factory of a kind; null (after a log line) when none is registered.
    static const ModeFactory* getFactory(ModeType type);

protected:
    //! Builds the mode of a kind through its registered factory; null when no screen of
    //! that kind is registered.
    virtual AbstractApplicationMode* createMode(ModeType type);

private:
    void switchModeIfRequested();

    AbstractApplicationMode* mCurrentMode;
    std::unique_ptr<InputManager> mInputManager;
    Gui* mGui;
    std::vector<ModeType> mPreviousModeTypes;
    ModeType mRequestedModeType;
    bool mRequestedPush;
};

#endif // BD_MODEMANAGER_H
