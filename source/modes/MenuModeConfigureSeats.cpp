#include "modes/MenuModeConfigureSeats.h"

#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ChatMessage.h"
#include "network/ClientNotification.h"
#include "network/EventMessage.h"
#include "render/Gui.h"
#include "sound/MusicPlayer.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/FrameWindow.h>
#include <CEGUI/widgets/ListboxTextItem.h>
#include <CEGUI/widgets/PushButton.h>

#include <algorithm>
#include <set>

namespace
{
const ModeRegistration<MenuModeConfigureSeats, ModeType::menuConfigureSeats> registration;

const std::string LIST_PLAYERS = "ListPlayers";
const std::string LAUNCH_BUTTON = "ListPlayers/LaunchGameButton";
const std::string CHAT_TEXT = "ListPlayers/GameChatText";
const std::string CHAT_EDIT = "ListPlayers/GameChatEditBox";
const std::string SERVER_LOST = "ServerLostWindow";
const std::string SERVER_LOST_TEXT = "ServerLostWindow/ServerLostText";
const std::string SERVER_LOST_BUTTON = "ServerLostWindow/MainMenuButton";
const std::string TEXT_SEAT = "TextSeat";
const std::string COMBO_FACTION = "ComboPlayerFactionSeat";
const std::string COMBO_PLAYER = "ComboPlayerSeat";
const std::string COMBO_TEAM = "ComboTeam";
const std::string SELECTION_BRUSH = "BarrowdeepSkin/SelectionBrush";

const std::string PLAYER_TYPE_INACTIVE = "Inactive";
const std::string PLAYER_TYPE_AI = "AI";
const std::string PLAYER_TYPE_CHOICE = "Choice";
const std::string FACTION_CHOICE = "Choice";

void addComboItem(CEGUI::Combobox& combo, const std::string& text, int32_t id)
{
    auto* item = new CEGUI::ListboxTextItem(Gui::toGuiString(text), static_cast<CEGUI::uint>(id));
    item->setSelectionBrushImage(SELECTION_BRUSH);
    // Nicknames come from other players: shown as they stand.
    item->setTextParsingEnabled(false);
    combo.addItem(item);
}

//! Makes the item the combo's selection and shows its text.
void selectComboItem(CEGUI::Combobox& combo, CEGUI::ListboxItem* item)
{
    combo.clearAllSelections();
    if (item == nullptr)
        return;
    combo.setText(item->getText());
    // Showing a text selects the first item that has it; two players may share a name.
    if (combo.getSelectedItem() != item)
    {
        combo.clearAllSelections();
        combo.setItemSelectState(item, true);
    }
}

//! The last item with that id, null when none.
CEGUI::ListboxItem* findItemById(const CEGUI::Combobox& combo, int32_t id)
{
    CEGUI::ListboxItem* found = nullptr;
    for (std::size_t i = 0; i < combo.getItemCount(); ++i)
    {
        CEGUI::ListboxItem* item = combo.getListboxItemFromIndex(i);
        if (static_cast<int32_t>(item->getID()) == id)
            found = item;
    }
    return found;
}

//! Reads one choice of the server's table: a flag, then the value when it is set (-1 before
//! the read when the choice is a faction, else 0).
template<typename Choice>
Choice readChoice(BDPacket& packet, const char* valueText, int32_t valueBeforeRead)
{
    Choice choice;
    if (!(packet >> choice.mSet))
        BD_LOG_ERR("packet >> isSelected");
    choice.mValue = valueBeforeRead;
    if (choice.mSet && !(packet >> choice.mValue))
        BD_LOG_ERR(std::string("packet >> ") + valueText);
    return choice;
}

//! Shows the choice in the combo: the item with its value, or none. A combo without items,
//! and the faction combo when the server has no faction, stay as they are; a combo that shows
//! the choice already is left alone.
template<typename Choice>
void showChoice(CEGUI::Combobox* combo, const Choice& choice, bool keepWhenUnset)
{
    if (combo == nullptr || (keepWhenUnset && !choice.mSet) || combo->getItemCount() == 0)
        return;
    CEGUI::ListboxItem* wanted = choice.mSet ? findItemById(*combo, choice.mValue) : nullptr;
    const CEGUI::String shownText = wanted != nullptr ? wanted->getText() : CEGUI::String();
    if (combo->getSelectedItem() == wanted && combo->getText() == shownText)
        return;
    combo->clearAllSelections();
    combo->setText("");
    selectComboItem(*combo, wanted);
}

void writeChoice(BDPacket& packet, const CEGUI::Combobox* combo)
{
    const CEGUI::ListboxItem* selected = combo != nullptr ? combo->getSelectedItem() : nullptr;
    packet << (selected != nullptr);
    if (selected != nullptr)
        packet << static_cast<int32_t>(selected->getID());
}

BDClient* client()
{
    return BDClient::getSingletonPtr();
}
}

MenuModeConfigureSeats::MenuModeConfigureSeats(ModeManager* modeManager)
    : LaunchMenu(modeManager, ModeType::menuConfigureSeats, GuiSheet::menuConfigureSeats)
    , mCanConfigure(false)
{
    subscribe(LAUNCH_BUTTON, CEGUI::PushButton::EventClicked, &MenuModeConfigureSeats::launchGame);
    subscribeBack("ListPlayers/BackButton", LIST_PLAYERS);
    subscribe(CHAT_EDIT, CEGUI::Editbox::EventTextAccepted, &MenuModeConfigureSeats::sendChat);
    subscribe(SERVER_LOST_BUTTON, CEGUI::PushButton::EventClicked, &MenuModeConfigureSeats::leaveForMainMenu);
}

MenuModeConfigureSeats::~MenuModeConfigureSeats()
{
    CEGUI::Window* listPlayers = getWidget(LIST_PLAYERS);
    if (listPlayers == nullptr)
        return;
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    for (int32_t id : mSeatIds)
    {
        for (const std::string& prefix : {TEXT_SEAT, COMBO_FACTION, COMBO_PLAYER, COMBO_TEAM})
        {
            const std::string name = prefix + Helper::toString(id);
            if (listPlayers->isChild(name))
                windows.destroyWindow(listPlayers->getChild(name));
        }
    }
}

std::string MenuModeConfigureSeats::seatColourMarkup(const Seat& seat)
{
    Ogre::ColourValue colour = seat.getColorValue();
    colour.a = 1.0f;
    return "[colour='" + Helper::colourToHexString(colour) + "']";
}

const Seat* MenuModeConfigureSeats::getSeat(int32_t seatId) const
{
    const GameMap* gameMap = getClientGameMap();
    return gameMap != nullptr ? gameMap->getSeatById(seatId) : nullptr;
}

CEGUI::Combobox* MenuModeConfigureSeats::getCombo(const std::string& prefix, int32_t seatId) const
{
    CEGUI::Window* listPlayers = getRootWindow() != nullptr && getRootWindow()->isChild(LIST_PLAYERS)
        ? getRootWindow()->getChild(LIST_PLAYERS)
        : nullptr;
    const std::string name = prefix + Helper::toString(seatId);
    if (listPlayers == nullptr || !listPlayers->isChild(name))
        return nullptr;
    return dynamic_cast<CEGUI::Combobox*>(listPlayers->getChild(name));
}

CEGUI::Combobox* MenuModeConfigureSeats::getFactionCombo(int32_t seatId) const
{
    return getCombo(COMBO_FACTION, seatId);
}

CEGUI::Combobox* MenuModeConfigureSeats::getPlayerCombo(int32_t seatId) const
{
    return getCombo(COMBO_PLAYER, seatId);
}

CEGUI::Combobox* MenuModeConfigureSeats::getTeamCombo(int32_t seatId) const
{
    return getCombo(COMBO_TEAM, seatId);
}

void MenuModeConfigureSeats::activate()
{
    showSheet();
    if (MusicPlayer* music = MusicPlayer::getSingletonPtr())
        if (const ConfigManager* config = ConfigManager::getSingletonPtr())
            music->play(config->getMainMenuMusic());
    GameMap* gameMap = getClientGameMap();
    if (gameMap != nullptr)
        gameMap->setGamePaused(true);

    setWidgetText("LoadingText", "Loading...");
    if (CEGUI::Window* status = getWidget("LoadingText"))
        status->hide();
    const std::string levelName = gameMap != nullptr ? gameMap->getLevelName() : std::string();
    if (CEGUI::Window* frame = getWidget(LIST_PLAYERS))
    {
        // The level's name is text, never markup: its frame's title bar draws it.
        Gui::showTextAsItStands(*frame);
        frame->setText(Gui::toGuiString("Configure map : " + levelName));
    }
    setWidgetText(CHAT_TEXT, std::string());
    setWidgetText(CHAT_EDIT, std::string());
    if (CEGUI::Window* lost = getWidget(SERVER_LOST))
        lost->hide();
    if (CEGUI::Window* frame = getWidget(LIST_PLAYERS))
        frame->setEnabled(true);

    float rowOffset = 0.0f;
    if (gameMap != nullptr)
    {
        for (const Seat* seat : gameMap->getSeats())
        {
            if (seat->getId() == 0)
                continue;
            addSeatRow(*seat, rowOffset);
            rowOffset += 30.0f;
        }
    }

    if (CEGUI::Window* launch = getWidget(LAUNCH_BUTTON))
        launch->setEnabled(false);
    if (BDClient* bdClient = client())
        bdClient->queueClientNotification(ClientNotificationType::readyForSeatConfiguration);
}

void MenuModeConfigureSeats::addSeatRow(const Seat& seat, float rowOffset)
{
    CEGUI::Window* listPlayers = getWidget(LIST_PLAYERS);
    if (listPlayers == nullptr)
        return;
    const int32_t id = seat.getId();
    const std::string idText = Helper::toString(id);
    mSeatIds.push_back(id);
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();

    // Each column takes the left edge and the width of its heading in the layout.
    auto column = [listPlayers](const char* heading, CEGUI::UDim& x, CEGUI::UDim& width) {
        if (!listPlayers->isChild(heading))
            return;
        const CEGUI::Window* window = listPlayers->getChild(heading);
        x = window->getXPosition();
        width = window->getWidth();
    };
    CEGUI::UDim seatX(0.03f, 0.0f);
    CEGUI::UDim seatWidth(0.12f, 0.0f);
    column("SeatHeading", seatX, seatWidth);

    CEGUI::Window* text = windows.createWindow("BD/StaticText", TEXT_SEAT + idText);
    listPlayers->addChild(text);
    text->setArea(seatX, CEGUI::UDim(0.0f, 65.0f + rowOffset), seatWidth, CEGUI::UDim(0.0f, 30.0f));
    text->setText(Gui::toGuiString(seatColourMarkup(seat) + "Seat " + idText));
    text->setProperty("FrameEnabled", "False");
    text->setProperty("BackgroundEnabled", "False");

    auto makeCombo = [&](const std::string& prefix, const CEGUI::UDim& x, const CEGUI::UDim& width) {
        auto* combo = static_cast<CEGUI::Combobox*>(windows.createWindow("BD/Combobox", prefix + idText));
        listPlayers->addChild(combo);
        combo->setArea(x, CEGUI::UDim(0.0f, 70.0f + rowOffset), width, CEGUI::UDim(0.0f, 200.0f));
        combo->setReadOnly(true);
        combo->setSortingEnabled(true);
        combo->setEnabled(false);
        // A player's nickname is text: the combo takes it from the item it shows.
        Gui::showTextAsItStands(*combo);
        addEventConnection(combo->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
            CEGUI::Event::Subscriber(&MenuModeConfigureSeats::comboChanged, this)));
        return combo;
    };

    // Faction: every faction when the level leaves the choice, else the level's own.
    CEGUI::UDim factionX(0.16f, 0.0f);
    CEGUI::UDim factionWidth(0.28f, 0.0f);
    column("FactionHeading", factionX, factionWidth);
    CEGUI::Combobox* faction = makeCombo(COMBO_FACTION, factionX, factionWidth);
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    const std::vector<std::string> factions = config != nullptr ? config->getFactions() : std::vector<std::string>();
    if (seat.getFaction() == FACTION_CHOICE)
    {
        for (std::size_t i = 0; i < factions.size(); ++i)
            addComboItem(*faction, factions[i], static_cast<int32_t>(i));
    }
    else if (!factions.empty())
    {
        auto it = std::find(factions.begin(), factions.end(), seat.getFaction());
        const std::size_t index = it == factions.end() ? 0 : static_cast<std::size_t>(it - factions.begin());
        addComboItem(*faction, factions[index], static_cast<int32_t>(index));
        selectComboItem(*faction, faction->getListboxItemFromIndex(0));
    }

    // Player: computer keepers where the level allows them; human players come with addPlayer.
    CEGUI::UDim playerX(0.46f, 0.0f);
    CEGUI::UDim playerWidth(0.34f, 0.0f);
    column("PlayerHeading", playerX, playerWidth);
    CEGUI::Combobox* player = makeCombo(COMBO_PLAYER, playerX, playerWidth);
    const std::string& playerType = seat.getPlayerType();
    if (playerType == PLAYER_TYPE_INACTIVE)
    {
        addComboItem(*player, "Inactive", PLAYER_INACTIVE);
        selectComboItem(*player, player->getListboxItemFromIndex(0));
    }
    else if (playerType == PLAYER_TYPE_AI || playerType == PLAYER_TYPE_CHOICE)
    {
        addComboItem(*player, "AI Easy", PLAYER_AI_EASY);
        addComboItem(*player, "AI Normal", PLAYER_AI_NORMAL);
    }
    for (const auto& known : mPlayers)
        if (playerType != PLAYER_TYPE_INACTIVE && playerType != PLAYER_TYPE_AI)
            addComboItem(*player, known.first, known.second);

    // Team: the level's teams for this seat.
    CEGUI::UDim teamX(0.82f, 0.0f);
    CEGUI::UDim teamWidth(0.15f, 0.0f);
    column("TeamHeading", teamX, teamWidth);
    CEGUI::Combobox* team = makeCombo(COMBO_TEAM, teamX, teamWidth);
    const std::vector<int32_t>& teams = seat.getAvailableTeamIds();
    if (teams.empty())
        BD_LOG_ERR("Empty availableTeamIds for seat id=" + idText);
    for (int32_t teamId : teams)
        addComboItem(*team, Helper::toString(teamId), teamId);
    if (teams.size() == 1)
        selectComboItem(*team, team->getListboxItemFromIndex(0));
}

void MenuModeConfigureSeats::activatePlayerConfig()
{
    mCanConfigure = true;
    const GameMap* gameMap = getClientGameMap();
    if (CEGUI::Window* frame = getWidget(LIST_PLAYERS))
        frame->setText(
            Gui::toGuiString("Please configure map : " + (gameMap != nullptr ? gameMap->getLevelName() : "")));
    for (int32_t id : mSeatIds)
    {
        const Seat* seat = getSeat(id);
        if (CEGUI::Combobox* faction = getFactionCombo(id))
            faction->setEnabled(faction->getItemCount() > 1);
        if (CEGUI::Combobox* player = getPlayerCombo(id))
            player->setEnabled(seat == nullptr || seat->getPlayerType() != PLAYER_TYPE_INACTIVE);
        if (CEGUI::Combobox* team = getTeamCombo(id))
            team->setEnabled(team->getItemCount() > 1);
    }
    if (CEGUI::Window* launch = getWidget(LAUNCH_BUTTON))
        launch->setEnabled(true);
}

void MenuModeConfigureSeats::addPlayer(const std::string& nickname, int32_t playerId)
{
    // The lobby's news may name a player this screen was shown when it joined.
    if (!mPlayerIds.insert(playerId).second)
        return;
    mPlayers.emplace_back(nickname, playerId);
    mPlayersChanged = true;
}

void MenuModeConfigureSeats::removePlayer(int32_t playerId)
{
    if (mPlayerIds.erase(playerId) == 0)
        return;
    auto it = std::find_if(mPlayers.begin(), mPlayers.end(),
        [playerId](const std::pair<std::string, int32_t>& player) { return player.second == playerId; });
    if (it != mPlayers.end())
        mPlayers.erase(it);
    mPlayersChanged = true;
}

void MenuModeConfigureSeats::showPlayers()
{
    for (int32_t id : mSeatIds)
    {
        CEGUI::Combobox* combo = getPlayerCombo(id);
        if (combo == nullptr)
            continue;
        // A player who left goes from every row; the row that showed it shows nobody. One look
        // at each item: what a row shows is known without a search for each player.
        std::set<int32_t> shown;
        for (std::size_t i = combo->getItemCount(); i-- > 0;)
        {
            CEGUI::ListboxItem* item = combo->getListboxItemFromIndex(i);
            const int32_t itemId = static_cast<int32_t>(item->getID());
            if (itemId <= PLAYER_AI_NORMAL || mPlayerIds.count(itemId) != 0)
            {
                shown.insert(itemId);
                continue;
            }
            if (item->isSelected())
                combo->setText("");
            combo->removeItem(item);
        }
        // A player can be chosen for every "Human" and "Choice" seat.
        const Seat* seat = getSeat(id);
        if (seat == nullptr || seat->getPlayerType() == PLAYER_TYPE_INACTIVE || seat->getPlayerType() == PLAYER_TYPE_AI)
            continue;
        for (const auto& player : mPlayers)
        {
            if (shown.insert(player.second).second)
                addComboItem(*combo, player.first, player.second);
        }
    }
}

void MenuModeConfigureSeats::refreshSeatConfiguration(BDPacket& packet)
{
    std::vector<SeatChoices> table;
    table.reserve(mSeatIds.size());
    for (int32_t id : mSeatIds)
    {
        int32_t seatIdPacket = -1;
        if (!(packet >> seatIdPacket))
            BD_LOG_ERR("packet >> seatIdPacket");
        if (seatIdPacket != id)
            BD_LOG_ERR("seatId=" + Helper::toString(id) + ", seatIdPacket=" + Helper::toString(seatIdPacket));
        SeatChoices seat;
        seat.mFaction = readChoice<Choice>(packet, "factionIndex", -1);
        seat.mPlayer = readChoice<Choice>(packet, "playerId", 0);
        seat.mTeam = readChoice<Choice>(packet, "teamId", 0);
        table.push_back(seat);
    }
    // A table not drawn yet gives way to this one, but for a faction this one leaves unset
    // (the row keeps the faction it shows).
    for (std::size_t i = 0; i < mSeatTable.size() && i < table.size(); ++i)
    {
        if (!table[i].mFaction.mSet)
            table[i].mFaction = mSeatTable[i].mFaction;
    }
    mSeatTable = std::move(table);
}

void MenuModeConfigureSeats::showSeatTable(const std::vector<SeatChoices>& table)
{
    for (std::size_t i = 0; i < mSeatIds.size() && i < table.size(); ++i)
    {
        const int32_t id = mSeatIds[i];
        showChoice(getFactionCombo(id), table[i].mFaction, true);
        showChoice(getPlayerCombo(id), table[i].mPlayer, false);
        showChoice(getTeamCombo(id), table[i].mTeam, false);
    }
}

void MenuModeConfigureSeats::showReceived()
{
    // The players first: the table names them.
    if (mPlayersChanged)
    {
        mPlayersChanged = false;
        showPlayers();
    }
    if (!mSeatTable.empty())
    {
        showSeatTable(mSeatTable);
        mSeatTable.clear();
    }
    if (!mChatLines.empty())
        appendChatLine(mChatLines.take());
}

void MenuModeConfigureSeats::onFrameEnded(const Ogre::FrameEvent&)
{
    showReceived();
}

bool MenuModeConfigureSeats::comboChanged(const CEGUI::EventArgs& args)
{
    const auto* windowArgs = dynamic_cast<const CEGUI::WindowEventArgs*>(&args);
    auto* changed = windowArgs != nullptr ? dynamic_cast<CEGUI::Combobox*>(windowArgs->window) : nullptr;
    const CEGUI::ListboxItem* selected = changed != nullptr ? changed->getSelectedItem() : nullptr;
    const bool isPlayerCombo
        = changed != nullptr && std::string(changed->getName().c_str()).compare(0, COMBO_PLAYER.size(), COMBO_PLAYER) == 0;
    if (selected != nullptr && isPlayerCombo && static_cast<int32_t>(selected->getID()) > PLAYER_AI_NORMAL)
    {
        // A human plays one seat: the seat that showed this player loses it.
        for (int32_t id : mSeatIds)
        {
            const Seat* seat = getSeat(id);
            if (seat != nullptr && seat->getPlayerType() == PLAYER_TYPE_INACTIVE)
                continue;
            CEGUI::Combobox* other = getPlayerCombo(id);
            if (other == nullptr || other == changed || other->getSelectedItem() == nullptr)
                continue;
            if (other->getSelectedItem()->getID() == selected->getID())
            {
                other->setText("");
                other->clearAllSelections();
            }
        }
    }
    sendSeatConfigurationRefresh();
    return true;
}

void MenuModeConfigureSeats::sendSeatConfigurationRefresh()
{
    auto* notification = new ClientNotification(ClientNotificationType::seatConfigurationRefresh);
    for (int32_t id : mSeatIds)
    {
        notification->mPacket << id;
        writeChoice(notification->mPacket, getFactionCombo(id));
        writeChoice(notification->mPacket, getPlayerCombo(id));
        writeChoice(notification->mPacket, getTeamCombo(id));
    }
    if (BDClient* bdClient = client())
        bdClient->queueClientNotification(notification);
    else
        delete notification;
}

bool MenuModeConfigureSeats::launchGame(const CEGUI::EventArgs&)
{
    if (mCanConfigure)
        if (BDClient* bdClient = client())
            bdClient->queueClientNotification(ClientNotificationType::seatConfigurationSet);
    return true;
}

bool MenuModeConfigureSeats::sendChat(const CEGUI::EventArgs&)
{
    auto* notification = new ClientNotification(ClientNotificationType::chat);
    notification->mPacket << getWidgetText(CHAT_EDIT);
    if (BDClient* bdClient = client())
        bdClient->queueClientNotification(notification);
    else
        delete notification;
    setWidgetText(CHAT_EDIT, std::string());
    return true;
}

void MenuModeConfigureSeats::appendChatLine(const std::string& formattedLine)
{
    CEGUI::Window* chat = getWidget(CHAT_TEXT);
    if (chat == nullptr)
        return;
    Gui::appendToTextPane(*chat, Gui::toGuiString(formattedLine));
}

void MenuModeConfigureSeats::addChatMessage(const ChatMessage& message)
{
    mChatLines.add(message.getFormattedText());
}

void MenuModeConfigureSeats::addEventMessage(const EventMessage& message)
{
    mChatLines.add(message.getFormattedText());
}

void MenuModeConfigureSeats::showServerLost(const std::string& text)
{
    mCanConfigure = false;
    // The whole table goes grey: nothing in it can reach a server any more.
    if (CEGUI::Window* frame = getWidget(LIST_PLAYERS))
        frame->setEnabled(false);
    setWidgetText(SERVER_LOST_TEXT, text);
    if (CEGUI::Window* lost = getWidget(SERVER_LOST))
    {
        lost->show();
        lost->activate();
    }
}

void MenuModeConfigureSeats::leaveServer()
{
    if (BDClient* bdClient = client())
        bdClient->disconnect(false);
    if (BDServer* server = BDServer::getSingletonPtr())
        if (server->isConnected())
            server->stopServer();
}

bool MenuModeConfigureSeats::leaveForMainMenu(const CEGUI::EventArgs&)
{
    leaveServer();
    mModeManager->requestMode(ModeType::menuMain, true);
    return true;
}

bool MenuModeConfigureSeats::goBack()
{
    leaveServer();
    mModeManager->requestPreviousMode();
    return true;
}
