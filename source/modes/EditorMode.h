#ifndef BD_EDITORMODE_H
#define BD_EDITORMODE_H

#include "modes/GameEditorModeBase.h"
#include "modes/SettingsWindow.h"

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <utility>

class GameEntity;
class Tile;
enum class TileVisual : int32_t;

//! The map editor. It edits the level of the program's own server, started in editor mode:
//! every change (tiles painted with the brush, rooms, traps, creatures and lights placed for
//! any seat, regions copied and pasted, the level saved) leaves as a request and comes back
//! through the server's ordinary tile and entity messages. From its File menu it makes new
//! levels, opens others and saves under a new name, restarting the local server on the
//! level it opens; the screen itself stays.
class EditorMode : public GameEditorModeBase
{
public:
    explicit EditorMode(ModeManager* modeManager);
    //! Writes the recently used levels, then ends the editing session (the base).
    ~EditorMode() override;

    bool mouseMoved(const OIS::MouseEvent& arg) override;
    bool mousePressed(const OIS::MouseEvent& arg, OIS::MouseButtonID id) override;
    bool mouseReleased(const OIS::MouseEvent& arg, OIS::MouseButtonID id) override;
    bool keyPressed(const OIS::KeyEvent& arg) override;
    bool keyReleased(const OIS::KeyEvent& arg) override;
    //! Worker, fighter (the chosen class) or map light for the editor seat, into the hand.
    void handleHudButton(int hudButton) override;
    void activate() override;
    //! Draws the selection box while it is shown.
    void onFrameStarted(const Ogre::FrameEvent& evt) override;
    void onFrameEnded(const Ogre::FrameEvent& evt) override;
    //! The event line, and for a save the editor asked for, its outcome: only a save that
    //! succeeded clears the level-modified flag; the file lists show the new file.
    void addEventMessage(EventMessage* message) override;

    // ---- the map under the mouse
    //! The selected action on the tile under the mouse or the dragged rectangle.
    void applyActionToSelection();
    //! The tile brush: the selection while dragging, editorAskChangeTiles on release.
    void applyTileBrush();
    //! The box from the start corner to the current corner, over whole tiles.
    void updateSelectionBox(const Ogre::Vector2& current);
    //! A brush button: the action becomes the brush with that visual.
    void selectBrush(TileVisual visual);

    // ---- status line, seats, creatures
    void refreshStatusText();
    void refreshSeatIcon();
    void fillSeatsMenu();
    void clearSeatsMenu();
    void setEditorSeatId(int32_t seatId);
    //! The creature class of the creatures menu: chosen, and one created for the seat.
    void chooseCreature(int32_t index);

    // ---- level files
    //! The quick save into the level's own file (asked of the server).
    void saveLevel();
    void quitEditor();
    void toggleOptionsWindow();
    void showNewLevelWindow();
    void showLoadDialog();
    void showSaveDialog();
    //! Closes the dialog or window whose routing is current (back to the map).
    void hideDialog(const std::string& path);
    //! The new-level window's launch: checks the form, leaves the open level, writes the
    //! new one into the user's level folder and opens it.
    void createNewLevel();
    //! Opens a level: the local server is started again on it and the client joins. False
    //! (logged, and shown in the load dialog with the server's reason) when the server or
    //! the connection failed.
    bool restartLocalServer(const std::string& path);
    //! The server is gone. When it had not answered the level opened here (the start
    //! failed), the level is left (client and server end), a new level made for that start
    //! is removed, and the new-level window says that the editor could not start and why.
    void showServerLost(const std::string& text);
    //! A level that could not be opened: the load dialog comes up with the reason in place
    //! of the level's description, so that another can be chosen.
    void showLoadFailure(const std::string& text);
    //! Opens the level at once, or asks first while the open level has unsaved changes.
    void requestLevelLoad(const std::string& path);
    void confirmLoad();
    void refreshLoadList();
    void refreshSaveList();
    void onLoadListClicked();
    void loadSelectedLevel();
    void onSaveListClicked();
    //! The save dialog's folder and name: refused with the reason on the dialog's status
    //! line unless the folder is one of the user's level folders and the name a plain one;
    //! an existing file asks before it is replaced.
    void saveLevelAs();
    //! Sends the save-as that the overwrite question held back.
    void confirmOverwrite();
    void fillRecentlyUsedMenu();
    void clearRecentlyUsedMenu();
    void addRecentlyUsedLevel(const std::string& path);

    // ---- copying regions
    void copySelection();
    void pasteDraggableTileContainer();
    void deleteDraggableTileContainer();

    // ---- state for the tests
    bool isLevelModified() const { return mLevelModified; }
    //! Saves asked of the server whose answer has not come yet.
    int32_t getSavesPending() const { return mSavesPending; }
    TileVisual getBrushVisual() const { return mBrushVisual; }
    double getBrushFullness() const { return mBrushFullness; }
    int32_t getCurrentCreatureIndex() const { return mCurrentCreatureIndex; }
    int32_t getEditorSeatId() const;
    const Ogre::AxisAlignedBox& getSelectionBox() const { return mSelectionBox; }
    bool isSelectionBoxShown() const { return mSelectionBoxShown; }
    const std::string& getPendingLevelPath() const { return mPendingLevelPath; }

    //! Window paths of the editor's sheet.
    static const std::string ConfirmExitWindow;
    static const std::string ConfirmLoadWindow;
    static const std::string ConfirmOverwriteWindow;
    static const std::string OptionsWindow;
    static const std::string NewLevelWindow;
    static const std::string LoadDialog;
    static const std::string SaveDialog;

private:
    void moveCamera(int32_t direction) const;
    //! No room, trap, spell or brush tool any more (a creature or a light is on its way to
    //! the hand).
    void dropTools();
    //! The ground point, the mouse light, the hovered creature's overlay, the tile under
    //! the mouse with the status line, and the following selection box; nothing over no tile.
    void updateTileUnderMouse(const OIS::MouseEvent& arg);
    //! Queues the request when the client is connected; deletes it otherwise.
    void queueRequest(class ClientNotification* notification, bool onlyWhenConnected) const;
    //! The open level ends: renderer resources, events, client and local server.
    void leaveLevel();
    //! After a restart: the first messages of the server, the seats menu.
    void afterRestart();
    //! Lists the folder of a dialog ("MenuEditorLoad" or "MenuEditorSave").
    void refreshList(const std::string& dialog);
    //! One click on a dialog's list: the parent, a folder entered, or a level picked.
    void onListClicked(const std::string& dialog, bool forSave);
    std::string dialogFolder(const std::string& dialog) const;
    void setDialogFolder(const std::string& dialog, const std::string& folder);
    void setSaveStatus(const std::string& text);
    void sendSaveAs(const std::string& folder, const std::string& fileName);

    Ogre::AxisAlignedBox mSelectionBox;
    Ogre::Vector2 mSelectionCurrent;
    Ogre::Vector2 mSelectionStart;
    bool mSelectionBoxShown;
    bool mSelectionBoxFollows;
    TileVisual mBrushVisual;
    double mBrushFullness;
    int32_t mCurrentCreatureIndex;
    int32_t mCursorX;
    int32_t mCursorY;
    SettingsWindow mSettingsWindow;
    std::string mPendingLevelPath;
    //! The new level of the last start made here, until its server answers or fails.
    std::string mStartedNewLevel;
    bool mLevelModified;
    int32_t mSavesPending;
    //! The save-as waiting for the overwrite question: folder and file name.
    std::string mOverwriteFolder;
    std::string mOverwriteFileName;
    //! Seats shown in the seats menu (refilled when the map's seats change).
    std::size_t mSeatsInMenu;
    //! The map size that the minimap and the culling were made for.
    std::pair<int32_t, int32_t> mMapSizeShown;
};

#endif // BD_EDITORMODE_H
