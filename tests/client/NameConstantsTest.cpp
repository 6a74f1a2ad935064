// Names that several units spell: the shared constants must agree with the copies that the
// settings, the entities and the sound player keep, or a lookup silently finds nothing.

#include "entities/MovableGameEntity.h"
#include "sound/SoundEffectsManager.h"
#include "utils/ConfigManager.h"
#include "utils/NameConstants.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using NamePairs = std::vector<std::pair<const std::string*, const std::string*>>;

// Takes pointers so that the tables don't copy the strings, but compares what they point to.
// EXPECT lets the loop go on, so one run reports all the pairs that differ.
void expectSame(const NamePairs& pairs)
{
    for (const auto& pair : pairs)
        EXPECT_EQ(*pair.first, *pair.second);
}

// The pairs are written out by hand, so a constant added on either side is not checked until it
// gets a row here.
TEST(NameConstants, AgreeWithEveryOtherSpelling)
{
    // Both sides have to be std::string objects, since their addresses are taken; a literal or a
    // char array would not compile. The key on the left is used for lookup, so one different
    // letter or space would miss the setting.
    expectSame({{&ConfigKey::Autoscroll, &UserConfig::AUTOSCROLL}, {&ConfigKey::FullScreen, &UserConfig::FULL_SCREEN},
        {&ConfigKey::KeeperVoice, &UserConfig::KEEPER_VOICE}, {&ConfigKey::KeyboardGrab, &UserConfig::KEYBOARD_GRAB},
        {&ConfigKey::LightFactor, &UserConfig::LIGHT_FACTOR}, {&ConfigKey::MinimapType, &UserConfig::MINIMAP_TYPE},
        {&ConfigKey::MouseGrab, &UserConfig::MOUSE_GRAB}, {&ConfigKey::MusicVolume, &UserConfig::MUSIC_VOLUME},
        {&ConfigKey::Nickname, &UserConfig::NICKNAME}, {&ConfigKey::Renderer, &UserConfig::RENDERER},
        {&ConfigKey::DynamicShadows, &UserConfig::DYNAMIC_SHADOWS}, {&ConfigKey::VideoMode, &UserConfig::VIDEO_MODE},
        {&ConfigKey::VSync, &UserConfig::VSYNC}});

    // Both spellings live under EntityAnimation here. Attack is the one whose partner carries a
    // number, attack1Anim.
    expectSame({{&EntityAnimation::Attack, &EntityAnimation::attack1Anim},
        {&EntityAnimation::Claim, &EntityAnimation::claimAnim}, {&EntityAnimation::Die, &EntityAnimation::dieAnim},
        {&EntityAnimation::Dig, &EntityAnimation::digAnim}, {&EntityAnimation::Flee, &EntityAnimation::fleeAnim},
        {&EntityAnimation::Idle, &EntityAnimation::idleAnim}, {&EntityAnimation::Sleep, &EntityAnimation::sleepAnim},
        {&EntityAnimation::Walk, &EntityAnimation::walkAnim}});

    // Each left-hand name must match in full, as these are compared as whole strings, including
    // case and any separators.
    expectSame({{&SoundFamily::InterfaceClick, &SoundRelative::INTERFACE_CLICK},
        {&SoundFamily::InterfacePickSelector, &SoundRelative::INTERFACE_PICK_SELECTOR},
        {&SoundFamily::KeeperAllyDefeated, &SoundRelative::KEEPER_ALLY_DEFEATED},
        {&SoundFamily::KeeperCreatureNew, &SoundRelative::KEEPER_CREATURE_NEW},
        {&SoundFamily::KeeperCreatureNoBed, &SoundRelative::KEEPER_CREATURE_NO_BED},
        {&SoundFamily::KeeperCreatureNoFood, &SoundRelative::KEEPER_CREATURE_NO_FOOD},
        {&SoundFamily::KeeperDefeat, &SoundRelative::KEEPER_DEFEAT},
        {&SoundFamily::KeeperGoalFailed, &SoundRelative::KEEPER_GOAL_FAILED},
        {&SoundFamily::KeeperGoalMet, &SoundRelative::KEEPER_GOAL_MET},
        {&SoundFamily::KeeperLost, &SoundRelative::KEEPER_LOST},
        {&SoundFamily::KeeperVictory, &SoundRelative::KEEPER_VICTORY},
        {&SoundFamily::KeeperWeAreUnderAttack, &SoundRelative::KEEPER_WE_ARE_UNDER_ATTACK}});

    // And by value, for the two that are easiest to mistype.
    EXPECT_EQ(EntityAnimation::Attack, "Attack1");
    // The pairs above would still pass if both copies held the same typing error; comparing with a
    // literal catches that.
    EXPECT_EQ(ConfigKey::DynamicShadows, "Dynamic Shadows");
    EXPECT_TRUE(EmptyString.empty());
}
} // namespace
