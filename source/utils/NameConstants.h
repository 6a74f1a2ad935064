#ifndef BD_NAMECONSTANTS_H
#define BD_NAMECONSTANTS_H

#include <string>

// Texts that several units name alike: user-settings keys, sound families and animation
// names. Each has one value, defined here once.

//! Keys of the user settings ("config.cfg"); the category of each is noted beside it.
namespace ConfigKey
{
inline const std::string Autoscroll = "Autoscroll";          // Input
inline const std::string FullScreen = "Full Screen";         // Video
inline const std::string KeeperVoice = "KeeperVoice";        // Game
inline const std::string KeyboardGrab = "Keyboard Grab";     // Input
inline const std::string LightFactor = "LightFactor";        // Game
inline const std::string MinimapType = "MinimapType";        // Game
inline const std::string MouseGrab = "Mouse Grab";           // Input
inline const std::string MusicVolume = "Music Volume";       // Audio
inline const std::string Nickname = "Nickname";              // Game
inline const std::string Renderer = "Renderer";              // Video
inline const std::string DynamicShadows = "Dynamic Shadows"; // Audio (its check box sits on the video tab)
inline const std::string VideoMode = "Video Mode";           // Video
inline const std::string VSync = "VSync";                    // Video
}

//! Families of relative sounds: a folder below the chosen keeper voice's sound folder.
namespace SoundFamily
{
inline const std::string InterfaceClick = "Interface/Click";
inline const std::string InterfacePickSelector = "Interface/PickSelector";
inline const std::string KeeperAllyDefeated = "Keeper/AllyDefeated";
inline const std::string KeeperCreatureNew = "Keeper/CreatureNew";
inline const std::string KeeperCreatureNoBed = "Keeper/CreatureNoBed";
inline const std::string KeeperCreatureNoFood = "Keeper/CreatureNoFood";
inline const std::string KeeperDefeat = "Keeper/Defeat";
inline const std::string KeeperGoalFailed = "Keeper/GoalFailed";
inline const std::string KeeperGoalMet = "Keeper/GoalMet";
inline const std::string KeeperLost = "Keeper/Lost";
inline const std::string KeeperVictory = "Keeper/Victory";
inline const std::string KeeperWeAreUnderAttack = "Keeper/WeAreUnderAttack";
}

//! Animation names that the entity meshes carry.
namespace EntityAnimation
{
inline const std::string Attack = "Attack1";
inline const std::string Claim = "Claim";
inline const std::string Die = "Die";
inline const std::string Dig = "Dig";
inline const std::string Flee = "Flee";
inline const std::string Idle = "Idle";
inline const std::string Sleep = "Sleep";
inline const std::string Walk = "Walk";
}

//! Passed where an engine call takes a text that stays empty (a clone's resource group:
//! the group of the cloned material).
inline const std::string EmptyString;

#endif // BD_NAMECONSTANTS_H
