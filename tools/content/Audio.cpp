/*
 * Synthesises sound effects and music from sine, square, saw and noise waves and writes them to
 * sound files. A sound is a Buffer of mono float samples at RATE, into which addTone and addNoise
 * mix notes and noise at given times, lengthening it as needed. soundMakers ties the last word of
 * a family name to a recipe of such calls, and makeTrack builds a looping track from chords.
 * writeAudio gathers the wanted names, makes the samples for each and passes them to writeOgg,
 * which tames the level and converts to 16 bits. No random state is involved, so the same names
 * give the same samples.
 */
#include "Audio.h"

#include "MeshBuilder.h"

#include <SFML/Audio/OutputSoundFile.hpp>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace
{
// Samples per second. Times in seconds become sample positions through this one value, and it is
// also the rate given to the file, so pitch and length stay right if it changes.
constexpr unsigned RATE = 22050;
constexpr float PI2 = 6.2831853f;

using Buffer = std::vector<float>;

// Deterministic white noise in [-1, 1].
float noise(uint32_t i, uint32_t seed)
{
    // Hashes the sample index, so a repeated seed repeats the same sequence; sounds that should
    // differ need different seeds.
    return hashUnit(i, seed, 17u) * 2.0f - 1.0f;
}

float midi(float note)
{
    // Equal temperament: note 69 is 440 Hz and 12 steps double the frequency, so 81 gives 880 Hz
    // and 57 gives 220 Hz.
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

Buffer silence(float seconds)
{
    return Buffer(static_cast<size_t>(seconds * RATE), 0.0f);
}

// Adds a note: waveform 0 sine, 1 soft square, 2 saw, 3 plucked (decaying harmonics).
void addTone(Buffer& out, float start, float duration, float f0, float f1, float gain, int wave, float attack = 0.01f,
    float release = 0.1f)
{
    // Neither start nor duration may be negative, as both are converted to unsigned sample counts,
    // dropping any fraction of a sample.
    const size_t first = static_cast<size_t>(start * RATE);
    const size_t count = static_cast<size_t>(duration * RATE);
    // The buffer only ever grows, so notes may overlap and come in any order. The two notes of
    // ClaimTile, 0 to 0.35 s and 0.08 to 0.48 s, leave a buffer of 0.48 s.
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    // The phase is summed sample by sample instead of being computed as frequency times time, so
    // that a gliding pitch has no jumps in the wave.
    float phase = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / RATE;
        // Glides in a straight line from f0 at the start to f1 at the end; equal values hold the
        // pitch.
        const float f = f0 + (f1 - f0) * (t / duration);
        phase += PI2 * f / RATE;
        float v;
        switch (wave)
        {
            // Squashing a sine with tanh flattens its tops without the hard edges of a true
            // square; the factor 0.7 keeps its peak near 0.7.
            case 1: v = std::tanh(std::sin(phase) * 3.0f) * 0.7f; break;
            // The fraction of the current cycle, stretched from 0..1 to -1..1.
            case 2: v = std::fmod(phase / PI2, 1.0f) * 2.0f - 1.0f; break;
            // The second and third harmonics die away faster than the fundamental, so the note
            // starts bright and grows duller as it rings out.
            case 3: v = (std::sin(phase) + 0.5f * std::sin(phase * 2) * std::exp(-t * 8) + 0.25f * std::sin(phase * 3) * std::exp(-t * 12)) * std::exp(-t * 3.0f); break;
            default: v = std::sin(phase); break;
        }
        float env = 1.0f;
        // With an attack of 0 this branch is never taken, since t starts at 0, so there is no
        // division by zero.
        if (t < attack)
            env = t / attack;
        // Multiplies instead of assigning, so that in a note shorter than attack plus release both
        // ramps count. The fade towards zero keeps the end of the note from clicking.
        if (t > duration - release)
            env *= std::max(0.0f, (duration - t) / release);
        // Adds to what is already there; overlapping notes may pass 1.0, which writeOgg evens out.
        out[first + i] += v * env * gain;
    }
}

// Adds low-passed noise with an exponential decay (thuds, rumbles, whooshes, cracks).
void addNoise(Buffer& out, float start, float duration, float gain, float smoothing, float decay, uint32_t seed)
{
    const size_t first = static_cast<size_t>(start * RATE);
    const size_t count = static_cast<size_t>(duration * RATE);
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    // State of a one-pole low-pass filter, starting from silence in each call.
    float lp = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / RATE;
        // Moves a fraction of the way to the new noise value. Near 1 the noise stays almost raw,
        // as the 0.9 of Slap; a small value such as the 0.05 of RocksFalling leaves a quieter,
        // deep rumble.
        lp += (noise(static_cast<uint32_t>(i), seed) - lp) * smoothing;
        // Three factors: the decay (at 25 the level falls to about 37% in 40 ms), a fade-in over
        // the first 2.5 ms and a fade-out over the last 20 ms. The two fades prevent clicks at the
        // ends.
        const float env = std::exp(-t * decay) * std::min(1.0f, t * 400.0f) * std::min(1.0f, (duration - t) * 50.0f);
        out[first + i] += lp * env * gain;
    }
}

// Returns false when the file cannot be opened for writing. SFML picks the encoder by the
// extension of fileName, so a name without a known one fails here too.
bool writeOgg(const std::string& fileName, const Buffer& samples, unsigned channels = 1)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    // Only buffers that peak above 0.9 are scaled: a peak of 1.8 gives 0.5, while a peak of 0.4
    // stays as it is, so quiet sounds remain quiet. An empty buffer has peak 0 and gets 1.
    const float norm = peak > 0.9f ? 0.9f / peak : 1.0f;
    std::vector<sf::Int16> pcm(samples.size());
    // After scaling, no sample exceeds 0.9 * 32767, about 29490, so the conversion cannot overflow
    // 16 bits.
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<sf::Int16>(std::lround(samples[i] * norm * 32767.0f));
    sf::OutputSoundFile file;
    if (!file.openFromFile(fileName, RATE, channels))
        return false;
    file.write(pcm.data(), pcm.size());
    return true;
}

using Maker = std::function<Buffer(uint32_t variant)>;

// Sounds by the last word of the family name; families not listed here get a neutral blip.
std::map<std::string, std::pair<int, Maker>> soundMakers()
{
    // Each entry holds the number of variants and the maker, which is called with 0 up to that
    // number less one. A count above 1 makes sense only if the maker uses its argument; otherwise
    // the files would be identical.
    std::map<std::string, std::pair<int, Maker>> m;
    // Two rising glides, the second entering 0.08 s later and higher. Variant 1 is the same a
    // semitone up.
    m["ClaimTile"] = {2, [](uint32_t v) {
        Buffer b;
        addTone(b, 0.0f, 0.35f, midi(76 + v), midi(79 + v), 0.4f, 0, 0.005f, 0.2f);
        addTone(b, 0.08f, 0.4f, midi(83 + v), midi(88 + v), 0.25f, 0, 0.005f, 0.3f);
        return b;
    }};
    // One long rumble with five short knocks on top, 0.15 s apart; variant 1 delays the knocks by
    // 0.03 s.
    m["RocksFalling"] = {2, [](uint32_t v) {
        Buffer b;
        addNoise(b, 0.0f, 1.0f, 0.9f, 0.05f, 3.5f, 11u + v);
        // The seeds run from 40 to 44 for variant 0 and from 47 to 51 for variant 1, so no two
        // knocks share their noise.
        for (int i = 0; i < 5; ++i)
            addNoise(b, 0.05f + 0.15f * i + 0.03f * v, 0.2f, 0.6f, 0.3f, 25.0f, 40u + i + v * 7);
        return b;
    }};
    m["BuildRoom"] = {1, [](uint32_t) {
        Buffer b;
        addNoise(b, 0.0f, 0.25f, 0.8f, 0.08f, 18.0f, 5u);
        addTone(b, 0.1f, 0.5f, midi(67), midi(67), 0.3f, 3);
        addTone(b, 0.2f, 0.5f, midi(74), midi(74), 0.25f, 3);
        return b;
    }};
    // The second tone stays at 1.5 times the first, 1230 over 820 Hz at the start and 1200 over
    // 800 at the end, so the interval holds while both sink.
    m["BuildTrap"] = {1, [](uint32_t) {
        Buffer b;
        addNoise(b, 0.0f, 0.15f, 0.6f, 0.6f, 30.0f, 6u);
        addTone(b, 0.0f, 0.4f, 820.0f, 800.0f, 0.3f, 3);
        addTone(b, 0.0f, 0.4f, 1230.0f, 1200.0f, 0.2f, 3);
        return b;
    }};
    m["Pickup"] = {1, [](uint32_t) {
        Buffer b;
        addTone(b, 0.0f, 0.22f, 300.0f, 700.0f, 0.5f, 0, 0.01f, 0.08f);
        return b;
    }};
    m["Drop"] = {1, [](uint32_t) {
        Buffer b;
        addTone(b, 0.0f, 0.3f, 160.0f, 60.0f, 0.7f, 0, 0.002f, 0.2f);
        addNoise(b, 0.0f, 0.15f, 0.4f, 0.1f, 25.0f, 9u);
        return b;
    }};
    // Higher variants have brighter noise (smoothing 0.15, 0.25, 0.35) and a lower blow, which
    // starts at 180, 160 or 140 Hz.
    m["Attack"] = {3, [](uint32_t v) {
        Buffer b;
        addNoise(b, 0.0f, 0.3f, 0.8f, 0.15f + 0.1f * v, 9.0f, 21u + v);
        addTone(b, 0.12f, 0.12f, 180.0f - 20.0f * v, 90.0f, 0.5f, 1, 0.002f, 0.08f);
        return b;
    }};
    m["Die"] = {1, [](uint32_t) {
        Buffer b;
        addTone(b, 0.0f, 0.9f, 220.0f, 70.0f, 0.5f, 2, 0.02f, 0.4f);
        addNoise(b, 0.0f, 0.9f, 0.2f, 0.05f, 3.0f, 31u);
        return b;
    }};
    m["Slap"] = {1, [](uint32_t) {
        Buffer b;
        addNoise(b, 0.0f, 0.15f, 1.0f, 0.9f, 35.0f, 41u);
        return b;
    }};
    m["Dig"] = {2, [](uint32_t v) {
        Buffer b;
        addNoise(b, 0.0f, 0.2f, 0.9f, 0.7f, 30.0f, 51u + v);
        addTone(b, 0.0f, 0.25f, 1500.0f + 200.0f * v, 1400.0f, 0.2f, 3);
        addNoise(b, 0.05f, 0.3f, 0.4f, 0.08f, 10.0f, 61u + v);
        return b;
    }};
    m["DepositGold"] = {1, [](uint32_t) {
        Buffer b;
        // Six quick plucks that run twice through 2200, 2500 and 2800 Hz, each overlapping the
        // next ones.
        for (int i = 0; i < 6; ++i)
            addTone(b, 0.05f * i, 0.3f, 2200.0f + 300.0f * (i % 3), 2100.0f + 300.0f * (i % 3), 0.15f, 3);
        return b;
    }};
    m["Heal"] = {1, [](uint32_t) {
        Buffer b;
        // A major chord played upwards, ending an octave above its first note.
        const float notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i)
            addTone(b, 0.1f * i, 0.6f, midi(notes[i]), midi(notes[i]), 0.25f, 0, 0.05f, 0.3f);
        return b;
    }};
    m["Defense"] = {1, [](uint32_t) {
        Buffer b;
        addTone(b, 0.0f, 0.7f, midi(55), midi(55), 0.35f, 1, 0.05f, 0.3f);
        addTone(b, 0.0f, 0.7f, midi(62), midi(62), 0.25f, 1, 0.05f, 0.3f);
        return b;
    }};
    m["Haste"] = {1, [](uint32_t) {
        Buffer b;
        addTone(b, 0.0f, 0.45f, 300.0f, 1500.0f, 0.35f, 2, 0.01f, 0.15f);
        return b;
    }};
    m["Fire"] = {1, [](uint32_t) {
        Buffer b;
        addNoise(b, 0.0f, 1.0f, 1.0f, 0.04f, 4.0f, 71u);
        addTone(b, 0.0f, 0.5f, 90.0f, 40.0f, 0.8f, 0, 0.002f, 0.3f);
        return b;
    }};
    m["Click"] = {1, [](uint32_t) {
        Buffer b;
        addTone(b, 0.0f, 0.05f, 1800.0f, 1200.0f, 0.5f, 0, 0.001f, 0.03f);
        return b;
    }};
    m["PickSelector"] = {1, [](uint32_t) {
        Buffer b;
        addTone(b, 0.0f, 0.12f, midi(81), midi(81), 0.35f, 0, 0.005f, 0.06f);
        return b;
    }};
    // Returns a maker that plays the notes one after another. It holds its own copy of them,
    // because it is kept in the map long after this function has returned.
    auto jingle = [](std::vector<float> notes, float step, int wave) {
        return [notes, step, wave](uint32_t) {
            Buffer b;
            // A note lasts 1.8 steps and fades over its last full step, so it is already fading
            // when the next one enters. Three notes at a step of 0.14 s take 0.28 + 0.252 = 0.532
            // s.
            for (size_t i = 0; i < notes.size(); ++i)
                addTone(b, step * i, step * 1.8f, midi(notes[i]), midi(notes[i]), 0.3f, wave, 0.01f, step);
            return b;
        };
    };
    m["CreatureNew"] = {1, jingle({67, 71, 74}, 0.14f, 3)};
    m["CreatureNoBed"] = {1, jingle({55, 52}, 0.3f, 1)};
    m["CreatureNoFood"] = {1, jingle({57, 56, 55}, 0.22f, 1)};
    m["WeAreUnderAttack"] = {1, jingle({72, 67, 72, 67, 72, 67}, 0.12f, 1)};
    m["GoalMet"] = {1, jingle({60, 64, 67, 72}, 0.12f, 3)};
    m["GoalFailed"] = {1, jingle({67, 63, 60}, 0.2f, 2)};
    m["Victory"] = {1, jingle({60, 64, 67, 72, 67, 72, 76}, 0.13f, 3)};
    m["Defeat"] = {1, jingle({64, 60, 57, 52}, 0.3f, 2)};
    m["AllyDefeated"] = {1, jingle({62, 57}, 0.3f, 2)};
    m["Lost"] = {1, jingle({63, 60, 56, 51, 48}, 0.32f, 2)};
    return m;
}

// A looping track: a minor chord progression with bass, pad and arpeggio. Every note ends
// inside the loop, so the end meets the start without a click.
Buffer makeTrack(float bpm, const std::vector<std::vector<float>>& chords, int barsPerChord, float brightness,
    bool drums)
{
    // Four beats make a bar. At 72 bpm a beat is 0.833 s and a bar 3.33 s, so four chords of two
    // bars each give a loop of about 26.7 s.
    const float beat = 60.0f / bpm;
    const float bar = beat * 4.0f;
    // Sets the full loop length beforehand. The notes stop short of the last bar's end, so without
    // this the track would be cut early and the loop would lose its beat.
    Buffer b = silence(bar * barsPerChord * static_cast<float>(chords.size()));
    float t = 0.0f;
    for (size_t c = 0; c < chords.size(); ++c)
    {
        // A chord needs at least one note: its first is the root for the bass, and its size
        // divides the step below.
        const std::vector<float>& chord = chords[c];
        for (int barIndex = 0; barIndex < barsPerChord; ++barIndex)
        {
            const float barStart = t + bar * barIndex;
            addTone(b, barStart, bar * 0.95f, midi(chord[0] - 12), midi(chord[0] - 12), 0.35f, 1, 0.02f, 0.3f);
            for (float note : chord)
                addTone(b, barStart, bar * 0.98f, midi(note), midi(note), 0.07f, 0, 0.4f, 0.5f);
            for (int step = 0; step < 8; ++step)
            {
                // Eight half-beat steps cycle through the chord, the last four an octave higher.
                // The chord 57, 60, 64 gives 57, 60, 64, 57, then 72, 76, 69, 72.
                const float note = chord[step % chord.size()] + (step >= 4 ? 12.0f : 0.0f);
                addTone(b, barStart + beat * 0.5f * step, beat * 0.45f, midi(note), midi(note), 0.08f * brightness, 3,
                    0.005f, 0.1f);
            }
            if (drums)
            {
                for (int k = 0; k < 4; ++k)
                {
                    // A falling thump on each beat, louder on the first and third, with a short
                    // noise tick half a beat later.
                    addTone(b, barStart + beat * k, 0.18f, 110.0f, 45.0f, k % 2 == 0 ? 0.5f : 0.25f, 0, 0.002f, 0.1f);
                    addNoise(b, barStart + beat * k + beat * 0.5f, 0.08f, 0.12f, 0.9f, 40.0f,
                        static_cast<uint32_t>(c * 16 + barIndex * 4 + k));
                }
            }
        }
        t += bar * barsPerChord;
    }
    return b;
}
}

// A file that cannot be written clears mOk and is reported on stderr, but the remaining files are
// still made. mFiles lists just those that writeOgg accepted.
AudioReport writeAudio(const std::string& soundsFolder, const std::string& musicFolder, const DataNames& names)
{
    AudioReport report;
    std::vector<std::string> spatial = {"Game/ClaimTile", "Game/RocksFalling", "Game/BuildRoom", "Game/BuildTrap",
        "Creatures/Default/Dig", "Rooms/Treasury/DepositGold", "Spells/Heal", "Spells/Defense", "Spells/Haste",
        "Traps/Cannon/Fire"};
    for (const std::string& family : names.mCreatureSoundFamilies)
        spatial.push_back("Creatures/" + family);
    for (const char* family : {"Default/Pickup", "Default/Drop", "Default/Attack", "Default/Die", "Default/Slap"})
        spatial.push_back(std::string("Creatures/") + family);
    const std::vector<std::string> relative = {"Interface/Click", "Interface/PickSelector", "Keeper/CreatureNew",
        "Keeper/CreatureNoBed", "Keeper/CreatureNoFood", "Keeper/WeAreUnderAttack", "Keeper/GoalMet",
        "Keeper/GoalFailed", "Keeper/Victory", "Keeper/Defeat", "Keeper/AllyDefeated", "Keeper/Lost"};

    std::vector<std::string> folders;
    for (const std::string& family : spatial)
        folders.push_back("Spatial/" + family);
    for (const std::string& family : relative)
        folders.push_back("Relative/Default/" + family);
    // The data files may name a family that is also listed above, such as Default/Attack. Sorting
    // must come first, since std::unique removes only neighbouring duplicates.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());

    const auto makers = soundMakers();
    for (const std::string& folder : folders)
    {
        // Only the last part selects the recipe, so families of different creatures ending in
        // "Attack" get the same sounds.
        const std::string last = folder.substr(folder.find_last_of('/') + 1);
        auto it = makers.find(last);
        const int variants = it != makers.end() ? it->second.first : 1;
        // With an error code the call does not throw; a folder that could not be made shows up
        // when its files fail to open.
        boost::system::error_code ec;
        boost::filesystem::create_directories(soundsFolder + folder, ec);
        for (int v = 0; v < variants; ++v)
        {
            Buffer samples;
            if (it != makers.end())
                samples = it->second.second(static_cast<uint32_t>(v));
            else
                addTone(samples, 0.0f, 0.2f, 600.0f, 500.0f, 0.4f, 0, 0.005f, 0.1f);
            // File numbers start at 1 while variants start at 0: Attack gives Attack1.ogg to
            // Attack3.ogg.
            const std::string file = soundsFolder + folder + "/" + last + std::to_string(v + 1) + ".ogg";
            if (writeOgg(file, samples))
                report.mFiles.push_back(file);
            else
            {
                report.mOk = false;
                std::fprintf(stderr, "bdcontent: cannot write %s\n", file.c_str());
            }
        }
    }

    // Music: the menu track first, then whatever the levels name, each with a mood of its own.
    std::set<std::string> tracks = names.mMusicTracks;
    // These three are written whatever the data names; the set absorbs repeats.
    tracks.insert("Into the Barrows.ogg");
    tracks.insert("Deep Halls.ogg");
    tracks.insert("Clash in the Dark.ogg");
    uint32_t index = 0;
    for (const std::string& track : tracks)
    {
        Buffer samples;
        const bool fight = track.find("Clash") != std::string::npos || track.find("Fight") != std::string::npos
            || track.find("Battle") != std::string::npos;
        if (track == "Into the Barrows.ogg")
            samples = makeTrack(72.0f, {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 56, 59}}, 2, 0.8f, false);
        else if (fight)
            samples = makeTrack(132.0f, {{50, 53, 57}, {48, 52, 55}, {46, 50, 53}, {45, 49, 52}}, 2, 1.2f, true);
        else
        {
            // The root runs through 45 to 49 by the track's place in the sorted set, counting menu
            // and fight tracks too, so a new name can change the key of those after it. With only
            // the three fixed tracks, "Deep Halls.ogg" is at index 1 and gets root 46.
            const float root = 45.0f + static_cast<float>(index % 5);
            // A minor chord on the root followed by three major ones: root 45 gives 45-48-52,
            // 41-45-48, 48-52-55 and 43-47-50.
            samples = makeTrack(84.0f, {{root, root + 3, root + 7}, {root - 4, root, root + 3}, {root + 3, root + 7, root + 10},
                                           {root - 2, root + 2, root + 5}},
                2, 1.0f, false);
        }
        ++index;
        // Unlike the sound folders, the music folder is not created here and must exist already.
        const std::string file = musicFolder + track;
        if (writeOgg(file, samples))
            report.mFiles.push_back(file);
        else
        {
            report.mOk = false;
            std::fprintf(stderr, "bdcontent: cannot write %s\n", file.c_str());
        }
    }
    return report;
}
