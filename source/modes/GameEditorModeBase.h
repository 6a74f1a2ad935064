#ifndef BD_GAMEEDITORMODEBASE_H
#define BD_GAMEEDITORMODEBASE_H

#include "game/PlayerSelection.h"
#include "modes/AbstractApplicationMode.h"
#include "modes/InputCommand.h"
#include "render/Gui.h"

#include <OgreVector.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CEGUI
{
class EventArgs;
class Window;
}
namespace Ogre
{
class Camera;
}

class CullingManager;
class EventMessage;
class GameEditorModeConsole;
class GameEntity;
class GameMap;
class InputManager;
class MiniMap;
class Tile;

//! Where the keys of the game and editor screens go: the map (normal), the chat edit box,
//! the console, or one of the editor's dialogs.
enum class KeyboardRouting : int32_t
{
    normal = 0,
    chat = 1,
    console = 2,
    editorLoad = 3,
    editorSave = 4,
    editorNew = 5
};

//! The HUD buttons that a screen handles itself (handleHudButton).
enum class HudButton : int32_t
{
    worker = 0,
    fighter = 1,
    mapLight = 2
};

//! GUI slot: the selection's action becomes the one held (the sell buttons).
class ActionSelector
{
public:
    ActionSelector(SelectedAction action, PlayerSelection& selection) : mAction(action), mSelection(&selection) {}
    bool operator()(const CEGUI::EventArgs&) const;

private:
    SelectedAction mAction;
    PlayerSelection* mSelection;
};

//! GUI slot of a room button: build that room kind.
class RoomSelector
{
public:
    RoomSelector(RoomType type, PlayerSelection& selection) : mType(type), mSelection(&selection) {}
    bool operator()(const CEGUI::EventArgs&) const;

private:
    RoomType mType;
    PlayerSelection* mSelection;
};

//! GUI slot of a trap button: build that trap kind.
class TrapSelector
{
public:
    TrapSelector(TrapType type, PlayerSelection& selection) : mType(type), mSelection(&selection) {}
    bool operator()(const CEGUI::EventArgs&) const;

private:
    TrapType mType;
    PlayerSelection* mSelection;
};

//! GUI slot of a spell button: cast that spell (its kind of target stays picked out).
class SpellSelector
{
public:
    SpellSelector(SpellType type, PlayerSelection& selection) : mType(type), mSelection(&selection) {}
    bool operator()(const CEGUI::EventArgs&) const;

private:
    SpellType mType;
    PlayerSelection* mSelection;
};

//! GUI slot that hands a HUD button to its screen.
class GuiNotifier
{
public:
    GuiNotifier(HudButton button, AbstractApplicationMode& mode) : mButton(button), mMode(&mode) {}
    bool operator()(const CEGUI::EventArgs&) const;

private:
    HudButton mButton;
    AbstractApplicationMode* mMode;
};

//! What the in-game screen and the map editor share around the 3D view: the minimap, the
//! culling of the tiles the camera sees, the event and chat panes, the developer console,
//! the local player's selection and the HUD buttons that set it, the tile selection shown
//! on the client map (InputCommand), the keyboard routing between the map, the chat box and
//! the console, and the end of the game when the screen goes: the client disconnects, a
//! local server stops and the client map is emptied.
class GameEditorModeBase : public AbstractApplicationMode, public InputCommand
{
public:
    //! Seconds a received chat line stays on display.
    static constexpr float CHAT_DISPLAY_SECONDS = 30.0f;
    //! The key that saves a screenshot, in the game and in the editor. The window gives no
    //! event for the print-screen key, so a function key that nothing else uses serves.
    static constexpr OIS::KeyCode ScreenshotKey = OIS::KC_F8;

    //! rootWindow: the screen's sheet, whose widgets the base wires.
    GameEditorModeBase(ModeManager* modeManager, ModeType modeType, CEGUI::Window* rootWindow);
    //! Ends the game on this client (see the class comment), then releases the GUI
    //! connections.
    ~GameEditorModeBase() override;

    //! Drops every event line.
    void deactivate() override;
    //! Ages the event and chat lines, culls the tiles for the camera's view and updates the
    //! minimap. The screens call it first in their own.
    void onFrameStarted(const Ogre::FrameEvent& evt) override;
    //! Shows the chat and event lines that came during the frame.
    void onFrameEnded(const Ogre::FrameEvent& evt) override;
    //! Shows the chat pane for CHAT_DISPLAY_SECONDS; the line joins the pane at the frame's
    //! end (which follows its newest line and keeps the newest few hundred, see
    //! Gui::appendToTextPane).
    void addChatMessage(const ChatMessage& message) override;
    //! Takes the event line over (the newest Gui::TEXT_PANE_MAX_LINES are kept) and shows the
    //! event pane; the line joins the pane at the frame's end as a chat line does. (The editor
    //! also reads the server's answers to its saves in them.)
    virtual void addEventMessage(EventMessage* message);
    //! Appends the chat and event lines received since the last time to their panes: one
    //! layout of each pane a frame, however many lines came.
    void showReceivedLines();
    //! Drops the event lines older than the frame listener's limit (the pane is rebuilt
    //! once, keeping its scroll position, only when one went) and counts the chat line's
    //! time down by dt.
    void refreshEventTexts(float dt);

    //! Shows the console window; keys go to it (routing console) until it closes. Nothing
    //! when the screen has no console (its interpreter could not start).
    void enterConsole();
    //! Keys go back to the map; the screen's sheet is loaded again.
    void leaveConsole();
    //! The screen's console, null when its interpreter could not start.
    GameEditorModeConsole* getConsole() const { return mConsole.get(); }

    //! The camera bookmark of a digit key: with Shift stored, alone put back.
    void handleCameraBookmarkKey(OIS::KeyCode key) override;

    //! Gives every tab button of the tab control at path its page's tooltip.
    void setupTabTooltips(const std::string& path);

    //! Whether the map lies under the pointer: no window of the GUI is there but the sheet's
    //! root or a window that lets the pointer through to the map (letsPointerThrough). Only
    //! there does the map take presses and show its hover and the hover text.
    bool isPointerOverMap() const;
    //! Whether the mouse wheel turns the map's camera: no window of the GUI is under the
    //! pointer but the sheet's root. Over any other, the chat and event lines too, the wheel
    //! scrolls that window.
    bool wheelReachesMap() const;
    //! Over any other window the hand hides, and over any window that draws something (also
    //! the chat and event lines that let presses through).
    bool isPointerOverGui() const override;

    // InputCommand: the local player's selected tiles and the pointer text.
    void selectTileRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void selectTileList(const std::vector<Tile*>& tiles) override;
    void clearTileSelection() override;
    void showText(const Ogre::ColourValue& colour, const std::string& text) override;

    KeyboardRouting getKeyboardRouting() const { return mKeyboardRouting; }
    PlayerSelection& getPlayerSelection() { return mPlayerSelection; }
    CEGUI::Window* getRootWindow() const { return mRootWindow; }
    GameMap* getGameMap() const { return mGameMap; }
    const std::vector<std::unique_ptr<EventMessage>>& getEventMessages() const { return mEventMessages; }
    //! Value 1 while the chat box is open, value 2 while a received line is on display.
    int32_t getChatFlags() const { return mChatFlags; }
    float getChatTimeLeft() const { return mChatDisplayTime; }
    void setKeepReplay(bool keep) { mKeepReplay = keep; }
    bool keepsReplay() const override { return mKeepReplay; }
    MiniMap* getMiniMap() const { return mMiniMap.get(); }
    CullingManager* getCullingManager() const { return mCullingManager.get(); }
    //! Where the corners of the camera's view met the ground at the last frame (four points).
    const std::vector<Ogre::Vector3>& getViewCorners() const { return mViewCorners; }

protected:
    static constexpr int32_t CHAT_FLAG_EDITING = 1;
    static constexpr int32_t CHAT_FLAG_RECEIVED = 2;

    //! The chat text is visible exactly while a chat flag is set.
    void applyChatVisibility();
    //! Subscribes a slot to an event of the widget at path (kept until the screen dies);
    //! a missing widget is logged and skipped.
    void subscribe(const std::string& path, const CEGUI::String& eventName, const CEGUI::Event::Subscriber& slot);
    //! The widget at path under the root window, null (logged) when there is none.
    CEGUI::Window* findWidget(const std::string& path) const;
    //! Shows or hides the widget at path; nothing when it is missing.
    void setWidgetVisible(const std::string& path, bool visible) const;
    InputManager& getInputManager() const;
    //! The windows besides the sheet's root through which the pointer reaches the map; none
    //! by default.
    virtual bool letsPointerThrough(const CEGUI::Window& window) const;
    //! Whether the pointer is over the map (isPointerOverMap); when it is not, the map's hover
    //! goes at once: no creature is highlighted, the hover text is emptied and, unless a drag
    //! begun on the map holds it, the tiles selected under the pointer are let go. Run on every
    //! mouse move and every frame (a window may open under a still pointer).
    bool followPointer();
    //! Whether a mouse press goes on to the map: over the map (isPointerOverMap), with a local
    //! player, and not on the window's very border (the cursor left the window). Notes in the
    //! input manager whether the press went to a window instead.
    bool pressReachesMap(const OIS::MouseEvent& arg);
    //! Finds the map surface under the pointer: keeps it in the input manager, moves the mouse
    //! light there and gives its tile; null (nothing kept) over no surface or outside the map.
    Tile* findTileUnderMouse(const OIS::MouseEvent& arg);
    //! The tile under a point of the map (its coordinates rounded), null outside the map.
    Tile* tileAt(const Ogre::Vector3& point) const;
    //! Among the tile's entities that pass the test, the one nearest to the point in x and y
    //! (the first of equal ones); null when none passes.
    static GameEntity* nearestEntity(const Tile* tile, const Ogre::Vector3& point,
        const std::function<bool(GameEntity*)>& test);
    //! A right click with the hand full: asks the server to drop what the window shows first
    //! in the hand (the wheel turns the window's order only, so the request names it) when it
    //! may go on the tile and the client is connected. Whether it asked.
    bool askHandDrop(Tile* tile) const;
    //! Culling stopped (every tile shown), then a new minimap and a new culling started for
    //! the client map as it is now: for a screen whose map was replaced (a new level).
    void restartMiniMapAndCulling();

    KeyboardRouting mKeyboardRouting;
    CEGUI::Window* mRootWindow;
    GameMap* mGameMap;
    float mChatDisplayTime;
    int32_t mChatFlags;
    PlayerSelection mPlayerSelection;
    bool mKeepReplay;
    std::vector<std::unique_ptr<EventMessage>> mEventMessages;
    //! Lines received for the chat and event panes, not shown yet.
    PaneLines mPendingChat;
    PaneLines mPendingEvents;
    //! Where the corners of the camera's view meet the ground (four points).
    std::vector<Ogre::Vector3> mViewCorners;
    std::unique_ptr<MiniMap> mMiniMap;
    std::unique_ptr<CullingManager> mCullingManager;
    std::unique_ptr<GameEditorModeConsole> mConsole;

private:
    //! A minimap for the window "MiniMap" and a culling manager started on the camera's view.
    void startMiniMapAndCulling();
    //! The minimap's click: the camera flies to the world point under it.
    bool onMiniMapClick(const CEGUI::EventArgs& e);
    //! The view corners from the active camera; null without one.
    Ogre::Camera* updateViewCorners();
};

#endif // BD_GAMEEDITORMODEBASE_H
