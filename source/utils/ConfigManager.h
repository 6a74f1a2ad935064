#ifndef BD_CONFIGMANAGER_H
#define BD_CONFIGMANAGER_H

#include "gamemap/TileSet.h"
#include "utils/Singleton.h"

#include <OgreColourValue.h>

#include <boost/circular_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CreatureDefinition;
class SpawnCondition;
class Weapon;

namespace Ogre
{
class Root;
}

//! The user settings ("config.cfg"): categories and the keys shared by every reader.
namespace UserConfig
{
//! Index of a category map; none is the state outside any block and never holds a setting.
enum Category : std::size_t
{
    none = 0,
    video = 1,
    audio = 2,
    game = 3,
    input = 4,
    count = 5
};

// Keys that the settings window edits
inline const std::string AUTOSCROLL = "Autoscroll";
inline const std::string FULL_SCREEN = "Full Screen";
inline const std::string KEEPER_VOICE = "KeeperVoice";
inline const std::string KEYBOARD_GRAB = "Keyboard Grab";
inline const std::string LIGHT_FACTOR = "LightFactor";
inline const std::string MINIMAP_TYPE = "MinimapType";
inline const std::string MOUSE_GRAB = "Mouse Grab";
inline const std::string MUSIC_VOLUME = "Music Volume";
inline const std::string NICKNAME = "Nickname";
inline const std::string RENDERER = "Renderer";
inline const std::string DYNAMIC_SHADOWS = "Dynamic Shadows";
inline const std::string VIDEO_MODE = "Video Mode";
inline const std::string VSYNC = "VSync";

//! Render system used when the settings name none. The legacy GL render system is the one
//! that the scene, the shader generator and the GUI run on together on our platforms.
inline const std::string DEFAULT_RENDERER = "OpenGL Rendering Subsystem";
}

//! Everything the game reads from its data files and never changes during a match: seat
//! colours, game constants, the definitions of creatures, equipment, rooms, traps, spells,
//! skills, factions, spawn conditions and tilesets, the editor settings, and the user settings.
//! Built once at start-up; a data file that cannot be read ends the process.
class ConfigManager : public Singleton<ConfigManager>
{
public:
    //! Loads "global.cfg" and every file it names from configPath (which ends with "/"),
    //! then the user settings from userCfgFile (none when empty), then finds the keeper
    //! voices under soundsPath. A file that cannot be read is fatal (status 1).
    ConfigManager(const std::string& configPath, const std::string& userCfgFile, const std::string& soundsPath);
    ~ConfigManager();

    static const std::string DEFAULT_TILESET_NAME;

    // Game constants ("[GameConfig]" of "global.cfg")
    uint32_t getNetworkPort() const { return mNetworkPort; }
    uint32_t getClientConnectionTimeout() const { return mClientConnectionTimeout; }
    //! How long (ms) the other players of a game wait for one player's turns in all before
    //! the server drops it.
    uint32_t getClientAnswerTimeout() const { return mClientAnswerTimeout; }
    //! How long (ms) a connection may take on its whole way into the lobby (from its
    //! connection to its join) before the server drops it.
    uint32_t getHandshakeTimeout() const { return mHandshakeTimeout; }
    //! How long (ms) a player in the seat lobby may stay there without a seat before the
    //! server closes its connection (the host excepted).
    uint32_t getLobbySeatTimeout() const { return mLobbySeatTimeout; }
    uint32_t getCreatureDeathCounter() const { return mCreatureDeathCounter; }
    uint32_t getMaxCreaturesPerSeatAbsolute() const { return mMaxCreaturesPerSeatAbsolute; }
    uint32_t getMaxCreaturesPerSeatDefault() const { return mMaxCreaturesPerSeatDefault; }
    int32_t getCreatureBaseMood() const { return mCreatureBaseMood; }
    int32_t getCreatureMoodHappy() const { return mCreatureMoodHappy; }
    int32_t getCreatureMoodUpset() const { return mCreatureMoodUpset; }
    int32_t getCreatureMoodAngry() const { return mCreatureMoodAngry; }
    int32_t getCreatureMoodFurious() const { return mCreatureMoodFurious; }
    double getSlapDamagePercent() const { return mSlapDamagePercent; }
    uint32_t getSlapEffectDuration() const { return mSlapEffectDuration; }
    int64_t getTimePayDay() const { return mTimePayDay; }
    int32_t getNbTurnsFuriousMax() const { return mNbTurnsFuriousMax; }
    double getMaxManaPerSeat() const { return mMaxManaPerSeat; }
    double getClaimingWallPenalty() const { return mClaimingWallPenalty; }
    double getDigCoefGold() const { return mDigCoefGold; }
    double getDigCoefGem() const { return mDigCoefGem; }
    double getDigCoefClaimedWall() const { return mDigCoefClaimedWall; }
    int32_t getNbTurnsKoCreatureAttacked() const { return mNbTurnsKoCreatureAttacked; }
    uint32_t getNbWorkersDigSameFaceTile() const { return mNbWorkersDigSameFaceTile; }
    uint32_t getNbWorkersClaimSameTile() const { return mNbWorkersClaimSameTile; }
    const std::string& getMainMenuMusic() const { return mMainMenuMusic; }
    const std::string& getMasterServerUrl() const { return mMasterServerUrl; }

    //! The colour of a seat colour id; (1, 1, 1, 1) for an id that "global.cfg" does not define.
    const Ogre::ColourValue& getSeatColor(const std::string& seatColorId) const;
    const std::map<std::string, Ogre::ColourValue>& getSeatColors() const { return mSeatColors; }

    // Room, trap and spell parameters: converted at every look-up; a missing key is logged
    // and gives 0 or an empty text.
    double getRoomConfigDouble(const std::string& param) const;
    int32_t getRoomConfigInt32(const std::string& param) const;
    uint32_t getRoomConfigUInt32(const std::string& param) const;
    const std::string& getRoomConfigString(const std::string& param) const;
    double getTrapConfigDouble(const std::string& param) const;
    int32_t getTrapConfigInt32(const std::string& param) const;
    uint32_t getTrapConfigUInt32(const std::string& param) const;
    double getSpellConfigDouble(const std::string& param) const;
    int32_t getSpellConfigInt32(const std::string& param) const;
    uint32_t getSpellConfigUInt32(const std::string& param) const;
    //! Research points of a skill; a missing key is logged and gives 0.
    int32_t getSkillPoints(const std::string& res) const;

    //! The tileset of that name; the "Default" one for an empty name (silently) or an unknown
    //! name (logged).
    const TileSet* getTileSet(const std::string& tileSetName) const;
    const TileSetHighMap* getTileSetHighMap(const std::string& tileSetName) const;

    // User settings
    //! The stored value, else defaultValue (a missing key is logged when logIfMissing).
    std::string getUserSetting(std::size_t category, const std::string& name, const std::string& defaultValue,
        bool logIfMissing) const;
    //! Stores a setting in memory. A name or value holding "#", a tab or a line end could not
    //! be read back from the file: it is refused (logged, false).
    bool setUserSetting(std::size_t category, const std::string& name, const std::string& value);
    //! Assigns the defaults of every known setting; other entries stay.
    void setUserSettingDefaults();
    void loadUserConfig(const std::string& fileName);
    bool saveUserConfig();
    const std::string& getFilenameUserCfg() const { return mFilenameUserCfg; }
    //! Chooses the render system named by the "Renderer" setting (or the first available)
    //! and applies the Video settings it accepts; the others leave the Video settings, but
    //! for a "Video Mode" the display does not list: that is the size of the game's window,
    //! which needs no mode of the display, so it stays (as "W x H"). False when the root
    //! offers no render system at all.
    bool setupRenderSystem(Ogre::Root& root);
    //! Width and height of a video mode text: a number, "x", a number, blanks anywhere
    //! between ("1280 x  720"); what follows the height is ignored. False when it is not one.
    static bool parseVideoMode(const std::string& text, uint32_t& width, uint32_t& height);

    // -----------------------------------------------------------------------------------
    // Definition files: creatures, equipment, spawn conditions, factions, editor settings
    // (implemented in ConfigManagerDefinitions.cpp)
    // -----------------------------------------------------------------------------------
public:
    static const std::string DEFAULT_KEEPER_VOICE;

    const CreatureDefinition* getCreatureDefinition(const std::string& name) const;
    const std::map<std::string, CreatureDefinition*>& getCreatureDefinitions() const { return mCreatureDefs; }
    const Weapon* getWeapon(const std::string& name) const;
    const std::vector<Weapon*>& getWeapons() const { return mWeapons; }
    //! The spawn conditions of a class in file order; a shared empty list when it has none.
    const std::vector<const SpawnCondition*>& getCreatureSpawnConditions(const CreatureDefinition* def) const;
    uint32_t getBaseSpawnPoint() const { return mBaseSpawnPoint; }
    const CreatureDefinition* getCreatureDefinitionDefaultWorker() const { return mCreatureDefinitionDefaultWorker; }

    const std::vector<std::string>& getFactions() const { return mFactions; }
    const std::string& getDefaultWorkerClass() const { return mDefaultWorkerClass; }
    //! The worker class of a faction; a shared empty text for an unknown faction.
    const std::string& getFactionWorkerClass(const std::string& faction) const;
    //! The spawn pool of a faction in file order; a shared empty list for an unknown faction.
    const std::vector<std::string>& getFactionSpawnPool(const std::string& faction) const;

    //! Most levels the editor's list keeps, whatever capacity the settings file asks for.
    static constexpr uint32_t MAX_RECENTLY_USED_LEVELS = 100;
    //! The editor's recently used levels, oldest first; the editor changes it in place.
    boost::circular_buffer<std::string>& getRecentlyUsedLevels() { return mRecentlyUsedLevels; }
    //! Writes the editor settings into the user configuration folder, one path per line;
    //! false (logged) when no such folder is known or the file cannot be written.
    bool saveEditorSettings();
    const std::vector<std::string>& getKeeperVoices() const { return mKeeperVoices; }

private:
    bool loadCreatureDefinitions(const std::string& fileName);
    bool loadEquipements(const std::string& fileName);
    bool loadSpawnConditions(const std::string& fileName);
    bool loadFactions(const std::string& fileName);
    bool loadEditorSettings(const std::string& fileName);
    void findKeeperVoices(const std::string& soundsPath);
    //! Makes the built-in worker class "DefaultWorker" (the constructor calls it first).
    void createDefaultWorker();
    //! Deletes the creature classes, the built-in worker class, the weapons and the spawn
    //! conditions; safe to call twice.
    void deleteDefinitions();
    //! The editor settings file in the user configuration folder; empty when there is none.
    std::string getEditorSettingsUserFile() const;
    //! Reads one editor settings file into the ring; false (logged) on a format error.
    bool readEditorSettings(const std::string& fileName);

    std::map<std::string, CreatureDefinition*> mCreatureDefs;
    std::vector<Weapon*> mWeapons;
    std::map<const CreatureDefinition*, std::vector<const SpawnCondition*>> mCreatureSpawningConditions;
    CreatureDefinition* mCreatureDefinitionDefaultWorker = nullptr;
    uint32_t mBaseSpawnPoint = 10;
    std::string mDefaultWorkerClass;
    std::map<std::string, std::vector<std::string>> mFactionSpawnPool;
    std::map<std::string, std::string> mFactionDefaultWorkerClass;
    std::vector<std::string> mFactions;
    std::vector<std::string> mKeeperVoices;
    boost::circular_buffer<std::string> mRecentlyUsedLevels;
    // -----------------------------------------------------------------------------------
    // End of the definition files
    // -----------------------------------------------------------------------------------

private:
    bool loadGlobalConfig(const std::string& configPath);
    bool loadSeatColors(std::istream& is);
    bool loadConfigFileIndex(std::istream& is);
    bool loadGameConfig(std::istream& is);
    bool loadRooms(const std::string& fileName);
    bool loadTraps(const std::string& fileName);
    bool loadSpellConfig(const std::string& fileName);
    bool loadSkills(const std::string& fileName);
    bool loadTilesets(const std::string& fileName);
    bool loadTileset(std::istream& is, const std::string& tileSetName);

    //! Logs the fatal line and ends the process (status 1).
    [[noreturn]] void fatalLoadError(const std::string& text);

    std::map<std::string, Ogre::ColourValue> mSeatColors;
    std::string mConfigPath;

    std::string mFilenameCreatureDefinition;
    std::string mFilenameEquipmentDefinition;
    std::string mFilenameSpawnConditions;
    std::string mFilenameFactions;
    std::string mFilenameRooms;
    std::string mFilenameTraps;
    std::string mFilenameSpells;
    std::string mFilenameSkills;
    std::string mFilenameTilesets;
    std::string mFilenameEditorSettings;
    std::string mFilenameUserCfg;

    uint32_t mNetworkPort = 0;
    uint32_t mClientConnectionTimeout = 5000;
    uint32_t mClientAnswerTimeout = 30000;
    uint32_t mHandshakeTimeout = 20000;
    uint32_t mLobbySeatTimeout = 60000;
    uint32_t mCreatureDeathCounter = 10;
    uint32_t mMaxCreaturesPerSeatAbsolute = 30;
    uint32_t mMaxCreaturesPerSeatDefault = 10;
    int32_t mCreatureBaseMood = 1000;
    int32_t mCreatureMoodHappy = 1200;
    int32_t mCreatureMoodUpset = 0;
    int32_t mCreatureMoodAngry = -1000;
    int32_t mCreatureMoodFurious = -2000;
    double mSlapDamagePercent = 15.0;
    uint32_t mSlapEffectDuration = 15;
    int64_t mTimePayDay = 300;
    int32_t mNbTurnsFuriousMax = 120;
    double mMaxManaPerSeat = 250000.0;
    double mClaimingWallPenalty = 0.8;
    double mDigCoefGold = 5.0;
    double mDigCoefGem = 1.0;
    double mDigCoefClaimedWall = 0.5;
    int32_t mNbTurnsKoCreatureAttacked = 10;
    uint32_t mNbWorkersDigSameFaceTile = 2;
    uint32_t mNbWorkersClaimSameTile = 1;
    std::string mMainMenuMusic;
    std::string mMasterServerUrl;

    std::map<std::string, std::string> mRoomsConfig;
    std::map<std::string, std::string> mTrapsConfig;
    std::map<std::string, std::string> mSpellConfig;
    std::map<std::string, int32_t> mSkillsPoints;

    std::map<std::string, std::unique_ptr<TileSet>> mTileSets;
    std::map<std::string, std::unique_ptr<TileSetHighMap>> mTileSetsHighMap;

    //! One map per UserConfig::Category; empty until the definition files are loaded.
    std::vector<std::map<std::string, std::string>> mUserConfig;
};

#endif // BD_CONFIGMANAGER_H
