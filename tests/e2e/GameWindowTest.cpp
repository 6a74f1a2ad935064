#include "GameWindow.h"

#include <gtest/gtest.h>

// The harness itself: the real program comes up in its window under Xvfb, its probe reports
// the window and the screen, a screenshot is taken, and asking it to end ends it cleanly.
TEST(GameWindowTest, TheGameComesUpReportsItsStateAndEndsWhenAsked)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();

    const GameWindow::Client client = game.freshClient();
    EXPECT_GT(client.width, 0);
    EXPECT_GT(client.height, 0);
    EXPECT_EQ(-1, client.turn);
    // The probe of a client that runs no server writes no server file.
    EXPECT_FALSE(game.server().present);

    const std::string shot = game.screenshot("harness_start");
    ASSERT_FALSE(shot.empty());

    // The picture is the window: its size, and the keeper hand drawn in its middle.
    const GameWindow::Image image = GameWindow::loadImage(shot);
    ASSERT_TRUE(image.valid());
    EXPECT_EQ(client.width, image.width);
    EXPECT_EQ(client.height, image.height);
    EXPECT_GT(image.countNonBlack(0, 0, image.width, image.height), 100);

    ASSERT_TRUE(game.quit());
    EXPECT_EQ(0, game.exitStatus());
}
