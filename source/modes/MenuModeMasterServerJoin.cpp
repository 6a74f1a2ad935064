/*
 * Shows the games announced at the master server and joins the chosen one. The list is fetched on
 * a separate thread; onFrameStarted() polls the future and applies the reply, so the worker never
 * touches widgets or members. At most one request is under way, and the next starts about ten
 * seconds after the last reply was applied. The cells carry their game's index in mGames as item
 * ID, so the rows and mGames have to be replaced together.
 */
#include "modes/MenuModeMasterServerJoin.h"

#include "BDApplication.h"
#include "gamemap/GameMap.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "render/Gui.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <CEGUI/widgets/ListboxTextItem.h>
#include <CEGUI/widgets/MultiColumnList.h>
#include <CEGUI/widgets/PushButton.h>

#include <OgreFrameListener.h>

#include <chrono>

namespace
{
const ModeRegistration<MenuModeMasterServerJoin, ModeType::menuMasterServerJoin> registration;

const std::string LEVEL_SELECT = "LevelWindowFrame/LevelSelect";
const std::string DESCRIPTION_TEXT = "LevelWindowFrame/MapDescriptionText";
const std::string NICK_EDIT = "LevelWindowFrame/NickEdit";
const std::string SELECTION_BRUSH = "BarrowdeepSkin/SelectionBrush";
constexpr float REFRESH_SECONDS = 10.0f;

// Builds the log text for a row without a game: index 5 in a list of 3 gives "index too high=5,
// size=3".
std::string indexTooHigh(int32_t index, std::size_t size)
{
    return "index too high=" + Helper::toString(index) + ", size=" + Helper::toString(static_cast<uint64_t>(size));
}

// Both cells of a row get the same game index, so the selection leads to the right game whichever
// column CEGUI reports first.
CEGUI::ListboxTextItem* newCell(const std::string& text, std::size_t gameIndex)
{
    auto* item = new CEGUI::ListboxTextItem(Gui::toGuiString(text), static_cast<CEGUI::uint>(gameIndex));
    item->setSelectionBrushImage(SELECTION_BRUSH);
    // What another host announced is shown as it stands, never read as markup.
    item->setTextParsingEnabled(false);
    return item;
}
}

MenuModeMasterServerJoin::MenuModeMasterServerJoin(ModeManager* modeManager)
    : LaunchMenu(modeManager, ModeType::menuMasterServerJoin, GuiSheet::menuMasterServerJoin)
    , mRefreshTimer(0.0f)
{
    disableMarkup(DESCRIPTION_TEXT);
    if (auto* list = dynamic_cast<CEGUI::MultiColumnList*>(getWidget(LEVEL_SELECT)))
    {
        // Removes column 0 until none is left, since the remaining columns move down after each
        // removal. The two new ones take 45 percent of the width each, leaving a tenth free.
        while (list->getColumnCount() > 0)
            list->removeColumn(0);
        list->addColumn("Creator", 0, CEGUI::UDim(0.45f, 0.0f));
        list->addColumn("Level", 1, CEGUI::UDim(0.45f, 0.0f));
        list->setSelectionMode(CEGUI::MultiColumnList::RowSingle);
    }
    subscribe("LevelWindowFrame/ClientButton", CEGUI::PushButton::EventClicked,
        &MenuModeMasterServerJoin::joinSelectedGame);
    subscribeBack("LevelWindowFrame/BackButton", "LevelWindowFrame");
    subscribe(LEVEL_SELECT, CEGUI::Window::EventMouseClick, &MenuModeMasterServerJoin::updateDescription);
}

MenuModeMasterServerJoin::~MenuModeMasterServerJoin()
{
    // Waits for a request still under way so that its thread does not outlive this screen.
    // Destruction can therefore take as long as the request does.
    if (mPendingList.valid())
        mPendingList.wait();
}

void MenuModeMasterServerJoin::activate()
{
    activateMenu();
    setStatus(std::string());
    const std::string nickname = getNicknameSetting();
    // An empty nickname setting leaves the edit box as it is.
    if (!nickname.empty())
        setWidgetText(NICK_EDIT, nickname);
    refreshGameList();
    // Remembers whether a leave note was shown. While this is set, setListStatus() writes nothing,
    // so the periodic replies do not overwrite the note.
    mLeaveReasonShown = showLeaveNote(NICK_EDIT);
}

void MenuModeMasterServerJoin::onFrameStarted(const Ogre::FrameEvent& evt)
{
    mRefreshTimer += evt.timeSinceLastFrame;
    if (mPendingList.valid())
    {
        // A wait of zero seconds only asks whether the reply is there and never holds up the
        // frame. get() also leaves the future invalid, which is what allows the next request. A
        // reply applied two seconds after its request puts the next one at about twelve seconds.
        if (mPendingList.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            applyGameList(mPendingList.get());
        return;
    }
    if (mRefreshTimer >= REFRESH_SECONDS)
        refreshGameList();
}

void MenuModeMasterServerJoin::refreshGameList()
{
    mRefreshTimer = 0.0f;
    // Assigning a new std::async future over a running one would block until the old request
    // finished, so a pending request is left alone.
    if (mPendingList.valid())
        return;
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    const std::string url = config != nullptr ? config->getMasterServerUrl() : std::string();
    if (url.empty())
    {
        // The empty reply clears the rows and writes a status of its own, so the more exact text
        // has to be set afterwards.
        applyGameList(GameListReply());
        setListStatus("No master server is set (MasterServerUrl).");
        return;
    }
    // The request thread touches no service of the program: it gets everything it needs.
    const std::string version = BDApplication::version;
    // Address and version are captured by value and the reply is returned through the future, so
    // no data is shared with the main thread and no lock is needed.
    mPendingList = std::async(std::launch::async, [url, version] {
        GameListReply reply;
        MasterServer::Limits limits;
        limits.mConnectTimeoutMs = 3000;
        limits.mReplyTimeoutMs = 5000;
        reply.mAnswered = MasterServer::listGames(url, version, reply.mGames, limits);
        return reply;
    });
}

void MenuModeMasterServerJoin::applyGameList(const GameListReply& reply)
{
    mRefreshTimer = 0.0f;
    auto* list = dynamic_cast<CEGUI::MultiColumnList*>(getWidget(LEVEL_SELECT));
    std::string selectedUuid;
    // The selection is remembered by the game's mUuid, because its index may change between
    // replies: a game at index 2 can come back at index 0 and is still selected again. This has to
    // happen before mGames is replaced.
    const int32_t selected = getSelectedGameIndex();
    if (selected >= 0)
    {
        if (static_cast<std::size_t>(selected) >= mGames.size())
        {
            BD_LOG_ERR(indexTooHigh(selected, mGames.size()));
            return;
        }
        selectedUuid = mGames[static_cast<std::size_t>(selected)].mUuid;
    }

    if (list != nullptr)
        list->resetList();
    mGames = reply.mGames;
    if (!reply.mAnswered)
        setListStatus("Could not get the game list from the master server.");
    else if (mGames.empty())
        setListStatus("No game is open at the master server.");
    else
        setListStatus(std::string());

    // Without the list widget, mGames and the status line are still brought up to date.
    if (list == nullptr)
        return;
    for (std::size_t i = 0; i < mGames.size(); ++i)
    {
        const CEGUI::uint row = list->addRow();
        CEGUI::ListboxTextItem* creator = newCell(mGames[i].mCreator, i);
        CEGUI::ListboxTextItem* level = newCell(mGames[i].mLabel, i);
        list->setItem(creator, 0, row);
        list->setItem(level, 1, row);
        // An empty mUuid never matches, so games without one are not mistaken for each other.
        // Selecting the creator cell is enough, as the list selects whole rows.
        if (!selectedUuid.empty() && selectedUuid == mGames[i].mUuid)
            list->setItemSelectState(creator, true);
    }
    // Reached with no selection when the chosen game has gone from the list, so its description
    // goes too.
    if (getSelectedGameIndex() < 0)
        setWidgetText(DESCRIPTION_TEXT, std::string());
}

void MenuModeMasterServerJoin::setListStatus(const std::string& text)
{
    // Why the player is back here stays on the status line until it joins again.
    if (!mLeaveReasonShown)
        setStatus(text);
}

int32_t MenuModeMasterServerJoin::getSelectedGameIndex() const
{
    auto* list = dynamic_cast<CEGUI::MultiColumnList*>(getWidget(LEVEL_SELECT));
    // A result of -1 covers both a missing widget and an empty selection; callers test for a
    // negative index before using it.
    if (list == nullptr || list->getFirstSelectedItem() == nullptr)
        return -1;
    return static_cast<int32_t>(list->getFirstSelectedItem()->getID());
}

bool MenuModeMasterServerJoin::updateDescription(const CEGUI::EventArgs& args)
{
    const int32_t index = getSelectedGameIndex();
    if (index < 0)
    {
        setWidgetText(DESCRIPTION_TEXT, std::string());
        return true;
    }
    playClickSound(args);
    if (static_cast<std::size_t>(index) >= mGames.size())
    {
        BD_LOG_ERR(indexTooHigh(index, mGames.size()));
        return true;
    }
    // The description came with the list reply, so a click sends no request.
    setWidgetText(DESCRIPTION_TEXT, mGames[static_cast<std::size_t>(index)].mDescr);
    return true;
}

bool MenuModeMasterServerJoin::joinSelectedGame(const CEGUI::EventArgs&)
{
    // Cleared before any check, so even an attempt that fails gives the status line back to the
    // list messages.
    mLeaveReasonShown = false;
    const int32_t index = getSelectedGameIndex();
    if (index < 0)
    {
        setStatus("Please select a level first.");
        return true;
    }
    std::string nickname;
    // A nickname that is not accepted ends the attempt before any connection is tried.
    if (!acceptNickname(NICK_EDIT, nickname))
        return true;
    if (static_cast<std::size_t>(index) >= mGames.size())
    {
        BD_LOG_ERR(indexTooHigh(index, mGames.size()));
        return true;
    }

    const MasterServerGame& game = mGames[static_cast<std::size_t>(index)];
    // Ports 1 to 65535 pass, 0 and 65536 do not. For a port out of range joinServer() is never
    // called, and the player sees the same message as for a failed connection.
    const bool validPort = game.mPort > 0 && game.mPort <= 65535;
    if (validPort && joinServer(game.mIp, game.mPort))
        setStatus("Loading...");
    else
        setStatus("Could not connect to: " + game.mIp + ", port=" + Helper::toString(game.mPort));
    return true;
}
