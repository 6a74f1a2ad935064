#ifndef BD_EDITORTOOLS_H
#define BD_EDITORTOOLS_H

// The map editor's arithmetic, kept apart from its screen so that it can be checked alone:
// what a tile brush asks the server for, the box a selection draws and the region a copy
// takes, and the editor's key table.

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>
#include <OISKeyboard.h>

#include <cstdint>
#include <string>
#include <vector>

class ClientNotification;
enum class TileType : int32_t;
enum class TileVisual : int32_t;

namespace EditorTools
{
//! What a tile brush sets on the tiles it is applied to.
struct BrushRequest
{
    TileType mType;
    double mFullness;
    //! The seat that claims the tiles; -1 for none.
    int32_t mSeatId;
};

//! The brush table: the request of a brush visual at the brush fullness for the editor's
//! seat. False for a visual that is no brush.
bool brushRequest(TileVisual visual, double brushFullness, int32_t editorSeatId, BrushRequest& request);
//! The brush's name as the player reads it beside the pointer ("Claimed ground"); empty for
//! a visual that is no brush.
std::string brushName(TileVisual visual);
//! editorAskChangeTiles over the rectangle between (x1, y1) and (x2, y2).
ClientNotification* makeChangeTilesRequest(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const BrushRequest& request);
//! The brush fullness after the fullness key: full ground becomes empty and back.
double toggledFullness(double fullness);

//! The box drawn over the whole tiles between the start and the current corner (tile
//! coordinates; a tile at x spans x - 0.5 to x + 0.5), 0 to 2 high.
Ogre::AxisAlignedBox selectionBox(const Ogre::Vector2& start, const Ogre::Vector2& current);

//! The region a copy takes from the selection corners: its size, where the copy starts
//! (the region's own place), and the region's corners on the level.
struct CopyRegion
{
    int32_t mSizeX;
    int32_t mSizeY;
    int32_t mPosX;
    int32_t mPosY;
    int32_t mMinX;
    int32_t mMinY;
    int32_t mMaxX;
    int32_t mMaxY;
};
CopyRegion copyRegion(const Ogre::Vector2& start, const Ogre::Vector2& current);
//! editorAskCreateDraggableTileContainer for the region.
ClientNotification* makeCopyRequest(const CopyRegion& region);

//! A key that moves the camera while held: the camera command of the press and the one that
//! stops it (CameraDirection values).
struct CameraKey
{
    OIS::KeyCode mKey;
    int32_t mPress;
    int32_t mRelease;
};
//! The editor's camera key, null for another key.
const CameraKey* findCameraKey(OIS::KeyCode key);

//! What an editing key does when pressed over the map (the camera keys aside).
enum class EditorKey : int32_t
{
    none,
    confirmExit,
    cameraBookmark,
    toggleFullness,
    nextSeat,
    console,
    copySelection,
    nextCreature,
    paste,
    quickSave,
    toggleOptions,
    frameStatistics,
    screenshot,
    deleteCopy
};
//! The editing key table: the action of a key, with Ctrl held or not.
EditorKey editorKey(OIS::KeyCode key, bool ctrl);

//! One entry of a folder as the editor's file dialogs list it.
enum class FolderEntryKind : int32_t
{
    //! Exactly the ".level" extension (also a folder so named).
    level,
    otherFile,
    folder,
    other
};
struct FolderEntry
{
    std::string mName;
    FolderEntryKind mKind;
};
//! The entries of a folder in the file system's order; with onlyLevels, other files and
//! other entries are left out. False (nothing listed) when the folder is not one; a
//! listing that fails half-way keeps what it found and reports the error in error.
bool listFolder(const std::string& folder, bool onlyLevels, std::vector<FolderEntry>& entries, std::string& error);
} // namespace EditorTools

#endif // BD_EDITORTOOLS_H
