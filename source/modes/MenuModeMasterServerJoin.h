#ifndef BD_MENUMODEMASTERSERVERJOIN_H
#define BD_MENUMODEMASTERSERVERJOIN_H

#include "modes/LaunchMenu.h"
#include "utils/MasterServer.h"

#include <future>
#include <memory>

//! The games announced at the master server, refreshed every few seconds while the screen
//! is shown (the selection follows its game across refreshes), and joined by address and port.
class MenuModeMasterServerJoin : public LaunchMenu
{
public:
    explicit MenuModeMasterServerJoin(ModeManager* modeManager);
    //! Waits for a request still under way (its time is bounded).
    ~MenuModeMasterServerJoin() override;

    void activate() override;
    //! Counts the refresh time (the screen gets this twice a frame) and refreshes at 10 s.
    void onFrameStarted(const Ogre::FrameEvent& evt) override;

    //! Asks the master server again, on a thread of its own so that the screen goes on
    //! drawing; the answer replaces the list at a later frame, and the game selected then
    //! stays selected. Nothing when a request is under way.
    void refreshGameList();
    //! True while a request is under way.
    bool isRefreshing() const { return mPendingList.valid(); }
    bool updateDescription(const CEGUI::EventArgs& args);
    bool joinSelectedGame(const CEGUI::EventArgs& args);

    const std::vector<MasterServerGame>& getGames() const { return mGames; }

private:
    struct GameListReply
    {
        bool mAnswered = false;
        std::vector<MasterServerGame> mGames;
    };

    //! Shows the answer: the rows, the selection kept by uuid, or why there is no list.
    void applyGameList(const GameListReply& reply);
    //! What the list has to say on the status line, unless that says why the last server was
    //! left (until the player joins again).
    void setListStatus(const std::string& text);
    //! The item ID of the selected row; -1 without one.
    int32_t getSelectedGameIndex() const;

    std::vector<MasterServerGame> mGames;
    float mRefreshTimer;
    std::future<GameListReply> mPendingList;
    //! The status line says why the player left the last server (the list's own lines wait).
    bool mLeaveReasonShown = false;
};

#endif // BD_MENUMODEMASTERSERVERJOIN_H
