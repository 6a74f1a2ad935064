/*
 * Gives the sound tests real audio files: it creates the parent folders, fills a buffer with a
 * mono sine wave and lets SFML encode it.
 */
#ifndef BD_SOUNDTESTSUPPORT_H
#define BD_SOUNDTESTSUPPORT_H

#include <SFML/Audio/OutputSoundFile.hpp>

#include <boost/filesystem.hpp>

#include <cmath>
#include <string>
#include <vector>

//! Writes a short tone to a sound file; the format follows the extension (".ogg", ".wav").
inline bool writeToneFile(const std::string& path, float seconds = 0.2f, float frequency = 440.0f)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    const unsigned rate = 22050;
    // The default 0.2 seconds give 0.2 * 22050 = 4410 samples.
    std::vector<sf::Int16> samples(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<sf::Int16>(8000.0 * std::sin(6.2831853 * frequency * i / rate));
    sf::OutputSoundFile file;
    if (!file.openFromFile(path, rate, 1))
        return false;
    file.write(samples.data(), samples.size());
    return true;
}

#endif // BD_SOUNDTESTSUPPORT_H
