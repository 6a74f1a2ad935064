/*
 * Plays looping background music by giving each track a small fade state machine. MusicPlayer
 * decides which track should sound and calls fadeIn or fadeOut on it; the volume then moves in
 * update, which must be called regularly for a fade to progress or end. A track being replaced
 * goes on fading out by itself while the new one fades in.
 */
#include "sound/MusicPlayer.h"

#include "utils/LogManager.h"

#include <SFML/Audio/Music.hpp>

MusicTrack::MusicTrack() :
    mMusic(std::make_unique<sf::Music>()),
    mState(notLoaded),
    mVolume(FULL_VOLUME)
{
}

MusicTrack::~MusicTrack()
{
    mMusic->stop();
}

bool MusicTrack::open(const std::string& fileName)
{
    if (!mMusic->openFromFile(fileName))
        return false;
    // The first fadeIn after opening starts from this full volume, so the track is heard at full
    // level at once; after a complete fade-out it starts from 0.
    mVolume = FULL_VOLUME;
    mMusic->setVolume(mVolume);
    mMusic->setAttenuation(0.0f);
    mMusic->setLoop(true);
    mState = stopped;
    return true;
}

void MusicTrack::setVolume(float volume)
{
    mVolume = volume;
    mMusic->setVolume(volume);
}

void MusicTrack::fadeOut()
{
    if (mState != playing && mState != fadingIn)
        return;
    // The volume can be 0 here when a fade-in was started and no update has followed yet; there is
    // nothing to fade then.
    if (mVolume > 0.0f)
    {
        mState = fadingOut;
        return;
    }
    mMusic->stop();
    mState = stopped;
}

void MusicTrack::fadeIn()
{
    if (mState != stopped && mState != fadingOut)
        return;
    // A track caught while fading out keeps playing; only a stopped stream starts anew.
    if (mState == stopped)
        mMusic->play();
    mState = fadingIn;
}

void MusicTrack::update(float dt)
{
    // At 10 units per second a dt of 0.1 moves the volume by 1, so a full fade between 0 and 25
    // takes 2.5 seconds.
    const float step = FADE_RATE * dt;
    switch (mState)
    {
        case fadingIn:
            // The last step is cut to the exact limit, so a long frame can't overshoot it.
            if (mVolume + step >= FULL_VOLUME)
            {
                setVolume(FULL_VOLUME);
                mState = playing;
            }
            else
                setVolume(mVolume + step);
            break;
        case fadingOut:
            if (mVolume - step > 0.0f)
                setVolume(mVolume - step);
            else
            {
                setVolume(0.0f);
                mMusic->stop();
                mState = stopped;
            }
            break;
        default:
            break;
    }
}

MusicPlayer::MusicPlayer(const std::string& musicFolder, const std::shared_ptr<std::vector<std::string>>& trackNames) :
    mLoaded(false),
    mIsPlaying(false)
{
    BD_LOG_INF("Loading music...");
    if (trackNames)
    {
        for (const std::string& name : *trackNames)
        {
            BD_LOG_INF("Loading: " + name);
            auto track = std::make_unique<MusicTrack>();
            // A file that fails to open is left out, and its name is later treated as unknown.
            if (!track->open(musicFolder + name))
                continue;
            // A duplicate name keeps the first track.
            mTracks.emplace(name, std::move(track));
        }
    }
    if (mTracks.empty())
    {
        BD_LOG_INF("No music files loaded... no music will be played");
        return;
    }
    BD_LOG_INF("Music loading done");
    mLoaded = true;
}

MusicPlayer::~MusicPlayer()
{
    mTracks.clear();
}

void MusicPlayer::play(const std::string& trackName)
{
    if (!mLoaded)
        return;
    if (mIsPlaying)
    {
        if (trackName == mCurrentTrack)
            return;
        auto current = mTracks.find(mCurrentTrack);
        if (current != mTracks.end())
            current->second->fadeOut();
        // Cleared before the lookup, so an unknown name leaves the player not playing while the
        // old track fades out.
        mIsPlaying = false;
    }
    auto it = mTracks.find(trackName);
    if (it == mTracks.end())
        return;
    mCurrentTrack = trackName;
    it->second->fadeIn();
    mIsPlaying = true;
}

void MusicPlayer::stop()
{
    if (!mLoaded || !mIsPlaying)
        return;
    // mCurrentTrack isn't cleared, but play checks mIsPlaying first, so the same track can be
    // started again after a stop.
    auto current = mTracks.find(mCurrentTrack);
    if (current != mTracks.end())
        current->second->fadeOut();
    mIsPlaying = false;
}

void MusicPlayer::update(float dt)
{
    // Goes through all tracks, not just the current one, because earlier ones may still be fading
    // out.
    for (auto& track : mTracks)
        track.second->update(dt);
}

MusicTrack::State MusicPlayer::getTrackState(const std::string& trackName) const
{
    auto it = mTracks.find(trackName);
    return it == mTracks.end() ? MusicTrack::notLoaded : it->second->getState();
}

float MusicPlayer::getTrackVolume(const std::string& trackName) const
{
    auto it = mTracks.find(trackName);
    return it == mTracks.end() ? 0.0f : it->second->getVolume();
}

std::vector<std::string> MusicPlayer::getTrackNames() const
{
    std::vector<std::string> names;
    for (const auto& track : mTracks)
        names.push_back(track.first);
    return names;
}
