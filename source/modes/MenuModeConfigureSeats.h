#ifndef BD_MENUMODECONFIGURESEATS_H
#define BD_MENUMODECONFIGURESEATS_H

#include "modes/LaunchMenu.h"

#include <cstdint>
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
    void addPlayer(const std::string& nickname, int32_t playerId);
    void removePlayer(int32_t playerId);
    //! Shows the server's table (seat id, then faction, player and team, each a flag and a
    //! value when set), for every seat of the lobby in order.
    void refreshSeatConfiguration(BDPacket& packet);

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
};

#endif // BD_MENUMODECONFIGURESEATS_H
