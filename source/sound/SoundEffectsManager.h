#ifndef BD_SOUNDEFFECTSMANAGER_H
#define BD_SOUNDEFFECTSMANAGER_H

#include "utils/Singleton.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sf
{
class Sound;
class SoundBuffer;
}

//! Families of relative sounds that the program itself asks for; the server sends the
//! keeper announcements by these names.
namespace SoundRelative
{
inline const std::string INTERFACE_CLICK = "Interface/Click";
inline const std::string INTERFACE_PICK_SELECTOR = "Interface/PickSelector";
inline const std::string KEEPER_CREATURE_NEW = "Keeper/CreatureNew";
inline const std::string KEEPER_CREATURE_NO_BED = "Keeper/CreatureNoBed";
inline const std::string KEEPER_CREATURE_NO_FOOD = "Keeper/CreatureNoFood";
inline const std::string KEEPER_WE_ARE_UNDER_ATTACK = "Keeper/WeAreUnderAttack";
inline const std::string KEEPER_GOAL_MET = "Keeper/GoalMet";
inline const std::string KEEPER_GOAL_FAILED = "Keeper/GoalFailed";
inline const std::string KEEPER_VICTORY = "Keeper/Victory";
inline const std::string KEEPER_DEFEAT = "Keeper/Defeat";
inline const std::string KEEPER_ALLY_DEFEATED = "Keeper/AllyDefeated";
inline const std::string KEEPER_LOST = "Keeper/Lost";
}

//! One sound file decoded into memory, with the one voice that plays it.
struct GameSound
{
    GameSound();
    ~GameSound();

    std::unique_ptr<sf::SoundBuffer> mBuffer;
    std::unique_ptr<sf::Sound> mSound;
    std::string mFileName;
};

//! Plays the client's short sounds: spatial ones at a place of the world, heard from the
//! listener at the camera, and relative ones (interface clicks, keeper announcements),
//! spoken one after another by the chosen keeper voice. A request names a family (a folder
//! of sound files) and one of its files is picked at random.
class SoundEffectsManager : public Singleton<SoundEffectsManager>
{
public:
    //! Extension of the sound files a family folder holds.
    static const std::string SOUND_FILE_EXTENSION;

    //! Loads every family from the resource service's sounds folder, with the keeper
    //! voices found by the configuration service.
    SoundEffectsManager();
    //! Loads every family from soundsFolder (ending with "/") for the given keeper voices.
    SoundEffectsManager(const std::string& soundsFolder, const std::vector<std::string>& keeperVoices);
    virtual ~SoundEffectsManager();

    //! Plays a sound of a family below "Spatial/" at a place of the world.
    void playSpatialSound(const std::string& family, float x, float y, float z);
    //! Queues a sound of a family of the chosen keeper voice (or of "Default"); relative
    //! sounds play one after another.
    void playRelativeSound(const std::string& family);
    //! Moves the listener to the camera and starts the next queued relative sound when the
    //! previous one has ended. Once per frame.
    void setListenerPosition(const Ogre::Vector3& position, const Ogre::Quaternion& orientation);

    //! Loads the families found below folder into families; deeper folders first.
    void loadSoundFamilies(std::map<std::string, std::vector<GameSound*>>& families, const std::string& folder,
        const std::string& familyPrefix, bool spatial);
    //! The cached sound of that file and kind, loaded on first use; null when the file
    //! does not load.
    GameSound* createSound(const std::string& fileName, bool spatial);

    const std::map<std::string, std::vector<GameSound*>>& getSpatialFamilies() const { return mSpatialSounds; }
    const std::map<std::string, std::vector<GameSound*>>& getRelativeFamilies() const { return mRelativeSounds; }
    //! Queued relative sounds; the first one is the one playing.
    const std::list<GameSound*>& getRelativeQueue() const { return mRelativeQueue; }
    //! Number of distinct sounds loaded (one per file and kind).
    std::size_t getCachedSoundCount() const { return mSoundCache.size(); }

private:
    void loadAll(const std::string& soundsFolder, const std::vector<std::string>& keeperVoices);
    GameSound* pickRandom(const std::vector<GameSound*>& sounds) const;

    std::map<std::string, std::vector<GameSound*>> mSpatialSounds;
    std::map<std::string, std::vector<GameSound*>> mRelativeSounds;
    std::map<std::string, std::unique_ptr<GameSound>> mSoundCache;
    std::list<GameSound*> mRelativeQueue;
};

#endif // BD_SOUNDEFFECTSMANAGER_H
