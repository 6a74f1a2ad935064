#ifndef BD_ACTIONCHECK_H
#define BD_ACTIONCHECK_H

// The client-side checks of the local player's actions (building and selling rooms and traps,
// casting spells, in the game and the editor) read the pointer as an ActionCheckInput and
// answer with an ActionCheckResult: which tiles to select, which text to show in which colour,
// and the request for the server, if any. The screens apply the result to their selection
// interface (modes/ActionChecks.h); the checks themselves stay free of windows and are
// tested on a plain map.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ClientNotification;
class GameMap;
class Tile;
enum class ClientNotificationType : int32_t;
enum class GameEntityType : int32_t;

//! Where a pointer-aimed action stands: the pointer moves with no button held, a drag is
//! under way, or the button was released.
enum class InputCommandState : int32_t
{
    infoOnly = 0,
    building = 1,
    validated = 2
};

//! What a check reads of the pointer: the tile under it, the tile where the left drag
//! began (the pointer tile while no button is held), the command state, the ground point
//! under it (for the creature nearest to the pointer) and, in the editor, the seat chosen
//! for new buildings.
struct ActionCheckInput
{
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
    int32_t mDragStartX = 0;
    int32_t mDragStartY = 0;
    InputCommandState mCommand = InputCommandState::infoOnly;
    float mMouseWorldX = 0.0f;
    float mMouseWorldY = 0.0f;
    int32_t mEditorSeatId = 0;
};

//! What a check asks of the screen. Each field is left alone unless the check sets it.
struct ActionCheckResult
{
    enum class Select : int32_t
    {
        //! Leave the selection alone.
        none = 0,
        //! Clear, then the rectangle (mX1, mY1) - (mX2, mY2).
        rectangle = 1,
        //! Clear, then mTiles.
        list = 2,
        //! Unselect every tile.
        clear = 3
    };

    ActionCheckResult();
    ~ActionCheckResult();
    ActionCheckResult(ActionCheckResult&&) noexcept;
    ActionCheckResult& operator=(ActionCheckResult&&) noexcept;

    Select mSelect = Select::none;
    int32_t mX1 = 0;
    int32_t mY1 = 0;
    int32_t mX2 = 0;
    int32_t mY2 = 0;
    std::vector<Tile*> mTiles;
    bool mHasText = false;
    std::string mText;
    //! Red text (else white).
    bool mTextRed = false;
    //! The request to queue with the client.
    std::unique_ptr<ClientNotification> mRequest;

    void selectRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    //! The one tile under the pointer.
    void selectPointerTile(const ActionCheckInput& input);
    void selectList(const std::vector<Tile*>& tiles);
    void clearSelection();
    void showText(const std::string& text, bool red);
    //! Takes the request.
    void setRequest(ClientNotification* request);
};

//! The steps the room, trap and spell checks share.
namespace ActionCheck
{
//! The gold of the map's local seat; 0 without one.
int32_t localGold(const GameMap* gameMap);
//! The mana of the map's local seat, truncated; 0 without one.
int64_t localMana(const GameMap* gameMap);

//! Appends the tile count (uint32) and each tile (x, y) to the request.
void appendTiles(ClientNotification& request, const GameMap& gameMap, const std::vector<Tile*>& tiles);

//! Makes the build request of one kind with the kind written (askBuildRoom, editorAskBuildTrap, ...).
using RequestMaker = std::function<ClientNotification*()>;

//! The game-mode build check of rooms and traps. Hovering: the text with one tile's price,
//! red when the local gold is below it, and the pointer tile selected. Otherwise the tiles
//! of the rectangle the local seat may build on (selected while dragging); none: the text
//! with price 0 in white; a total above the gold: red and nothing sent; else white and, on
//! release, the request with the tiles.
void checkBuildOnTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
    const std::string& readableName, int32_t pricePerTile, const RequestMaker& makeRequest);

//! The editor build check of rooms and traps: the readable name in white; hovering selects
//! the pointer tile; otherwise the rectangle's tiles with neither room nor trap, selected
//! while dragging and, on release, sent with the editor's seat id (an empty list too).
void checkBuildEditorOnTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
    const std::string& readableName, const RequestMaker& makeRequest);

//! The sell check of the local seat's room (GameEntityType room) or trap (trap) tiles:
//! hovering shows the refund of the pointer tile ("retrieve N gold", 0 on any other tile);
//! dragging selects the rectangle's tiles of the kind and shows their summed refund;
//! releasing clears the selection and sends askSellRoomTiles / askSellTrapTiles.
void checkSellTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
    GameEntityType buildingType);

//! The editor's removal check: "Remove tiles" in white; the rectangle's tiles of the kind of
//! any seat; releasing clears the selection and sends editorAskDestroyRoomTiles / ...TrapTiles.
void checkRemoveTilesEditor(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
    GameEntityType buildingType);

//! "retrieve " + gold + " gold".
std::string formatSell(int64_t gold);
//! "Build " + readable name + " [" + price + " gold]".
std::string formatBuild(const std::string& readableName, int64_t price);
}

#endif // BD_ACTIONCHECK_H
