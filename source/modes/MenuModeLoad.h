#ifndef BD_MENUMODELOAD_H
#define BD_MENUMODELOAD_H

#include "modes/LaunchMenu.h"

//! The user's saved games: listed by file name, described when clicked, deleted without a
//! question, and loaded on the local server; the server's answer leads to the seat lobby.
class MenuModeLoad : public LaunchMenu
{
public:
    explicit MenuModeLoad(ModeManager* modeManager);

    //! Lists the saved-games folder again.
    void activate() override;

    bool updateDescription(const CEGUI::EventArgs& args);
    bool deleteSelectedGame(const CEGUI::EventArgs& args);
    bool launchSelectedGame(const CEGUI::EventArgs& args);

    const std::vector<std::string>& getSavePaths() const { return mSavePaths; }

private:
    //! The selected entry's path; false when nothing is selected.
    bool getSelectedPath(std::string& path) const;

    std::vector<std::string> mSavePaths;
};

//! The recorded games of the replay folder: each described by the head of its file (or why
//! it cannot be played), deleted, or played back by the client as if it came from a server.
class MenuModeReplay : public LaunchMenu
{
public:
    explicit MenuModeReplay(ModeManager* modeManager);

    void activate() override;

    //! Reads the first level record of a replay: true and its description when it was
    //! recorded by this version; otherwise false and what to tell the player.
    static bool readReplayHeader(const std::string& path, std::string& description, std::string& message);

    bool updateDescription(const CEGUI::EventArgs& args);
    bool launchSelectedReplay(const CEGUI::EventArgs& args);
    bool deleteSelectedReplay(const CEGUI::EventArgs& args);

    const std::vector<std::string>& getReplayPaths() const { return mReplayPaths; }

private:
    bool getSelectedPath(std::string& path) const;

    std::vector<std::string> mReplayPaths;
};

#endif // BD_MENUMODELOAD_H
