/*
 * Two file pickers built on the same helpers, one for ".level" saves and one for ".bdr"
 * recordings. activate() fills the list box and a vector of paths together, and an entry's item ID
 * is its index in that vector; the click handlers turn the selection back into a path through it.
 * A save is handed to a local server start, while a replay goes to the client itself once the head
 * of its file has been read and its version matches.
 */
#include "modes/MenuModeLoad.h"

#include "BDApplication.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "render/Gui.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/ResourceManager.h"

#include <CEGUI/widgets/Listbox.h>
#include <CEGUI/widgets/ListboxTextItem.h>
#include <CEGUI/widgets/PushButton.h>

#include <boost/filesystem/path.hpp>

#include <fstream>

namespace
{
const ModeRegistration<MenuModeLoad, ModeType::menuLoadSavedGame> loadRegistration;
const ModeRegistration<MenuModeReplay, ModeType::menuReplay> replayRegistration;

const std::string SAVE_SELECT = "LevelWindowFrame/SaveGameSelect";
const std::string REPLAY_SELECT = "LevelWindowFrame/ReplaySelect";
const std::string DESCRIPTION_TEXT = "LevelWindowFrame/MapDescriptionText";
const std::string SELECTION_BRUSH = "BarrowdeepSkin/SelectionBrush";

//! Lists the files of a folder with that extension into the paths and the list box, each
//! entry shown by its file name with its index as item ID.
void fillFileList(CEGUI::Listbox* list, const std::string& folder, const std::string& extension,
    std::vector<std::string>& paths)
{
    // The vector is refilled even when the list box is missing; the null check comes after the
    // folder has been read. Old entries go first, so that no item ID from an earlier listing can
    // point into the new paths.
    paths.clear();
    if (list != nullptr)
        list->resetList();
    Helper::listFilesWithExtension(folder, paths, extension);
    if (list == nullptr)
        return;
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        const std::string name = boost::filesystem::path(paths[i]).filename().string();
        auto* item = new CEGUI::ListboxTextItem(Gui::toGuiString(name), static_cast<CEGUI::uint>(i));
        // A text item has no selection brush by default, so without one a selected entry would
        // look like the others. Text parsing is off because a file name containing square brackets
        // would otherwise be read as CEGUI markup.
        item->setSelectionBrushImage(SELECTION_BRUSH);
        item->setTextParsingEnabled(false);
        list->addItem(item);
    }
}

//! The path of the list's selected entry; false when nothing (or nothing known) is selected.
bool selectedPath(CEGUI::Window* window, const std::vector<std::string>& paths, std::string& path)
{
    auto* list = dynamic_cast<CEGUI::Listbox*>(window);
    if (list == nullptr || list->getFirstSelectedItem() == nullptr)
        return false;
    const std::size_t index = list->getFirstSelectedItem()->getID();
    // The ID is checked against the vector before use: with three paths, 0 to 2 pass and 3 is
    // refused. On every false return the caller's path is left untouched.
    if (index >= paths.size())
        return false;
    path = paths[index];
    return true;
}

// Takes the getter as a member pointer, so that the check for a missing resource manager stands in
// one place for both folders. Without a manager the folder name is empty.
std::string folderOf(const std::string& (ResourceManager::*folder)() const)
{
    const ResourceManager* resources = ResourceManager::getSingletonPtr();
    return resources != nullptr ? (resources->*folder)() : std::string();
}
}

// ---------------------------------------------------------------------------------------
// Saved games

MenuModeLoad::MenuModeLoad(ModeManager* modeManager)
    : LaunchMenu(modeManager, ModeType::menuLoadSavedGame, GuiSheet::menuLoad)
{
    disableMarkup(DESCRIPTION_TEXT);
    subscribeBack("LevelWindowFrame/BackButton", "LevelWindowFrame");
    subscribe("LevelWindowFrame/LaunchButton", CEGUI::PushButton::EventClicked, &MenuModeLoad::launchSelectedGame);
    subscribe("LevelWindowFrame/DeleteButton", CEGUI::PushButton::EventClicked, &MenuModeLoad::deleteSelectedGame);
    subscribe(SAVE_SELECT, CEGUI::Window::EventMouseClick, &MenuModeLoad::updateDescription);
    // A double click on the list runs the same handler as the launch button, so both go through
    // the same selection check.
    subscribe(SAVE_SELECT, CEGUI::Window::EventMouseDoubleClick, &MenuModeLoad::launchSelectedGame);
}

void MenuModeLoad::activate()
{
    activateMenu();
    setStatus(std::string());
    // Listing on each entry picks up saves written since the last visit; it also drops the old
    // selection. The leave note comes last, because clearing the status line after it would wipe
    // its text.
    fillFileList(dynamic_cast<CEGUI::Listbox*>(getWidget(SAVE_SELECT)), folderOf(&ResourceManager::getSaveGamePath),
        ".level", mSavePaths);
    showLeaveNote();
}

bool MenuModeLoad::getSelectedPath(std::string& path) const
{
    return selectedPath(getWidget(SAVE_SELECT), mSavePaths, path);
}

bool MenuModeLoad::updateDescription(const CEGUI::EventArgs& args)
{
    std::string path;
    // A click that leaves nothing selected empties the description and makes no sound. The replay
    // screen differs here: it keeps the old text.
    if (!getSelectedPath(path))
    {
        setWidgetText(DESCRIPTION_TEXT, std::string());
        return true;
    }
    playClickSound(args);
    LevelInfo info;
    // The file is opened on each click and nothing is cached, so the text follows what is on disk
    // now.
    setWidgetText(DESCRIPTION_TEXT, MapHandler::getMapInfo(path, info) ? info.mLevelDescription : "invalid map");
    return true;
}

bool MenuModeLoad::deleteSelectedGame(const CEGUI::EventArgs&)
{
    std::string path;
    if (!getSelectedPath(path))
    {
        setStatus("Please select a saved game first.");
        return true;
    }
    // The path is this method's own copy, so it stays valid when mSavePaths is cleared and filled
    // again.
    deleteFileAndRelist(path, "Could not delete saved game !!!", "Error: Couldn't delete saved game!");
    return true;
}

bool MenuModeLoad::launchSelectedGame(const CEGUI::EventArgs&)
{
    std::string path;
    if (!getSelectedPath(path))
    {
        setStatus("Please select a saved game first.");
        return true;
    }
    const std::string nickname = getNicknameSetting();
    // An empty nickname setting leaves the name the client map already holds.
    if (!nickname.empty())
        if (GameMap* gameMap = getClientGameMap())
            gameMap->setLocalPlayerNick(nickname);
    setStatus("Loading...");
    // Unlike the new-level screen, no clean-up callback is passed: the save existed before this
    // start and has to survive a failed one.
    launchLocalGame(nickname, path, ServerMode::loadedGame, false,
        {"Could not start server for single player game !!!",
            "ERROR: Could not start server for single player game !!!",
            "Could not connect to server for single player game !!!"});
    return true;
}

// ---------------------------------------------------------------------------------------
// Replays

MenuModeReplay::MenuModeReplay(ModeManager* modeManager)
    : LaunchMenu(modeManager, ModeType::menuReplay, GuiSheet::menuReplay)
{
    disableMarkup(DESCRIPTION_TEXT);
    subscribeBack("LevelWindowFrame/BackButton", "LevelWindowFrame");
    subscribe("LevelWindowFrame/LaunchReplayButton", CEGUI::PushButton::EventClicked,
        &MenuModeReplay::launchSelectedReplay);
    subscribe("LevelWindowFrame/DeleteReplayButton", CEGUI::PushButton::EventClicked,
        &MenuModeReplay::deleteSelectedReplay);
    subscribe(REPLAY_SELECT, CEGUI::Window::EventMouseClick, &MenuModeReplay::updateDescription);
    subscribe(REPLAY_SELECT, CEGUI::Window::EventMouseDoubleClick, &MenuModeReplay::launchSelectedReplay);
}

void MenuModeReplay::activate()
{
    activateMenu();
    setStatus(std::string());
    fillFileList(dynamic_cast<CEGUI::Listbox*>(getWidget(REPLAY_SELECT)),
        folderOf(&ResourceManager::getReplayDataPath), ".bdr", mReplayPaths);
    // A replay that ended in its seat lobby says why here.
    showLeaveNote();
}

bool MenuModeReplay::readReplayHeader(const std::string& path, std::string& description, std::string& message)
{
    // Binary mode keeps the bytes as recorded; text mode would translate line ends on Windows and
    // shift the fields that follow.
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
    {
        message = "Invalid replay file";
        return false;
    }

    BDPacket packet;
    int32_t type = 1;
    // Skips records until the first loadLevel one. A negative result from the read, as when the
    // file ends without such a record, makes the replay invalid. After the break the packet stands
    // just behind the type, ready for the fields below.
    for (;;)
    {
        if (packet.readFromStream(file) < 0)
        {
            message = "Invalid replay file";
            return false;
        }
        if (!(packet >> type))
            BD_LOG_ERR("packet >> type");
        if (type == static_cast<int32_t>(ServerNotificationType::loadLevel))
            break;
    }

    std::string recordedVersion;
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    std::string levelFile;
    if (!(packet >> recordedVersion))
    {
        // A record cut before its version says nothing about the game that wrote it.
        BD_LOG_ERR("packet >> bdVersion");
        message = "Invalid replay file";
        return false;
    }
    // Fields come out in the order they were written, so the two sizes and the level file are read
    // only to reach the description behind them. A failure here is logged but does not reject the
    // replay; only an unreadable or different version does.
    if (!(packet >> sizeX))
        BD_LOG_ERR("packet >> tmpInt");
    if (!(packet >> sizeY))
        BD_LOG_ERR("packet >> tmpInt");
    if (!(packet >> levelFile))
        BD_LOG_ERR("packet >> tmpStr");
    // Cleared first so that a failed read cannot leave the caller's earlier text standing as this
    // replay's description.
    description.clear();
    if (!(packet >> description))
        BD_LOG_ERR("packet >> mapDescription");

    // The version is compared only after the description is read, because the refusal shows both:
    // a recording from version "X" gives "X (Wrong version)", a blank line and then the
    // description. The match is exact, character for character.
    if (recordedVersion != BDClient::helloVersionText())
    {
        message = recordedVersion + " (Wrong version)\n\n" + description;
        return false;
    }
    return true;
}

bool MenuModeReplay::getSelectedPath(std::string& path) const
{
    return selectedPath(getWidget(REPLAY_SELECT), mReplayPaths, path);
}

bool MenuModeReplay::updateDescription(const CEGUI::EventArgs& args)
{
    std::string path;
    if (!getSelectedPath(path))
        return true;
    playClickSound(args);
    std::string description;
    std::string message;
    setWidgetText(DESCRIPTION_TEXT, readReplayHeader(path, description, message) ? description : message);
    return true;
}

bool MenuModeReplay::launchSelectedReplay(const CEGUI::EventArgs&)
{
    std::string path;
    if (!getSelectedPath(path))
    {
        setStatus("Please select a replay first.");
        return true;
    }
    setStatus("Loading...");
    std::string description;
    std::string message;
    // The header is read again whatever the description box shows, so a file that is unreadable or
    // from another version is stopped before the client gets it. The detailed message is dropped
    // here in favour of a short status text.
    if (!readReplayHeader(path, description, message))
    {
        setStatus("Error: trying to launch invalid replay!");
        return true;
    }
    BDClient* client = BDClient::getSingletonPtr();
    // On success nothing more happens here and "Loading..." stays on the status line; only a
    // missing client or a refused replay replaces it.
    if (client == nullptr || !client->replay(path))
    {
        BD_LOG_ERR("Could not launch replay !!!");
        setStatus("Error: Couldn't launch replay!");
    }
    return true;
}

bool MenuModeReplay::deleteSelectedReplay(const CEGUI::EventArgs&)
{
    std::string path;
    if (!getSelectedPath(path))
    {
        setStatus("Please select a replay first.");
        return true;
    }
    // Goes through the same routine as a saved game, with only the log and status texts differing.
    deleteFileAndRelist(path, "Could not delete replay !!!", "Error: Couldn't delete replay!");
    return true;
}
