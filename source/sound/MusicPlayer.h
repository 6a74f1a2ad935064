#ifndef BD_MUSICPLAYER_H
#define BD_MUSICPLAYER_H

#include "utils/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sf
{
class Music;
}

//! One background track: a music stream opened from its file and its fade state.
class MusicTrack
{
public:
    enum State : int32_t
    {
        notLoaded = 0,
        stopped = 1,
        playing = 2,
        fadingIn = 3,
        fadingOut = 4
    };

    //! Full volume of a track, on SFML's scale of 0 to 100.
    static constexpr float FULL_VOLUME = 25.0f;
    //! Volume units per second of a fade, in and out.
    static constexpr float FADE_RATE = 10.0f;

    MusicTrack();
    ~MusicTrack();

    //! Opens the file as a looping, non-positional stream at full volume (state stopped).
    //! False when the file cannot be opened (the state stays notLoaded).
    bool open(const std::string& fileName);

    //! Starts fading out a playing track; a silent one stops at once.
    void fadeOut();
    //! Starts a stopped stream, or turns a fading-out one round, and fades it in from its
    //! current volume. Playing and fading-in tracks are left as they are.
    void fadeIn();
    //! Advances a fade by dt seconds.
    void update(float dt);

    State getState() const { return mState; }
    //! The volume last given to the stream.
    float getVolume() const { return mVolume; }

private:
    void setVolume(float volume);

    std::unique_ptr<sf::Music> mMusic;
    State mState;
    float mVolume;
};

//! Plays one looping background track at a time and cross-fades when the track changes.
//! Tracks are opened once at construction and stay open until the player goes.
class MusicPlayer : public Singleton<MusicPlayer>
{
public:
    //! musicFolder ends with "/"; each name is a file in it (the names of the "Music" resources).
    MusicPlayer(const std::string& musicFolder, const std::shared_ptr<std::vector<std::string>>& trackNames);
    virtual ~MusicPlayer();

    //! Fades the named track in (the current one out). The current track asked for again
    //! plays on; an unknown name only fades out what was playing.
    void play(const std::string& trackName);
    //! Fades the current track out; its name is kept.
    void stop();
    //! Advances every fade; once per frame with the seconds since the last one.
    void update(float dt);

    bool isLoaded() const { return mLoaded; }
    bool isPlaying() const { return mIsPlaying; }
    const std::string& getCurrentTrack() const { return mCurrentTrack; }
    //! The state of a loaded track, notLoaded for an unknown name.
    MusicTrack::State getTrackState(const std::string& trackName) const;
    //! The volume of a loaded track, 0 for an unknown name.
    float getTrackVolume(const std::string& trackName) const;
    //! Names of the tracks that could be opened, in name order.
    std::vector<std::string> getTrackNames() const;

private:
    std::map<std::string, std::unique_ptr<MusicTrack>> mTracks;
    bool mLoaded;
    std::string mCurrentTrack;
    bool mIsPlaying;
};

#endif // BD_MUSICPLAYER_H
