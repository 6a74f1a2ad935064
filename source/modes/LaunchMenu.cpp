/*
 * Starts and joins games from the menu screens. LaunchMenu finds its widgets by path below one GUI
 * sheet and carries a launch from the nickname check, through starting the local server on a level
 * file, to connecting the client. A start that got as far as a connection is remembered in
 * mOwnStart, so that a lost server, a step back or a new join can end the connection, stop the
 * server and undo what was prepared. LevelListMenu adds a level list filled from a chosen folder;
 * its item IDs index the vectors of paths, descriptions and playable flags, which are rebuilt
 * together. The client, server, map, configuration and frame listener are reached as singletons
 * and checked for null, so a step whose object is absent is skipped or reported as a failure.
 */
#include "modes/LaunchMenu.h"

#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "sound/MusicPlayer.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/ResourceManager.h"

#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/Listbox.h>
#include <CEGUI/widgets/ListboxTextItem.h>
#include <CEGUI/widgets/PushButton.h>
#include <CEGUI/widgets/FrameWindow.h>
#include <CEGUI/Window.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <map>
#include <set>
#include <utility>

namespace
{
const std::string LOADING_TEXT = "LoadingText";
const std::string SELECTION_BRUSH = "BarrowdeepSkin/SelectionBrush";
const std::string INVALID_MAP = "invalid map";
// Serves twice: listLevels puts it before an entry's text, and fillLevelLists switches markup
// parsing on for entries that begin with it. Both must use this same constant, or the tag would
// show as plain text.
const std::string COG_MARK
    = "[image-size='w:16 h:16'][image='BarrowdeepIcons/CogIcon'][vert-alignment='centre'] ";

// Only the last path component counts, so "a/maze.level" and "b/maze.level" both give
// "maze.level". listLevels relies on this to match a level with a custom map in another folder.
std::string fileNameOf(const std::string& path)
{
    return boost::filesystem::path(path).filename().string();
}
}

// ---------------------------------------------------------------------------------------
// LaunchMenu

const std::string LaunchMenu::NOTHING_TO_PLAY = "Nothing to play here yet.";
const std::string LaunchMenu::NOTHING_TO_PLAY_DESCRIPTION
    = "Nothing to play here yet: no seat has a dungeon temple or a creature.";
// The leading space separates it from the title it is appended to: "Maze" becomes "Maze (nothing
// to play)".
const std::string LaunchMenu::NOTHING_TO_PLAY_MARK = " (nothing to play)";

LaunchMenu::LaunchMenu(ModeManager* modeManager, ModeType modeType, GuiSheet sheet)
    : AbstractApplicationMode(modeManager, modeType)
    , mSheet(sheet)
    , mRootWindow(nullptr)
{
    // Without a GUI or a sheet the root stays null. The screen can still be constructed: getWidget
    // then answers null for every path and the helpers built on it do nothing.
    if (Gui* gui = modeManager->getGui())
        mRootWindow = gui->getGuiSheet(sheet);
    if (mRootWindow == nullptr)
        BD_LOG_ERR("rootWin != nullptr");
    // The status line may quote what the player typed or a server sent: never markup.
    else if (mRootWindow->isChild(LOADING_TEXT))
        Gui::showTextAsItStands(*mRootWindow->getChild(LOADING_TEXT));
}

// The path is tested with isChild first because CEGUI's getChild throws for an unknown name.
// Callers get null instead and must check for it.
CEGUI::Window* LaunchMenu::getWidget(const std::string& path) const
{
    if (mRootWindow == nullptr || !mRootWindow->isChild(path))
    {
        BD_LOG_ERR("Missing window " + path);
        return nullptr;
    }
    return mRootWindow->getChild(path);
}

std::string LaunchMenu::getStatusText() const
{
    CEGUI::Window* status = getWidget(LOADING_TEXT);
    if (status == nullptr || !status->isVisible())
        return std::string();
    // CEGUI's c_str gives the text as UTF-8, so names with non-ASCII letters survive the way into
    // std::string.
    return status->getText().c_str();
}

std::string LaunchMenu::checkNickname(const std::string& nickname, std::string* taken)
{
    // The server's own rules, told as the server would tell them; only whether another
    // player has the name is left to the server.
    if (nickname.empty())
        return "Please enter a nickname.";
    // nicknameProblem yields an empty string for a usable name; otherwise its result is turned by
    // nicknameRefusal into the sentence for the player. An empty return therefore means success
    // here and in the callers, acceptNickname and getNicknameSetting.
    const std::string problem = BDServer::nicknameProblem(nickname, taken);
    return problem.empty() ? problem : BDServer::nicknameRefusal(problem);
}

// Works in two passes over the files. The first reads each head and counts how often each title
// occurs; the second changes the texts, which needs the finished counts, since the first of two
// equal titles can't be known as a duplicate when it is read.
std::vector<LevelListEntry> LaunchMenu::listLevels(const std::string& folder, const std::string& customFolder)
{
    std::vector<std::string> paths;
    std::vector<LevelListEntry> entries;
    if (!Helper::listFilesWithExtension(folder, paths, ".level"))
        return entries;

    // Stays empty without a custom folder, so no entry gets the cog mark then.
    std::set<std::string> customNames;
    if (!customFolder.empty())
    {
        std::vector<std::string> customPaths;
        Helper::listFilesWithExtension(customFolder, customPaths, ".level");
        for (const std::string& path : customPaths)
            customNames.insert(fileNameOf(path));
    }

    // Runs parallel to entries: read[i] tells whether the head of entries[i] could be read. An
    // unreadable level keeps its plain "invalid map" text and never gets the custom map mark.
    std::vector<bool> read;
    std::map<std::string, int> titles;
    for (const std::string& path : paths)
    {
        LevelListEntry entry;
        entry.mPath = path;
        LevelInfo info;
        read.push_back(MapHandler::getMapInfo(path, info));
        if (read.back())
        {
            entry.mText = info.mLevelName;
            entry.mDescription = info.mLevelDescription;
            entry.mPlayable = info.mHasSomethingToPlay;
        }
        else
        {
            entry.mText = INVALID_MAP;
            entry.mDescription = INVALID_MAP;
        }
        // Unreadable files are counted under "invalid map" too, so two of them are also told apart
        // by file name.
        ++titles[entry.mText];
        entries.push_back(std::move(entry));
    }

    // Two files a.level and b.level, both titled "Maze", give a count of 2 and become "Maze
    // (a.level)" and "Maze (b.level)"; a single "Maze" stays as it is. The lookup must come before
    // the cog mark is added, because the counts are keyed by the bare title.
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        LevelListEntry& entry = entries[i];
        // Two levels of one title (a draft and its saved copy) are told apart by their files.
        if (titles[entry.mText] > 1)
            entry.mText += " (" + fileNameOf(entry.mPath) + ")";
        if (read[i] && customNames.count(fileNameOf(entry.mPath)) > 0)
        {
            // The mark turns parsing on for the whole line, so the title and file name are
            // escaped, and the mark itself is not. Escaping after the file name was added covers
            // both.
            entry.mText = COG_MARK + Helper::escapeGuiMarkup(entry.mText);
            entry.mDescription += "\n(A custom map exists for this level.)";
        }
    }
    return entries;
}

GameMap* LaunchMenu::getClientGameMap()
{
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        return frameListener->getClientGameMap();
    return nullptr;
}

std::string LaunchMenu::getNicknameSetting()
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    if (config == nullptr)
        return std::string();
    const std::string setting
        = config->getUserSetting(UserConfig::Category::game, UserConfig::NICKNAME, std::string(), false);
    // A name the server would refuse would end every launch at the server: as if unset.
    std::string taken;
    // The first call fills taken, so the value returned is the name as the server takes it and not
    // the raw setting.
    return checkNickname(setting, &taken).empty() ? taken : std::string();
}

void LaunchMenu::showSheet()
{
    if (Gui* gui = mModeManager->getGui())
        gui->loadGuiSheet(mSheet);
    takeInputFocus();
}

void LaunchMenu::activateMenu()
{
    showSheet();
    if (MusicPlayer* music = MusicPlayer::getSingletonPtr())
        if (const ConfigManager* config = ConfigManager::getSingletonPtr())
            music->play(config->getMainMenuMusic());
    if (GameMap* gameMap = getClientGameMap())
    {
        gameMap->clearAll();
        gameMap->setGamePaused(true);
    }
    // A game view made on the way here (a start in the seat lobby, and the server left after
    // it) goes with the map: the next game makes its own.
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        frameListener->clearGameRenderer();
}

// Has to come after anything in activation that clears the status line, as fillLevelLists does, or
// the reason would be wiped again. An empty reason counts as no note; an empty path or nickname
// leaves the edit box as it is.
bool LaunchMenu::showLeaveNote(const std::string& nickEditPath)
{
    BDClient* client = BDClient::getSingletonPtr();
    if (client == nullptr)
        return false;
    const BDClient::LeaveNote note = client->takeLeaveNote(static_cast<int32_t>(getModeType()));
    if (note.mReason.empty())
        return false;
    setStatus(note.mReason);
    if (!nickEditPath.empty() && !note.mNickname.empty())
        setWidgetText(nickEditPath, note.mNickname);
    return true;
}

void LaunchMenu::subscribeWindow(const std::string& path, const CEGUI::String& event,
    const std::function<bool(const CEGUI::EventArgs&)>& handler)
{
    // An empty path means the sheet's root window itself. A missing widget is logged by getWidget
    // and gets no subscription.
    CEGUI::Window* window = path.empty() ? mRootWindow : getWidget(path);
    if (window == nullptr)
        return;
    // The handler made by subscribe holds a plain pointer to this screen, so the connection is
    // handed to the mode's own list and must not outlive the screen.
    addEventConnection(window->subscribeEvent(event, CEGUI::Event::Subscriber(handler)));
}

void LaunchMenu::subscribeBack(const std::string& backButtonPath, const std::string& framePath)
{
    subscribe(backButtonPath, CEGUI::PushButton::EventClicked, &LaunchMenu::onBackClicked);
    subscribe(framePath, CEGUI::FrameWindow::EventCloseClicked, &LaunchMenu::onBackClicked);
}

// Goes through the virtual goBack, so a derived screen's own version also applies to the back
// button and the frame's close button. Returning true tells CEGUI that the event was handled.
bool LaunchMenu::onBackClicked(const CEGUI::EventArgs&)
{
    goBack();
    return true;
}

bool LaunchMenu::goBack()
{
    endStartOnItsWay();
    return AbstractApplicationMode::goBack();
}

void LaunchMenu::setStatus(const std::string& text)
{
    CEGUI::Window* status = getWidget(LOADING_TEXT);
    if (status == nullptr)
        return;
    status->setText(Gui::toGuiString(text));
    // An empty text hides the line, which getStatusText reads back as an empty string. Calling
    // setStatus with an empty string is thus the way to clear it.
    status->setVisible(!text.empty());
}

void LaunchMenu::showServerLost(const std::string& text)
{
    // The message is put together before endConnection, which empties mOwnStart and with it the
    // name of what was being started.
    std::string shown = text;
    if (mOwnStart != nullptr)
    {
        BD_LOG_ERR(mOwnStart->mWhat + " could not start. " + text);
        shown = "ERROR: " + mOwnStart->mWhat + " could not start. " + text;
    }
    endConnection(true);
    // The player stays here to read it: a switch the hand-shake asked for (the seat lobby,
    // once the nickname went) would lead nowhere now, and asking for this screen drops it.
    if (mModeManager != nullptr)
        mModeManager->requestMode(getModeType(), false);
    setStatus(shown);
}

// With anyServer false, a running server is stopped only when this screen started it; a server
// this screen merely found running is left alone. The client is disconnected in both cases.
void LaunchMenu::endConnection(bool anyServer)
{
    // Taken out of the member before anything else happens, so a call that comes back here during
    // the shutdown finds no start and the undo can't run twice.
    std::unique_ptr<OwnStart> start = std::move(mOwnStart);
    if (BDClient* client = BDClient::getSingletonPtr())
        client->disconnect(false);
    if (BDServer* server = BDServer::getSingletonPtr())
        if (server->isConnected() && (anyServer || start != nullptr))
            server->stopServer();
    // Runs after the server was told to stop, since it removes what was made for that server's
    // start.
    if (start != nullptr && start->mUndo)
        start->mUndo();
    // What the server sent (its level's seats, definitions and players) goes; the next
    // server sends its own.
    if (GameMap* gameMap = getClientGameMap())
    {
        gameMap->clearAll();
        gameMap->setGamePaused(true);
    }
}

// Two cases count as being on the way: a start of its own, and a client connected to a joined
// server. In the second mOwnStart is null, so endConnection(false) disconnects the client and
// stops no server. With neither, the client map is left untouched.
void LaunchMenu::endStartOnItsWay()
{
    const BDClient* client = BDClient::getSingletonPtr();
    if (mOwnStart != nullptr || (client != nullptr && client->isConnected()))
        endConnection(false);
}

void LaunchMenu::setWidgetText(const std::string& path, const std::string& text)
{
    if (CEGUI::Window* window = getWidget(path))
        window->setText(Gui::toGuiString(text));
}

void LaunchMenu::disableMarkup(const std::string& path)
{
    if (CEGUI::Window* window = getWidget(path))
        Gui::showTextAsItStands(*window);
}

std::string LaunchMenu::getWidgetText(const std::string& path) const
{
    CEGUI::Window* window = getWidget(path);
    if (window == nullptr)
        return std::string();
    return window->getText().c_str();
}

// An empty result means that both steps worked; any other result is the text for the status line.
// The caller shows it and runs its own undo, as launchLocalGame does.
std::string LaunchMenu::startOwnGame(const std::string& creator, const std::string& path, ServerMode mode,
    bool registerInMasterServer, const LaunchTexts& texts)
{
    BDServer* server = BDServer::getSingletonPtr();
    // The null test comes first, so a missing server takes the same failure path as a refused
    // start and shows texts.mStartFailedShown.
    if (server == nullptr || !server->startServer(creator, path, mode, registerInMasterServer, LobbyHost::ownClient))
    {
        BD_LOG_ERR(texts.mStartFailedLog);
        // When the server says why and the player can do something about it (a port in use,
        // a level it refuses), that is shown instead.
        const std::string reason = server != nullptr ? server->getStartFailure() : std::string();
        return reason.empty() ? texts.mStartFailedShown : "ERROR: " + reason;
    }
    // The port actually bound: a skirmish or the editor takes another one when its own is in use.
    if (!connectOwnClient(static_cast<int32_t>(server->getListeningPort())))
    {
        BD_LOG_ERR(texts.mConnectFailedLog);
        // A server left running without its player would refuse every later launch.
        server->stopServer();
        return "Error: Couldn't connect to local server!";
    }
    return std::string();
}

bool LaunchMenu::launchLocalGame(const std::string& creator, const std::string& path, ServerMode mode,
    bool registerInMasterServer, const LaunchTexts& texts, const std::function<void()>& undo)
{
    const std::string failed = startOwnGame(creator, path, mode, registerInMasterServer, texts);
    if (!failed.empty())
    {
        setStatus(failed);
        if (undo)
            undo();
        return false;
    }
    // Set only once the server runs and the client is connected. A failure before this point runs
    // undo right above; a loss after it finds undo here through endConnection.
    mOwnStart = std::make_unique<OwnStart>();
    mOwnStart->mWhat = mode == ServerMode::editor ? "The editor" : "The game";
    mOwnStart->mUndo = undo;
    return true;
}

bool LaunchMenu::acceptNickname(const std::string& editPath, std::string& nickname)
{
    // The checked name is written straight into nickname, so the map receives the trimmed form and
    // not what stands in the edit box. Without a client map the name is still accepted and handed
    // to the caller.
    const std::string problem = checkNickname(getWidgetText(editPath), &nickname);
    if (!problem.empty())
    {
        setStatus(problem);
        return false;
    }
    if (GameMap* gameMap = getClientGameMap())
        gameMap->setLocalPlayerNick(nickname);
    return true;
}

void LaunchMenu::deleteFileAndRelist(const std::string& path, const std::string& failedLog,
    const std::string& failedShown)
{
    boost::system::error_code error;
    // The overload with an error code reports a failure instead of throwing. Boost returns false
    // without an error for a file that no longer exists, so that case also takes the failure
    // branch and the list isn't rebuilt.
    if (boost::filesystem::remove(path, error) && !error)
    {
        activate();
        return;
    }
    BD_LOG_ERR(failedLog);
    setStatus(failedShown);
}

bool LaunchMenu::connectClient(const std::string& host, int32_t port)
{
    BDClient* client = BDClient::getSingletonPtr();
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    if (client == nullptr || config == nullptr)
        return false;
    // Stays empty when there is no ResourceManager; the connection is attempted all the same.
    std::string replayPath;
    if (ResourceManager* resources = ResourceManager::getSingletonPtr())
        replayPath = resources->getReplayDataPath() + resources->makeReplayFileName();
    return client->connect(host, port, static_cast<int32_t>(config->getClientConnectionTimeout()), replayPath);
}

bool LaunchMenu::joinServer(const std::string& host, int32_t port)
{
    // Must come before the new connection: endConnection disconnects whatever the client is
    // connected to and empties the map, which would hit the new server if done later.
    endStartOnItsWay();
    if (!connectClient(host, port))
        return false;
    if (BDClient* client = BDClient::getSingletonPtr())
        if (const ConfigManager* config = ConfigManager::getSingletonPtr())
            client->setAnswerBound(static_cast<int32_t>(config->getHandshakeTimeout()));
    return true;
}

bool LaunchMenu::connectOwnClient(int32_t port)
{
    // Fails before the client is marked, so the own-server mark is set only for a connection that
    // was made.
    if (!connectClient("localhost", port))
        return false;
    BDClient* client = BDClient::getSingletonPtr();
    if (client == nullptr)
        return true;
    // Only this server may open the map editor in this window.
    client->markOwnServer();
    // The program's own server sends its level at once: a silent one never took the
    // connection. The rest of the way is bounded as a joined server's.
    if (const ConfigManager* config = ConfigManager::getSingletonPtr())
        client->setAnswerBound(static_cast<int32_t>(config->getHandshakeTimeout()),
            static_cast<int32_t>(config->getClientConnectionTimeout()));
    return true;
}

void LaunchMenu::playClickSound(const CEGUI::EventArgs& args)
{
    if (Gui* gui = mModeManager->getGui())
        gui->playButtonClickSound(args);
}

// ---------------------------------------------------------------------------------------
// LevelListMenu

const std::string LevelListMenu::LEVEL_TYPE_SELECT = "LevelWindowFrame/LevelTypeSelect";
const std::string LevelListMenu::LEVEL_SELECT = "LevelWindowFrame/LevelSelect";
const std::string LevelListMenu::DESCRIPTION_TEXT = "LevelWindowFrame/MapDescriptionText";

LevelListMenu::LevelListMenu(ModeManager* modeManager, ModeType modeType, GuiSheet sheet,
    std::vector<LevelSource> sources)
    : LaunchMenu(modeManager, modeType, sheet)
    , mSources(std::move(sources))
{
    disableMarkup(DESCRIPTION_TEXT);
    auto* combo = dynamic_cast<CEGUI::Combobox*>(getWidget(LEVEL_TYPE_SELECT));
    if (combo == nullptr)
        return;
    combo->resetList();
    for (std::size_t i = 0; i < mSources.size(); ++i)
    {
        // The item ID is the index into mSources, which fillLevelLists reads back to find the
        // folder. The text is cast to utf8 so that CEGUI decodes it as UTF-8 and not byte by byte.
        // Once added, the item belongs to the combobox, which deletes it on resetList.
        auto* item = new CEGUI::ListboxTextItem(reinterpret_cast<const CEGUI::utf8*>(mSources[i].mText.c_str()),
            static_cast<CEGUI::uint>(i));
        item->setSelectionBrushImage(SELECTION_BRUSH);
        combo->addItem(item);
    }
}

void LevelListMenu::subscribeLevelList()
{
    subscribe(LEVEL_SELECT, CEGUI::Window::EventMouseClick, &LevelListMenu::updateDescription);
    subscribeBack("LevelWindowFrame/BackButton", "LevelWindowFrame");
    subscribe(LEVEL_TYPE_SELECT, CEGUI::Combobox::EventListSelectionAccepted, &LevelListMenu::fillLevelLists);
}

// Fills the list even when the combobox is missing or empty, because fillLevelLists falls back to
// source 0. With no sources at all the list ends up empty.
void LevelListMenu::selectFirstSource()
{
    auto* combo = dynamic_cast<CEGUI::Combobox*>(getWidget(LEVEL_TYPE_SELECT));
    if (combo != nullptr && combo->getItemCount() > 0)
    {
        // Showing an item's text selects it; the accepted-selection event does not fire.
        combo->setItemSelectState(static_cast<std::size_t>(0), true);
        combo->setText(combo->getListboxItemFromIndex(0)->getText());
    }
    fillLevelLists(CEGUI::EventArgs());
}

bool LevelListMenu::fillLevelLists(const CEGUI::EventArgs&)
{
    setStatus(std::string());
    // The three vectors share one index, which is also the list's item ID. They are cleared and
    // filled together; changing one alone would pair a level with another's path or description.
    mLevelPaths.clear();
    mLevelDescriptions.clear();
    mLevelPlayable.clear();
    auto* list = dynamic_cast<CEGUI::Listbox*>(getWidget(LEVEL_SELECT));
    if (list != nullptr)
        list->resetList();

    std::size_t sourceIndex = 0;
    auto* combo = dynamic_cast<CEGUI::Combobox*>(getWidget(LEVEL_TYPE_SELECT));
    if (combo != nullptr && combo->getSelectedItem() != nullptr)
        sourceIndex = combo->getSelectedItem()->getID();
    // Covers a missing combobox, no selection and an ID out of range by taking the first source.
    // The empty mSources case is tested separately below.
    if (sourceIndex >= mSources.size())
        sourceIndex = 0;

    if (!mSources.empty())
    {
        const LevelSource& source = mSources[sourceIndex];
        const std::vector<LevelListEntry> entries = listLevels(source.mFolder, source.mCustomFolder);
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            mLevelPaths.push_back(entries[i].mPath);
            mLevelPlayable.push_back(entries[i].mPlayable);
            mLevelDescriptions.push_back(entries[i].mDescription
                + (listsLevelsToPlay() && !entries[i].mPlayable ? NOTHING_TO_PLAY_DESCRIPTION : std::string()));
            // The vectors are filled before this test, so getLevelPaths and getLevelDescriptions
            // hold the levels even without a list widget.
            if (list == nullptr)
                continue;
            // The mark stands in the level's line too: the description may hide it below its fold.
            const std::string text = entries[i].mText
                + (listsLevelsToPlay() && !entries[i].mPlayable ? NOTHING_TO_PLAY_MARK : std::string());
            auto* item = new CEGUI::ListboxTextItem(reinterpret_cast<const CEGUI::utf8*>(text.c_str()),
                static_cast<CEGUI::uint>(i));
            item->setSelectionBrushImage(SELECTION_BRUSH);
            // Only the cog mark is markup; a title is shown as the file has it.
            item->setTextParsingEnabled(entries[i].mText.compare(0, COG_MARK.size(), COG_MARK) == 0);
            list->addItem(item);
        }
    }
    // The list was just reset and nothing is selected, so this clears the old description and
    // returns before the click sound.
    updateDescription(CEGUI::EventArgs());
    return true;
}

bool LevelListMenu::updateDescription(const CEGUI::EventArgs& args)
{
    const int32_t index = getSelectedLevelIndex();
    if (index < 0)
    {
        setWidgetText(DESCRIPTION_TEXT, std::string());
        return true;
    }
    playClickSound(args);
    if (static_cast<std::size_t>(index) < mLevelDescriptions.size())
        setWidgetText(DESCRIPTION_TEXT, mLevelDescriptions[static_cast<std::size_t>(index)]);
    return true;
}

// Returns the ID given in fillLevelLists and not the row, so it indexes the level vectors whatever
// the order of rows.
int32_t LevelListMenu::getSelectedLevelIndex() const
{
    auto* list = dynamic_cast<CEGUI::Listbox*>(getWidget(LEVEL_SELECT));
    if (list == nullptr || list->getFirstSelectedItem() == nullptr)
        return -1;
    return static_cast<int32_t>(list->getFirstSelectedItem()->getID());
}

bool LevelListMenu::getLevelPath(int32_t index, std::string& path) const
{
    // The sign is tested before the cast to an unsigned type. With three levels, 0 to 2 pass,
    // while 3 and the -1 of an empty selection are refused; path is left unchanged then.
    if (index < 0 || static_cast<std::size_t>(index) >= mLevelPaths.size())
    {
        BD_LOG_ERR("index too high=" + Helper::toString(index) + ", size=" + Helper::toString(mLevelPaths.size()));
        return false;
    }
    path = mLevelPaths[static_cast<std::size_t>(index)];
    return true;
}

bool LevelListMenu::checkLevelSelected()
{
    const int32_t index = getSelectedLevelIndex();
    if (index < 0)
    {
        setStatus("Please select a level first.");
        return false;
    }
    // The flag matters only in lists of levels to play, so the editor can open a level that has no
    // temple or creature yet. An index beyond the flags passes here and is refused by
    // getLevelPath.
    if (listsLevelsToPlay() && static_cast<std::size_t>(index) < mLevelPlayable.size()
        && !mLevelPlayable[static_cast<std::size_t>(index)])
    {
        setStatus(NOTHING_TO_PLAY);
        return false;
    }
    return true;
}

bool LevelListMenu::listsLevelsToPlay() const
{
    // Every mode except the editor's load menu counts as playing, so a new screen built on this
    // class gets the nothing-to-play marks and refusal unless it is excluded here.
    return getModeType() != ModeType::menuEditorLoad;
}

// Expects checkLevelSelected to have passed, since it doesn't ask the player for a selection
// itself; without one, getLevelPath refuses the -1 and nothing is started.
void LevelListMenu::launchSelected(const std::string& creator, ServerMode mode, bool registerInMasterServer,
    const LaunchTexts& texts)
{
    // Set before the launch, so that a failure text from launchLocalGame replaces it and not the
    // other way round.
    setStatus("Loading...");
    std::string path;
    if (getLevelPath(getSelectedLevelIndex(), path))
        launchLocalGame(creator, path, mode, registerInMasterServer, texts);
}
