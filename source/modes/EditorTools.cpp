/*
 * Turns the editor's input into plain data and network requests, without touching the map or the
 * screen. A tile brush becomes a BrushRequest through a fixed table, and two selection corners
 * become a box to draw or a CopyRegion; the two make functions write such results into new
 * notifications and hand them to the caller. Keys are looked up in fixed tables too. The functions
 * share no changing state, so no order of calls is needed; listFolder() is the one that reads the
 * disk.
 */
#include "modes/EditorTools.h"

#include "entities/Tile.h"
#include "entities/TileVisual.h"
#include "modes/GameEditorModeBase.h"
#include "network/ClientNotification.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>

namespace EditorTools
{
namespace
{
//! One row of the brush table.
struct BrushRow
{
    TileVisual visual;
    TileType type;
    //! Water and lava are always ground.
    bool empty;
    // Claimed rows take the editor's seat, the others are sent with seat -1.
    bool claimed;
    //! What the player reads beside the pointer.
    const char* name;
};
const BrushRow BrushRows[] = {
    {TileVisual::dirtGround, TileType::dirt, false, false, "Dirt"},
    {TileVisual::goldGround, TileType::gold, false, false, "Gold"},
    {TileVisual::rockGround, TileType::rock, false, false, "Rock"},
    {TileVisual::waterGround, TileType::water, true, false, "Water"},
    {TileVisual::lavaGround, TileType::lava, true, false, "Lava"},
    {TileVisual::claimedGround, TileType::dirt, false, true, "Claimed ground"},
    {TileVisual::claimedFull, TileType::dirt, false, true, "Claimed wall"},
    {TileVisual::gemGround, TileType::gem, false, false, "Gem"},
};

const BrushRow* findBrush(TileVisual visual)
{
    // The result points into the constant table, so it stays valid after the call.
    for (const BrushRow& row : BrushRows)
        if (row.visual == visual)
            return &row;
    return nullptr;
}
} // namespace

bool brushRequest(TileVisual visual, double brushFullness, int32_t editorSeatId, BrushRequest& request)
{
    const BrushRow* row = findBrush(visual);
    // The request keeps its old contents here, so a caller must look at the result before using
    // it.
    if (row == nullptr)
        return false;
    request.mType = row->type;
    // At brush fullness 100 a waterGround request still carries 0.0, while a claimedFull one
    // carries 100.0 and the editor's seat.
    request.mFullness = row->empty ? 0.0 : brushFullness;
    request.mSeatId = row->claimed ? editorSeatId : -1;
    return true;
}

std::string brushName(TileVisual visual)
{
    const BrushRow* row = findBrush(visual);
    return row != nullptr ? row->name : std::string();
}

ClientNotification* makeChangeTilesRequest(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const BrushRequest& request)
{
    ClientNotification* notification = new ClientNotification(ClientNotificationType::editorAskChangeTiles);
    // Order and types are the message format: four int32_t corners, the type as uint32_t, the
    // fullness as double, the seat as int32_t. The reading side has to match any change.
    notification->mPacket << x1 << y1 << x2 << y2 << static_cast<uint32_t>(request.mType) << request.mFullness
                          << request.mSeatId;
    return notification;
}

double toggledFullness(double fullness)
{
    // The cut to a whole number counts a trace as empty: 0.4 gives 100.0, while 1.0 or 55.0 gives
    // 0.0.
    return static_cast<int32_t>(fullness) != 0 ? 0.0 : 100.0;
}

Ogre::AxisAlignedBox selectionBox(const Ogre::Vector2& start, const Ogre::Vector2& current)
{
    // Sorting each axis lets the drag run in any direction: from (3, 5) to (1, 5) the box spans x
    // 0.5 to 3.5 and y 4.5 to 5.5, three tiles by one.
    return Ogre::AxisAlignedBox(std::min(start.x, current.x) - 0.5f, std::min(start.y, current.y) - 0.5f, 0.0f,
        std::max(start.x, current.x) + 0.5f, std::max(start.y, current.y) + 0.5f, 2.0f);
}

CopyRegion copyRegion(const Ogre::Vector2& start, const Ogre::Vector2& current)
{
    const int32_t minX = static_cast<int32_t>(std::min(start.x, current.x));
    const int32_t minY = static_cast<int32_t>(std::min(start.y, current.y));
    const int32_t maxX = static_cast<int32_t>(std::max(start.x, current.x));
    const int32_t maxY = static_cast<int32_t>(std::max(start.y, current.y));
    // Both ends belong to the region, hence the + 1: corners (7, 2) and (4, 5) give minimum (4,
    // 2), maximum (7, 5) and size 4 by 4; equal corners give 1 by 1.
    return CopyRegion{maxX - minX + 1, maxY - minY + 1, minX, minY, minX, minY, maxX, maxY};
}

ClientNotification* makeCopyRequest(const CopyRegion& region)
{
    ClientNotification* notification =
        new ClientNotification(ClientNotificationType::editorAskCreateDraggableTileContainer);
    notification->mPacket << region.mSizeX << region.mSizeY << region.mPosX << region.mPosY << region.mMinX
                          << region.mMinY << region.mMaxX << region.mMaxY;
    return notification;
}

const CameraKey* findCameraKey(OIS::KeyCode key)
{
    // Static, because a pointer to a row is returned and must outlive the call.
    static const CameraKey keys[] = {
        {OIS::KC_Q, 6, 16},
        {OIS::KC_W, 2, 12},
        {OIS::KC_UP, 2, 12},
        {OIS::KC_E, 7, 17},
        {OIS::KC_A, 0, 10},
        {OIS::KC_LEFT, 0, 10},
        {OIS::KC_S, 3, 13},
        {OIS::KC_DOWN, 3, 13},
        {OIS::KC_D, 1, 11},
        {OIS::KC_RIGHT, 1, 11},
        {OIS::KC_HOME, 4, 15},
        {OIS::KC_PGUP, 8, 18},
        {OIS::KC_END, 5, 14},
        {OIS::KC_PGDOWN, 9, 19},
    };
    for (const CameraKey& cameraKey : keys)
        if (cameraKey.mKey == key)
            return &cameraKey;
    return nullptr;
}

EditorKey editorKey(OIS::KeyCode key, bool ctrl)
{
    switch (key)
    {
    case OIS::KC_ESCAPE:
        return EditorKey::confirmExit;
    case OIS::KC_1:
    case OIS::KC_2:
    case OIS::KC_3:
    case OIS::KC_4:
    case OIS::KC_5:
    case OIS::KC_6:
    case OIS::KC_7:
    case OIS::KC_8:
    case OIS::KC_9:
    case OIS::KC_0:
        return EditorKey::cameraBookmark;
    case OIS::KC_T:
        return EditorKey::toggleFullness;
    case OIS::KC_Y:
        return EditorKey::nextSeat;
    case OIS::KC_GRAVE:
    case OIS::KC_F12:
        return EditorKey::console;
    case OIS::KC_C:
        // Ctrl changes the meaning of C and V only; V without it does nothing.
        return ctrl ? EditorKey::copySelection : EditorKey::nextCreature;
    case OIS::KC_V:
        return ctrl ? EditorKey::paste : EditorKey::none;
    case OIS::KC_F5:
        return EditorKey::quickSave;
    case OIS::KC_F10:
        return EditorKey::toggleOptions;
    case OIS::KC_F11:
        return EditorKey::frameStatistics;
    // As a case label this constant must differ from every other key in the switch, or the code
    // does not compile.
    case GameEditorModeBase::ScreenshotKey:
        return EditorKey::screenshot;
    case OIS::KC_DELETE:
        return EditorKey::deleteCopy;
    default:
        return EditorKey::none;
    }
}

bool listFolder(const std::string& folder, bool onlyLevels, std::vector<FolderEntry>& entries, std::string& error)
{
    namespace fs = boost::filesystem;
    entries.clear();
    error.clear();
    boost::system::error_code code;
    if (!fs::is_directory(fs::status(folder, code)) || code)
        return false;
    fs::directory_iterator it(folder, code);
    for (const fs::directory_iterator end; !code && it != end; it.increment(code))
    {
        const fs::path& path = it->path();
        // A code of its own, so that one unreadable entry does not end the loop, which stops on
        // the outer code.
        boost::system::error_code statusCode;
        const fs::file_status status = fs::status(path, statusCode);
        FolderEntryKind kind = FolderEntryKind::other;
        // Tested before the file status, so a folder with this extension is listed as a level.
        if (path.extension().string() == ".level")
            kind = FolderEntryKind::level;
        else if (fs::is_regular_file(status))
            kind = FolderEntryKind::otherFile;
        else if (fs::is_directory(status))
            kind = FolderEntryKind::folder;
        if (onlyLevels && (kind == FolderEntryKind::otherFile || kind == FolderEntryKind::other))
            continue;
        entries.push_back(FolderEntry{path.filename().generic_string(), kind});
    }
    // A folder that exists but cannot be opened also ends here: true, no entries and a message.
    if (code)
        error = code.message();
    return true;
}

} // namespace EditorTools
