#ifndef BD_TESTS_MENUTESTSTACK_H
#define BD_TESTS_MENUTESTSTACK_H

// The client as the application builds it, for the tests of the menu screens: the window,
// the user folders (a temporary user folder, a port the system gives out), the game
// configuration, the GUI, the frame listener with its mode manager and client map, and a
// stopped server and an unconnected client. Frames run as the main loop runs them.

#include "../client/ClientStack.h"
#include "../network/ServerTestSupport.h"
#include "TestSupport.h"

#include "gamemap/GameMap.h"
#include "modes/AbstractApplicationMode.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/TextRenderer.h"
#include "utils/ConfigManager.h"
#include "utils/ResourceManager.h"

#include <CEGUI/CEGUI.h>
#include <OgreRoot.h>

#include <SFML/Network/TcpListener.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Sleep.hpp>

#include <boost/filesystem.hpp>
#include <boost/program_options/variables_map.hpp>

#include <functional>
#include <memory>
#include <string>

namespace menutest
{
inline boost::program_options::variables_map userOptions(const std::string& userFolder, int32_t port)
{
    namespace po = boost::program_options;
    po::variables_map options;
    options.insert({"appData", po::variable_value(userFolder, false)});
    options.insert({"port", po::variable_value(port, false)});
    po::notify(options);
    return options;
}

class MenuStack
{
public:
    //! The game's configuration, or one from another folder; the program's client, or one a
    //! test made (a kind of BDClient).
    explicit MenuStack(const std::string& configFolder = std::string(BD_DATA_DIR) + "config/",
        const std::function<std::unique_ptr<BDClient>()>& makeClient = nullptr)
        : mPort(TestSupport::freePort())
        , mResources(userOptions(mStack.tempPath() + "user/", mPort))
        , mConfig(configFolder, mStack.tempPath() + "config.cfg", soundsFolder())
        , mGui(std::make_unique<Gui>(nullptr, mStack.tempPath() + "CEGUI.log", mStack.window()))
        , mClientOwned(makeClient ? makeClient() : std::make_unique<BDClient>())
        , mClient(*mClientOwned)
    {
        mText.addTextBox("DebugMessages", "", 840, 30, 50, 70, Ogre::ColourValue::Green);
        mText.addTextBox("pointerInfo", "", 0, 0, 200, 50, Ogre::ColourValue::White);
        mListener = std::make_unique<BDFrameListener>("mainmenuscene.cfg", mStack.window(), mGui.get());
        mStack.root().addFrameListener(mListener.get());
    }

    ~MenuStack()
    {
        mClient.disconnect(false);
        if (mServer.isConnected())
            mServer.stopServer();
        mStack.root().removeFrameListener(mListener.get());
        mListener.reset();
        mGui.reset();
    }

    //! One frame of the main loop.
    void frame() { mStack.root().renderOneFrame(); }

    //! Frames until the condition holds (bounded); true when it does.
    bool framesUntil(const std::function<bool()>& condition, int32_t limitMs = 10000)
    {
        sf::Clock clock;
        while (!condition())
        {
            if (clock.getElapsedTime().asMilliseconds() > limitMs)
                return false;
            frame();
        }
        return true;
    }

    ModeManager& modes() { return *mListener->getModeManager(); }
    GameMap& clientMap() { return *mListener->getClientGameMap(); }
    ModeType currentMode() { return modes().getCurrentModeType(); }

    //! Asks for a screen the way the main menu does and runs the frame that switches.
    template<typename Mode>
    Mode* open(ModeType type)
    {
        modes().requestMode(type, true);
        frame();
        return dynamic_cast<Mode*>(modes().getCurrentMode());
    }

    template<typename Mode>
    Mode* current()
    {
        return dynamic_cast<Mode*>(modes().getCurrentMode());
    }

    //! The window at a path of the current sheet.
    CEGUI::Window* window(const std::string& path)
    {
        CEGUI::Window* root = CEGUI::System::getSingleton().getDefaultGUIContext().getRootWindow();
        return root != nullptr && root->isChild(path) ? root->getChild(path) : nullptr;
    }
    std::string text(const std::string& path)
    {
        CEGUI::Window* w = window(path);
        return w != nullptr ? std::string(w->getText().c_str()) : std::string("<no window " + path + ">");
    }
    //! The status line as the player sees it (empty while hidden).
    std::string status()
    {
        CEGUI::Window* w = window("LoadingText");
        return w != nullptr && w->isVisible() ? std::string(w->getText().c_str()) : std::string();
    }

    //! The join menu as a guest uses it: this machine's address and the nickname typed, Join
    //! clicked.
    void joinByAddress(const std::string& nick)
    {
        modes().requestMode(ModeType::menuMultiplayerClient, true);
        frame();
        CEGUI::Window* address = window("LevelWindowFrame/IpEdit");
        CEGUI::Window* nickname = window("LevelWindowFrame/NickEdit");
        ASSERT_TRUE(address != nullptr && nickname != nullptr);
        address->setText("127.0.0.1");
        nickname->setText(nick);
        click("LevelWindowFrame/ClientButton");
    }

    //! A push button's click, as CEGUI delivers it.
    void click(const std::string& path)
    {
        CEGUI::Window* w = window(path);
        ASSERT_NE(w, nullptr) << path;
        CEGUI::WindowEventArgs args(w);
        w->fireEvent(CEGUI::PushButton::EventClicked, args, CEGUI::PushButton::EventNamespace);
    }
    //! A mouse click (or double click) on a window, as CEGUI delivers it.
    void mouseClick(const std::string& path, bool doubleClick = false)
    {
        CEGUI::Window* w = window(path);
        ASSERT_NE(w, nullptr) << path;
        CEGUI::MouseEventArgs args(w);
        args.button = CEGUI::LeftButton;
        w->fireEvent(doubleClick ? CEGUI::Window::EventMouseDoubleClick : CEGUI::Window::EventMouseClick, args,
            CEGUI::Window::EventNamespace);
    }
    //! Selects the list entry whose text is given (in a list box).
    bool selectListEntry(const std::string& path, const std::string& entryText)
    {
        auto* list = dynamic_cast<CEGUI::Listbox*>(window(path));
        if (list == nullptr)
            return false;
        CEGUI::ListboxItem* item = list->findItemWithText(entryText, nullptr);
        if (item == nullptr)
            return false;
        list->clearAllSelections();
        list->setItemSelectState(item, true);
        return true;
    }
    std::vector<std::string> listEntries(const std::string& path)
    {
        std::vector<std::string> out;
        if (auto* list = dynamic_cast<CEGUI::Listbox*>(window(path)))
            for (std::size_t i = 0; i < list->getItemCount(); ++i)
                out.push_back(list->getListboxItemFromIndex(i)->getText().c_str());
        return out;
    }
    //! Chooses a combobox entry as the player does (its list's accepted selection).
    void chooseComboEntry(CEGUI::Combobox* combo, std::size_t index)
    {
        ASSERT_NE(combo, nullptr);
        ASSERT_LT(index, combo->getItemCount());
        combo->clearAllSelections();
        combo->setItemSelectState(index, true);
        combo->setText(combo->getListboxItemFromIndex(index)->getText());
        CEGUI::WindowEventArgs args(combo);
        combo->fireEvent(CEGUI::Combobox::EventListSelectionAccepted, args, CEGUI::Combobox::EventNamespace);
    }

    std::string userFolder() { return mResources.getUserDataPath(); }

private:
    std::string soundsFolder()
    {
        boost::filesystem::create_directories(mStack.tempPath() + "sounds/Relative/Default");
        return mStack.tempPath() + "sounds/";
    }

public:
    servertest::SharedLog mLog;
    ClientStack mStack;
    int32_t mPort;
    ResourceManager mResources;
    ConfigManager mConfig;
    std::unique_ptr<Gui> mGui;
    TextRenderer mText;
    BDServer mServer;
    std::unique_ptr<BDClient> mClientOwned;
    BDClient& mClient;
    std::unique_ptr<BDFrameListener> mListener;
};

//! "MenuStack" built for each test.
class MenuTest : public ::testing::Test
{
protected:
    MenuStack s;
};
}

#endif // BD_TESTS_MENUTESTSTACK_H
