/*
 * Loads sound files from a folder tree into families and plays a random member of a family on
 * request. The cache owns each GameSound, while the family maps and the queue hold plain pointers
 * into it. Spatial sounds start at once at their place if the listener is near enough. Relative
 * sounds pass through a queue whose front is the one being heard, and setListenerPosition moves
 * that queue on, so it must be called regularly.
 */
#include "sound/SoundEffectsManager.h"

#include "utils/ConfigManager.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"
#include "utils/ResourceManager.h"

#include <SFML/Audio/Listener.hpp>
#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>

#include <boost/filesystem.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

namespace
{
const std::string SPATIAL_ROOT = "Spatial/";
const std::string RELATIVE_ROOT = "Relative/";
// Keeps the spatial and the relative copy of one file apart in the cache.
const std::string SPATIAL_KEY_SUFFIX = "_spatial";

// Spatial sounds: heard from the listener, fading with distance.
constexpr float SPATIAL_VOLUME = 100.0f;
constexpr float SPATIAL_ATTENUATION = 3.0f;
constexpr float SPATIAL_MIN_DISTANCE = 3.0f;
// Relative sounds: at the listener, at a fixed level.
constexpr float RELATIVE_VOLUME = 30.0f;
// Zero attenuation makes the level independent of distance.
constexpr float RELATIVE_ATTENUATION = 0.0f;

// Sorted names of the sub-folders of a folder; false when it cannot be listed.
bool listSubFolders(const std::string& folder, std::vector<std::string>& names)
{
    // The error_code overloads report failure through ec instead of throwing.
    boost::system::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (; it != fs::directory_iterator(); it.increment(ec))
    {
        if (ec)
            return false;
        // A separate code, so an entry whose status can't be read is skipped without ending the
        // listing.
        boost::system::error_code statusEc;
        if (fs::is_directory(it->path(), statusEc))
            names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the load order repeatable.
    std::sort(names.begin(), names.end());
    return true;
}

// Sorted full paths of the regular files of a folder with the sound extension; false when it
// cannot be listed.
bool listSoundFiles(const std::string& folder, std::vector<std::string>& files)
{
    boost::system::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (; it != fs::directory_iterator(); it.increment(ec))
    {
        if (ec)
            return false;
        boost::system::error_code statusEc;
        // The comparison is case-sensitive: a file ending in ".OGG" is not picked up.
        if (fs::is_regular_file(it->path(), statusEc)
            && it->path().extension().string() == SoundEffectsManager::SOUND_FILE_EXTENSION)
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return true;
}
}

const std::string SoundEffectsManager::SOUND_FILE_EXTENSION = ".ogg";

GameSound::GameSound() = default;

GameSound::~GameSound()
{
    // The voice must go before the buffer it plays.
    if (mSound)
        mSound->stop();
    mSound.reset();
    mBuffer.reset();
}

// Either service may be absent. Without the configuration service there are no voices, so no
// relative families are loaded.
SoundEffectsManager::SoundEffectsManager()
{
    std::string soundsFolder;
    if (ResourceManager* resources = ResourceManager::getSingletonPtr())
        soundsFolder = resources->getSoundPath();
    std::vector<std::string> voices;
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
        voices = config->getKeeperVoices();
    loadAll(soundsFolder, voices);
}

SoundEffectsManager::SoundEffectsManager(const std::string& soundsFolder, const std::vector<std::string>& keeperVoices)
{
    loadAll(soundsFolder, keeperVoices);
}

SoundEffectsManager::~SoundEffectsManager()
{
    // The pointers are dropped before the cache that owns the sounds, so none of them is left
    // dangling.
    mRelativeQueue.clear();
    mSpatialSounds.clear();
    mRelativeSounds.clear();
    mSoundCache.clear();
}

void SoundEffectsManager::loadAll(const std::string& soundsFolder, const std::vector<std::string>& keeperVoices)
{
    // Spatial families are named by their path below the root, relative ones with the voice in
    // front, which is how playRelativeSound looks them up.
    loadSoundFamilies(mSpatialSounds, soundsFolder + SPATIAL_ROOT, "", true);
    for (const std::string& voice : keeperVoices)
        loadSoundFamilies(mRelativeSounds, soundsFolder + RELATIVE_ROOT + voice, voice, false);
}

// Walks the tree recursively and names each family by its path. With the prefix "Default", the
// files in Interface/Click below that folder form the family "Default/Interface/Click". Files
// lying directly in the starting folder belong to no family and aren't loaded.
void SoundEffectsManager::loadSoundFamilies(std::map<std::string, std::vector<GameSound*>>& families,
    const std::string& folder, const std::string& familyPrefix, bool spatial)
{
    std::vector<std::string> subFolders;
    if (!listSubFolders(folder, subFolders))
    {
        BD_LOG_INF("Could not find sounds in directory=" + folder);
        return;
    }
    for (const std::string& name : subFolders)
    {
        const std::string path = folder + "/" + name;
        const std::string family = familyPrefix.empty() ? name : familyPrefix + "/" + name;
        // A folder may hold both sub-folders and sounds. The recursion ends at folders without
        // sub-folders, where the name list is empty.
        loadSoundFamilies(families, path, family, spatial);

        std::vector<std::string> files;
        if (!listSoundFiles(path, files))
        {
            BD_LOG_ERR("Cannot load sounds from=" + path);
            continue;
        }
        // A folder without sound files gets no entry, so asking for it counts as an unknown
        // family.
        if (files.empty())
            continue;

        // The entry is made before any file is loaded; if they all fail it stays empty, which is
        // why the play methods check for an empty family.
        std::vector<GameSound*>& sounds = families[family];
        for (const std::string& file : files)
        {
            GameSound* sound = createSound(file, spatial);
            if (sound == nullptr)
            {
                BD_LOG_ERR("Cannot load sound=" + file);
                continue;
            }
            BD_LOG_INF("Sound loaded family=" + family + ", filename=" + file);
            sounds.push_back(sound);
        }
    }
}

GameSound* SoundEffectsManager::createSound(const std::string& fileName, bool spatial)
{
    // The same file may be wanted in both kinds, and their settings differ, so each kind has its
    // own voice and buffer.
    const std::string key = spatial ? fileName + SPATIAL_KEY_SUFFIX : fileName;
    auto it = mSoundCache.find(key);
    if (it != mSoundCache.end())
        return it->second.get();

    auto sound = std::make_unique<GameSound>();
    sound->mBuffer = std::make_unique<sf::SoundBuffer>();
    // Nothing is cached on failure, so a later call for this file tries to load it again.
    if (!sound->mBuffer->loadFromFile(fileName))
        return nullptr;

    sound->mFileName = fileName;
    // sf::Sound refers to the buffer without copying it. The buffer sits on the heap, so its
    // address holds when the GameSound pointer is moved into the cache.
    sound->mSound = std::make_unique<sf::Sound>(*sound->mBuffer);
    sound->mSound->setLoop(false);
    if (spatial)
    {
        sound->mSound->setRelativeToListener(false);
        sound->mSound->setVolume(SPATIAL_VOLUME);
        sound->mSound->setAttenuation(SPATIAL_ATTENUATION);
        sound->mSound->setMinDistance(SPATIAL_MIN_DISTANCE);
    }
    else
    {
        sound->mSound->setRelativeToListener(true);
        sound->mSound->setVolume(RELATIVE_VOLUME);
        sound->mSound->setAttenuation(RELATIVE_ATTENUATION);
    }
    // Taken before the move below empties the unique_ptr; the pointer is valid as long as the
    // cache entry lives.
    GameSound* result = sound.get();
    mSoundCache.emplace(key, std::move(sound));
    return result;
}

// The list must not be empty, or size() - 1 wraps round; both callers check this first.
GameSound* SoundEffectsManager::pickRandom(const std::vector<GameSound*>& sounds) const
{
    const uint32_t index = Random::uniformUInt(0, static_cast<uint32_t>(sounds.size() - 1));
    return sounds[index];
}

void SoundEffectsManager::playSpatialSound(const std::string& family, float x, float y, float z)
{
    auto it = mSpatialSounds.find(family);
    if (it == mSpatialSounds.end())
    {
        BD_LOG_ERR("Couldn't find sound family=" + logText(family));
        return;
    }
    if (it->second.empty())
    {
        BD_LOG_ERR("No sound found for sound family=" + logText(family));
        return;
    }
    GameSound* sound = pickRandom(it->second);
    sf::Sound& voice = *sound->mSound;

    // Too far from the listener: the sound is heard only within a horizontal radius of the
    // listener's height times the square root of 2.
    if (voice.getAttenuation() > 0.0f)
    {
        // For a listener at height 10 the limit is 200: offsets of 10 and 10 give exactly 200 and
        // are still played, while 15 and 0 give 225 and are dropped. The height z of the sound
        // plays no part.
        const sf::Vector3f listener = sf::Listener::getPosition();
        const float dx = listener.x - x;
        const float dy = listener.y - y;
        if (dx * dx + dy * dy > 2.0f * listener.z * listener.z)
            return;
    }
    voice.setPosition(x, y, z);
    // A file never plays twice at once: a playing sound starts again at the new place.
    voice.stop();
    voice.play();
}

// Looks for the family under the chosen voice, then under the default one. A family that exists
// for the chosen voice but is empty ends the request without that second lookup.
void SoundEffectsManager::playRelativeSound(const std::string& family)
{
    std::string voiceName;
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
        voiceName = config->getUserSetting(UserConfig::game, UserConfig::KEEPER_VOICE, "", true);

    auto it = mRelativeSounds.find(voiceName + "/" + family);
    if (it == mRelativeSounds.end())
        it = mRelativeSounds.find(ConfigManager::DEFAULT_KEEPER_VOICE + "/" + family);
    if (it == mRelativeSounds.end())
    {
        BD_LOG_ERR("Couldn't find sound family=" + logText(family));
        return;
    }
    if (it->second.empty())
        return;

    GameSound* sound = pickRandom(it->second);
    // An empty queue means nothing is being heard, so the sound starts now. Otherwise it waits
    // behind the others, and the same sound may stand in the queue more than once.
    if (mRelativeQueue.empty())
        sound->mSound->play();
    mRelativeQueue.push_back(sound);
}

void SoundEffectsManager::setListenerPosition(const Ogre::Vector3& position, const Ogre::Quaternion& orientation)
{
    sf::Listener::setPosition(position.x, position.y, position.z);
    // An Ogre camera looks along its negative z axis, hence the minus sign.
    const Ogre::Vector3 direction = -orientation.zAxis();
    sf::Listener::setDirection(direction.x, direction.y, direction.z);

    if (mRelativeQueue.empty())
        return;
    // Any status other than Playing counts as finished, so a sound that never started doesn't
    // block the queue.
    if (mRelativeQueue.front()->mSound->getStatus() == sf::Sound::Playing)
        return;
    // The finished sound leaves first, so that the front is again the one being played.
    mRelativeQueue.pop_front();
    if (!mRelativeQueue.empty())
        mRelativeQueue.front()->mSound->play();
}
