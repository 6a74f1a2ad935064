// The map editor's tables and arithmetic: the brush table to the request it sends, the
// fullness key, the selection box over whole tiles, the region a copy takes, and the keys
// that move the camera, the editing keys, and the file dialogs' folder listing.

#include "entities/Tile.h"
#include "entities/TileVisual.h"
#include "modes/EditorTools.h"
#include "network/ClientNotification.h"

#include "TestSupport.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using EditorTools::BrushRequest;

namespace
{
//! The fields of an editorAskChangeTiles request as the server reads them.
struct ChangeTiles
{
    // The member order is the wire order. The types matter as much, because each >> takes its
    // width from the variable it fills.
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t type = 0;
    double fullness = -1.0;
    int32_t seatId = 0;
};

// Reading consumes the packet, so one notification can go through here only once. The checks are
// EXPECT, not ASSERT, because gtest's ASSERT macros need a function that returns void.
ChangeTiles readChangeTiles(ClientNotification& notification)
{
    ChangeTiles out;
    int32_t type = 0;
    // The notification type leads the packet and has to be taken off before the fields.
    notification.mPacket >> type;
    EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::editorAskChangeTiles), type);
    notification.mPacket >> out.x1 >> out.y1 >> out.x2 >> out.y2 >> out.type >> out.fullness >> out.seatId;
    // A true stream means that no read ran past the end, and endOfPacket means that nothing is
    // left over. Together they pin the exact length, so a field added on the sending side alone
    // fails here.
    EXPECT_TRUE(static_cast<bool>(notification.mPacket));
    EXPECT_TRUE(notification.mPacket.getPacket().endOfPacket());
    return out;
}
} // namespace

TEST(EditorTools, BrushTableGivesTheRequestOfEachBrush)
{
    // Brush fullness 100 (the start value) and 37 (any other), editor seat 3.
    struct Case
    {
        TileVisual visual;
        TileType type;
        // Two input values tell a fullness that is passed through from one that is fixed: the
        // ground brushes give back 100 and 37, water and lava give 0 for both.
        double fullnessAt100;
        double fullnessAt37;
        // Seat 3 is passed in for every row, but only the two claimed visuals hand it on. The
        // others answer -1.
        int32_t seat;
    };
    const Case cases[] = {
        {TileVisual::dirtGround, TileType::dirt, 100.0, 37.0, -1},
        {TileVisual::goldGround, TileType::gold, 100.0, 37.0, -1},
        {TileVisual::rockGround, TileType::rock, 100.0, 37.0, -1},
        {TileVisual::waterGround, TileType::water, 0.0, 0.0, -1},
        {TileVisual::lavaGround, TileType::lava, 0.0, 0.0, -1},
        {TileVisual::claimedGround, TileType::dirt, 100.0, 37.0, 3},
        {TileVisual::claimedFull, TileType::dirt, 100.0, 37.0, 3},
        {TileVisual::gemGround, TileType::gem, 100.0, 37.0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(tileVisualToString(c.visual));
        // A fresh request for each row, so that values left by the row before cannot satisfy the
        // checks.
        BrushRequest request{};
        // ASSERT, since after a refusal the comparisons below would only look at the zeroed
        // request.
        ASSERT_TRUE(EditorTools::brushRequest(c.visual, 100.0, 3, request));
        EXPECT_EQ(c.type, request.mType);
        EXPECT_EQ(c.fullnessAt100, request.mFullness);
        EXPECT_EQ(c.seat, request.mSeatId);
        // The same request is filled again. Only the fullness depends on the brush fullness, so
        // only that is compared.
        ASSERT_TRUE(EditorTools::brushRequest(c.visual, 37.0, 3, request));
        EXPECT_EQ(c.fullnessAt37, request.mFullness);
    }

    // Visuals that are no brush send nothing.
    BrushRequest request{};
    // The full variants of dirt, gold, rock and gem are refused although their ground variants are
    // brushes. Of the full visuals, claimedFull in the table above is accepted.
    for (TileVisual visual : {TileVisual::nullTileVisual, TileVisual::dirtFull, TileVisual::goldFull,
             TileVisual::rockFull, TileVisual::gemFull, TileVisual::dungeonTempleRoom})
        EXPECT_FALSE(EditorTools::brushRequest(visual, 100.0, 3, request)) << tileVisualToString(visual);
}

TEST(EditorTools, ChangeTilesRequestCarriesTheReleaseTileFirst)
{
    // A dirt drag from (2, 3) released over (5, 1): the tile under the mouse comes first.
    BrushRequest dirt{};
    // Seat 1 is given here, yet dirt belongs to no seat, so the packet must carry -1 at the end.
    ASSERT_TRUE(EditorTools::brushRequest(TileVisual::dirtGround, 100.0, 1, dirt));
    std::unique_ptr<ClientNotification> request(EditorTools::makeChangeTilesRequest(5, 1, 2, 3, dirt));
    const ChangeTiles fields = readChangeTiles(*request);
    // The corners travel unsorted: x runs from 5 down to 2 while y runs from 1 up to 3.
    EXPECT_EQ(5, fields.x1);
    EXPECT_EQ(1, fields.y1);
    EXPECT_EQ(2, fields.x2);
    EXPECT_EQ(3, fields.y2);
    // The plain number of TileType::dirt as it is sent, so renumbering the enum shows up here.
    EXPECT_EQ(1u, fields.type);
    EXPECT_EQ(100.0, fields.fullness);
    EXPECT_EQ(-1, fields.seatId);
}

TEST(EditorTools, FullnessKeyTogglesBetweenFullAndEmpty)
{
    EXPECT_EQ(0.0, EditorTools::toggledFullness(100.0));
    EXPECT_EQ(100.0, EditorTools::toggledFullness(EditorTools::toggledFullness(100.0)));
    // Anything below one counts as empty.
    EXPECT_EQ(100.0, EditorTools::toggledFullness(0.4));
    // A value in between goes to 0, and the next toggle gives 100, so two toggles do not bring 37
    // back.
    EXPECT_EQ(0.0, EditorTools::toggledFullness(37.0));
}

TEST(EditorTools, SelectionBoxCoversWholeTilesWhicheverWayTheDragRuns)
{
    struct Case
    {
        Ogre::Vector2 start;
        Ogre::Vector2 current;
    };
    // The same two corner columns and rows, dragged in three directions, so all rows must give one
    // box.
    const Case cases[] = {
        {{2, 3}, {5, 1}},
        {{5, 1}, {2, 3}},
        {{5, 3}, {2, 1}},
    };
    for (const Case& c : cases)
    {
        // Tile centres lie on whole coordinates, so the box takes the smaller and larger value on
        // each axis and adds half a tile outside. Here x 2 to 5 becomes 1.5 to 5.5 and y 1 to 3
        // becomes 0.5 to 3.5. The height is 0 to 2 whatever the drag.
        const Ogre::AxisAlignedBox box = EditorTools::selectionBox(c.start, c.current);
        EXPECT_EQ(Ogre::Vector3(1.5f, 0.5f, 0.0f), box.getMinimum());
        EXPECT_EQ(Ogre::Vector3(5.5f, 3.5f, 2.0f), box.getMaximum());
    }
    // One tile: the tile itself.
    const Ogre::AxisAlignedBox one = EditorTools::selectionBox({0, 0}, {0, 0});
    EXPECT_EQ(Ogre::Vector3(-0.5f, -0.5f, 0.0f), one.getMinimum());
    EXPECT_EQ(Ogre::Vector3(0.5f, 0.5f, 2.0f), one.getMaximum());
}

TEST(EditorTools, CopyRegionOfTheSelectionCorners)
{
    // A box dragged from tile (7, 2) to tile (4, 5).
    const EditorTools::CopyRegion region = EditorTools::copyRegion({7, 2}, {4, 5});
    // Both end tiles count: 7 - 4 + 1 = 4 columns and 5 - 2 + 1 = 4 rows.
    EXPECT_EQ(4, region.mSizeX);
    EXPECT_EQ(4, region.mSizeY);
    // The position is the corner with the smallest coordinates, (4, 2), which is neither the tile
    // where the drag began nor the one where it ended.
    EXPECT_EQ(4, region.mPosX);
    EXPECT_EQ(2, region.mPosY);
    EXPECT_EQ(4, region.mMinX);
    EXPECT_EQ(2, region.mMinY);
    EXPECT_EQ(7, region.mMaxX);
    EXPECT_EQ(5, region.mMaxY);

    // A click without a drag copies one tile.
    const EditorTools::CopyRegion single = EditorTools::copyRegion({3, 6}, {3, 6});
    EXPECT_EQ(1, single.mSizeX);
    EXPECT_EQ(1, single.mSizeY);

    // The request carries the eight values in order.
    std::unique_ptr<ClientNotification> request(EditorTools::makeCopyRequest(region));
    // One place for the notification type and eight for the region.
    int32_t values[9] = {};
    for (int32_t& value : values)
        request->mPacket >> value;
    // Checked before the values, because a packet that is too short would leave zeros that look
    // like data.
    ASSERT_TRUE(static_cast<bool>(request->mPacket));
    EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::editorAskCreateDraggableTileContainer), values[0]);
    // Size, position, minimum and maximum, each as x then y.
    const int32_t expected[] = {4, 4, 4, 2, 4, 2, 7, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], values[i + 1]) << i;
}

TEST(EditorTools, CameraKeyTable)
{
    struct Case
    {
        OIS::KeyCode key;
        int32_t press;
        int32_t release;
    };
    // The release command is the press command plus 10, except for Home and End, whose releases
    // are crossed: 4 goes with 15 and 5 with 14. It therefore cannot be calculated from the press.
    const Case cases[] = {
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
        // Home and End give the wheel's commands.
        {OIS::KC_HOME, 4, 15},
        {OIS::KC_PGUP, 8, 18},
        {OIS::KC_END, 5, 14},
        {OIS::KC_PGDOWN, 9, 19},
    };
    for (const Case& c : cases)
    {
        const EditorTools::CameraKey* key = EditorTools::findCameraKey(c.key);
        // A key outside the table gives a null pointer, and the next lines dereference it, so the
        // test has to stop here.
        ASSERT_NE(nullptr, key) << c.key;
        EXPECT_EQ(c.press, key->mPress) << c.key;
        EXPECT_EQ(c.release, key->mRelease) << c.key;
    }
    // Editing keys move no camera.
    for (OIS::KeyCode key : {OIS::KC_T, OIS::KC_Y, OIS::KC_C, OIS::KC_V, OIS::KC_ESCAPE, OIS::KC_1, OIS::KC_DELETE})
        EXPECT_EQ(nullptr, EditorTools::findCameraKey(key)) << key;
}

TEST(EditorTools, EditingKeyTable)
{
    using EditorTools::EditorKey;
    struct Case
    {
        OIS::KeyCode key;
        bool ctrl;
        EditorKey action;
    };
    // Ctrl changes the answer for C and V, which therefore appear with and without it. For the
    // bookmark digits, 1 and 0 stand for the row.
    const Case cases[] = {
        {OIS::KC_ESCAPE, false, EditorKey::confirmExit},
        {OIS::KC_1, false, EditorKey::cameraBookmark},
        {OIS::KC_0, false, EditorKey::cameraBookmark},
        {OIS::KC_T, false, EditorKey::toggleFullness},
        {OIS::KC_Y, false, EditorKey::nextSeat},
        {OIS::KC_GRAVE, false, EditorKey::console},
        {OIS::KC_F12, false, EditorKey::console},
        // C chooses the next creature class; with Ctrl it copies the selected region.
        {OIS::KC_C, false, EditorKey::nextCreature},
        {OIS::KC_C, true, EditorKey::copySelection},
        // V only pastes with Ctrl.
        {OIS::KC_V, false, EditorKey::none},
        {OIS::KC_V, true, EditorKey::paste},
        {OIS::KC_F5, false, EditorKey::quickSave},
        {OIS::KC_F10, false, EditorKey::toggleOptions},
        {OIS::KC_F11, false, EditorKey::frameStatistics},
        {OIS::KC_F8, false, EditorKey::screenshot},
        {OIS::KC_DELETE, false, EditorKey::deleteCopy},
        // Camera keys and others are no editing keys.
        {OIS::KC_W, false, EditorKey::none},
        {OIS::KC_RETURN, false, EditorKey::none},
        {OIS::KC_UNASSIGNED, false, EditorKey::none},
    };
    // The enum values are compared as int so that a failure prints readable numbers.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(c.action), static_cast<int>(EditorTools::editorKey(c.key, c.ctrl)))
            << c.key << (c.ctrl ? " with Ctrl" : "");
}

TEST(EditorTools, FolderListingKindsAndTheLevelFilter)
{
    // File names are appended straight to dir.path(), which therefore has to end with a separator.
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir.path() + "Cave.level", "");
    // Only the exact extension makes a level.
    TestSupport::writeFile(dir.path() + "Loud.LEVEL", "");
    TestSupport::writeFile(dir.path() + "notes.txt", "");
    boost::filesystem::create_directories(dir.path() + "Drafts");
    // The extension outweighs the kind of entry: this folder is listed as a level (0), not as a
    // folder (2).
    boost::filesystem::create_directories(dir.path() + "Old.level");

    // Each call starts with an empty list and returns "name:kind" strings, so one comparison
    // covers both the names and the kinds.
    auto listed = [&dir](bool onlyLevels) {
        std::vector<EditorTools::FolderEntry> entries;
        std::string error;
        EXPECT_TRUE(EditorTools::listFolder(dir.path(), onlyLevels, entries, error));
        EXPECT_EQ("", error);
        std::vector<std::string> out;
        for (const EditorTools::FolderEntry& entry : entries)
            out.push_back(entry.mName + ":" + std::to_string(static_cast<int>(entry.mKind)));
        // Sorting makes the result independent of the order in which the folder is read. Capitals
        // sort before small letters, which puts notes.txt last.
        std::sort(out.begin(), out.end());
        return out;
    };
    // level 0, other file 1, folder 2.
    EXPECT_EQ(listed(false),
        (std::vector<std::string>{"Cave.level:0", "Drafts:2", "Loud.LEVEL:1", "Old.level:0", "notes.txt:1"}));
    // The filter drops only the entries of kind 1. Plain folders stay in the list.
    EXPECT_EQ(listed(true), (std::vector<std::string>{"Cave.level:0", "Drafts:2", "Old.level:0"}));

    // No folder there: nothing listed, the caller keeps its list.
    std::vector<EditorTools::FolderEntry> entries;
    std::string error;
    EXPECT_FALSE(EditorTools::listFolder(dir.path() + "missing", false, entries, error));
    // A path that exists but is a file is refused just like a missing one.
    EXPECT_FALSE(EditorTools::listFolder(dir.path() + "notes.txt", false, entries, error));
}
