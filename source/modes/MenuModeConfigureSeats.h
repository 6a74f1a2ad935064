#ifndef BD_MENUMODECONFIGURESEATS_H
#define BD_MENUMODECONFIGURESEATS_H

#include "modes/LaunchMenu.h"
#include "render/Gui.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BDPacket;
class EventMessage;
class Seat;

namespace CEGUI
{
class Combobox;
}

//! The seat lobby: one row per seat of the level (its name in its colour, a faction, a
//! player and a team choice) and a chat box. Only the host may change the choices; every
//! change goes to the server, which sends the whole table back to every client, so that
//! the table shows what the server holds. The host's launch asks the server to start.
//! What the server sends is kept as it comes and drawn once at the end of the frame (the
//! players known, the newest table, the new chat lines): a crowd coming and going costs the
//! window little, and one that came and went within a frame never reaches the rows.
class MenuModeConfigureSeats : public LaunchMenu
{
public:
    //! Player choice values besides the human players' ids (3 and above).
    static constexpr int32_t PLAYER_INACTIVE = 0;
    static constexpr int32_t PLAYER_AI_EASY = 1;
    static constexpr int32_t PLAYER_AI_NORMAL = 2;

    explicit MenuModeConfigureSeats(ModeManager* modeManager);
    //! Removes the rows it made from the sheet.
    ~MenuModeConfigureSeats() override;

    //! Builds the table from the client map's seats and tells the server this client is ready.
    void activate() override;
    //! Leaves the server (and stops it when this program runs it), then the previous screen.
    bool goBack() override;
    //! Draws what came during the frame.
    void onFrameEnded(const Ogre::FrameEvent& evt) override;
    void addChatMessage(const ChatMessage& message) override;
    //! A line of the server (why a start was refused, a player who left) in the chat box.
    void addEventMessage(const EventMessage& message);
    //! The server is gone: the table and the launch are locked and a window says why, with
    //! its button to the main menu.
    void showServerLost(const std::string& text) override;
    //! Leaves the server (and stops a local one) for the main menu.
    bool leaveForMainMenu(const CEGUI::EventArgs& args);

    //! This client is the host: its choices become editable.
    void activatePlayerConfig();
    //! A player who came or went: the players' choices follow at the end of the frame.
    void addPlayer(const std::string& nickname, int32_t playerId);
    void removePlayer(int32_t playerId);
    //! Reads the server's table (seat id, then faction, player and team, each a flag and a
    //! value when set), for every seat of the lobby in order; the end of the frame shows the
    //! newest (a faction the newest leaves unset keeps the one before).
    void refreshSeatConfiguration(BDPacket& packet);
    //! Draws the players, the table and the chat lines received since the last time.
    void showReceived();

    bool comboChanged(const CEGUI::EventArgs& args);
    bool launchGame(const CEGUI::EventArgs& args);
    bool sendChat(const CEGUI::EventArgs& args);
    //! Queues the table as the combos show it.
    void sendSeatConfigurationRefresh();

    bool canConfigure() const { return mCanConfigure; }
    const std::vector<int32_t>& getSeatIds() const { return mSeatIds; }
    const std::vector<std::pair<std::string, int32_t>>& getPlayers() const { return mPlayers; }

    //! The combos of a seat row, null when the row does not exist.
    CEGUI::Combobox* getFactionCombo(int32_t seatId) const;
    CEGUI::Combobox* getPlayerCombo(int32_t seatId) const;
    CEGUI::Combobox* getTeamCombo(int32_t seatId) const;

    //! "[colour='aarrggbb']" of a colour with its alpha made opaque.
    static std::string seatColourMarkup(const Seat& seat);

private:
    //! One choice of a seat in the server's table: whether it was sent, and its value.
    struct Choice
    {
        bool mSet = false;
        int32_t mValue = -1;
    };
    struct SeatChoices
    {
        Choice mFaction;
        Choice mPlayer;
        Choice mTeam;
    };
    //! The player choices of every row hold the players of mPlayers, and no one else.
    void showPlayers();
    void showSeatTable(const std::vector<SeatChoices>& table);

    CEGUI::Combobox* getCombo(const std::string& prefix, int32_t seatId) const;
    //! Appends a marked-up line to the chat box, which follows its newest line.
    void appendChatLine(const std::string& formattedLine);
    //! Leaves the server and stops the local one when this program runs it.
    void leaveServer();
    //! The seat of the client map with that id.
    const Seat* getSeat(int32_t seatId) const;
    void addSeatRow(const Seat& seat, float rowOffset);

    bool mCanConfigure;
    std::vector<int32_t> mSeatIds;
    std::vector<std::pair<std::string, int32_t>> mPlayers;
    //! The ids of mPlayers.
    std::set<int32_t> mPlayerIds;

    // Received, not drawn yet.
    bool mPlayersChanged = false;
    //! The newest table, a record per row (empty: none).
    std::vector<SeatChoices> mSeatTable;
    //! The chat lines, formatted (the newest that the chat box keeps).
    PaneLines mChatLines;
};

#endif // BD_MENUMODECONFIGURESEATS_H
