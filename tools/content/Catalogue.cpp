/*
 * Collects from the game's configuration and level files the names of the meshes, sounds and music
 * that have to be generated. readDataNames drives it: readWords turns a file into lists of words
 * for the block and tile files, while readMusicLines works on raw lines because track names may
 * hold blanks. Both first ask isReadableDataFile and treat a refused file as empty. Once the
 * reading is done, dropUnsafeNames checks names with isPlainName and removes or clears those that
 * fail.
 */
#include "Catalogue.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
// Definition files are small; anything larger is not one of ours.
constexpr uintmax_t MAX_DATA_FILE_SIZE = 4u * 1024u * 1024u;

// A file that is missing or whose size cannot be read is refused silently, one above the limit
// with a message. Exactly 4 MiB still passes.
bool isReadableDataFile(const std::string& fileName)
{
    boost::system::error_code ec;
    const uintmax_t size = boost::filesystem::file_size(fileName, ec);
    if (ec)
        return false;
    if (size > MAX_DATA_FILE_SIZE)
    {
        std::fprintf(stderr, "bdcontent: ignoring %s (too large)\n", fileName.c_str());
        return false;
    }
    return true;
}

// Lines that are blank or hold only a comment are left out, so callers may use words[0] without a
// check.
std::vector<std::vector<std::string>> readWords(const std::string& fileName)
{
    std::vector<std::vector<std::string>> lines;
    if (!isReadableDataFile(fileName))
        return lines;
    std::ifstream file(fileName);
    std::string line;
    while (std::getline(file, line))
    {
        std::vector<std::string> words = splitDataLine(line);
        if (!words.empty())
            lines.push_back(std::move(words));
    }
    return lines;
}

// The text after a tab-separated key (names that may hold blanks), trimmed.
std::string valueAfterKey(const std::string& line, const std::string& key)
{
    // The key must start the line and be followed by a tab or blank. So "Music" matches neither
    // "FightMusic" nor a longer word that begins with "Music", and an indented line does not
    // match.
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size()
        || (line[key.size()] != '\t' && line[key.size()] != ' '))
        return std::string();
    std::string value = line.substr(key.size());
    // A '#' starts a comment even inside a name: "Music", a tab and "Deep Halls.ogg # calm" give
    // "Deep Halls.ogg".
    const size_t hash = value.find('#');
    if (hash != std::string::npos)
        value.erase(hash);
    const size_t first = value.find_first_not_of(" \t");
    // The "\r" of a Windows line end would otherwise stay part of the file name.
    const size_t last = value.find_last_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return value.substr(first, last - first + 1);
}

// Adds to tracks without clearing it, so that calls for several files build one set and repeated
// names merge.
void readMusicLines(const std::string& fileName, const std::vector<std::string>& keys, std::set<std::string>& tracks)
{
    if (!isReadableDataFile(fileName))
        return;
    std::ifstream file(fileName);
    std::string line;
    while (std::getline(file, line))
    {
        for (const std::string& key : keys)
        {
            const std::string value = valueAfterKey(line, key);
            if (!value.empty())
                tracks.insert(value);
        }
    }
}
}

// Accepts only listed characters, which also rules out backslashes and colons. A name of more than
// 200 characters is refused.
bool isPlainName(const std::string& name, bool allowFolders)
{
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/')
        return false;
    size_t partStart = 0;
    // Runs one step past the last character so that the final part is checked like those before a
    // "/". In "a/../b" the part "a" passes at index 1 and ".." fails at index 4.
    for (size_t i = 0; i <= name.size(); ++i)
    {
        if (i == name.size() || name[i] == '/')
        {
            if (i != name.size() && !allowFolders)
                return false;
            const std::string part = name.substr(partStart, i - partStart);
            if (part.empty() || part == "." || part == "..")
                return false;
            partStart = i + 1;
            continue;
        }
        const char c = name[i];
        // The cast matters: std::isalnum is undefined for negative values, which a plain char can
        // have for non-ASCII bytes.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '_' && c != '-' && c != '.')
            return false;
    }
    return true;
}

namespace
{
void warnUnsafe(const std::string& name)
{
    std::fprintf(stderr, "bdcontent: ignoring the name \"%s\"\n", name.c_str());
}

// Names become file names of the output: a name that could leave its folder is dropped.
void dropUnsafeNames(DataNames& names)
{
    // A creature whose own name fails is dropped entirely; if only a mesh name fails, that field
    // is cleared and the creature stays.
    std::vector<DataNames::CreatureClass> creatures;
    // Loops over copies, so that fields can be cleared before the entry goes into the new list.
    for (DataNames::CreatureClass c : names.mCreatures)
    {
        if (!isPlainName(c.mName, false))
        {
            warnUnsafe(c.mName);
            continue;
        }
        for (std::string* field : {&c.mMesh, &c.mBedMesh})
        {
            // An empty field means that no mesh was named, so it passes without a warning.
            if (!field->empty() && !isPlainName(*field, false))
            {
                warnUnsafe(*field);
                field->clear();
            }
        }
        creatures.push_back(c);
    }
    names.mCreatures = creatures;
    std::vector<DataNames::WeaponItem> weapons;
    for (DataNames::WeaponItem w : names.mWeapons)
    {
        if (!w.mMesh.empty() && !isPlainName(w.mMesh, false))
        {
            warnUnsafe(w.mMesh);
            w.mMesh.clear();
        }
        weapons.push_back(w);
    }
    names.mWeapons = weapons;
    for (std::set<std::string>* set : {&names.mMissileMeshes, &names.mTileMeshes, &names.mMusicTracks})
    {
        // erase returns the next element, so the iterator is advanced only when the name is kept.
        for (auto it = set->begin(); it != set->end();)
        {
            if (isPlainName(*it, false))
                ++it;
            else
            {
                warnUnsafe(*it);
                it = set->erase(it);
            }
        }
    }
    // Sound families are paths below a folder, hence "/" is allowed here, unlike in the sets
    // above.
    for (auto it = names.mCreatureSoundFamilies.begin(); it != names.mCreatureSoundFamilies.end();)
    {
        if (isPlainName(*it, true))
            ++it;
        else
        {
            warnUnsafe(*it);
            it = names.mCreatureSoundFamilies.erase(it);
        }
    }
}
}

// Everything from the first '#' on is cut, even in the middle of a word. Words are split at
// whitespace, which includes "\r", and the classic locale keeps that independent of the program's
// global locale.
std::vector<std::string> splitDataLine(const std::string& line)
{
    std::string text = line;
    const size_t hash = text.find('#');
    if (hash != std::string::npos)
        text.erase(hash);
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

DataNames readDataNames(const std::string& dataFolder)
{
    DataNames names;
    const std::string config = dataFolder + "config/";

    // Points at the class whose block is being read and is null outside a block, where the Name
    // and mesh keys are ignored. A push_back may move the elements, so it is set again right after
    // each one.
    DataNames::CreatureClass* current = nullptr;
    for (const auto& words : readWords(config + "creatures.cfg"))
    {
        // Within a block the first Name counts, but the last MeshName and BedMeshName. Keys
        // starting with "SoundFamily" and the seventh word of a MissileLaunch line, unless "none",
        // are collected inside and outside blocks alike.
        if (words[0] == "[Creature]")
        {
            names.mCreatures.push_back({});
            current = &names.mCreatures.back();
        }
        else if (words[0] == "[/Creature]")
            current = nullptr;
        else if (current != nullptr && words.size() >= 2 && words[0] == "Name" && current->mName.empty())
            current->mName = words[1];
        else if (current != nullptr && words.size() >= 2 && words[0] == "MeshName")
            current->mMesh = words[1];
        else if (current != nullptr && words.size() >= 2 && words[0] == "BedMeshName")
            current->mBedMesh = words[1];
        else if (words.size() >= 2 && words[0].compare(0, 11, "SoundFamily") == 0)
            names.mCreatureSoundFamilies.insert(words[1]);
        else if (words.size() >= 7 && words[0] == "MissileLaunch" && words[6] != "none")
            names.mMissileMeshes.insert(words[6]);
    }
    // A class that names no mesh of its own keeps its base class's mesh.
    std::vector<DataNames::CreatureClass> classes;
    // Blocks that never gave a Name are left out.
    for (const DataNames::CreatureClass& c : names.mCreatures)
    {
        if (!c.mName.empty())
            classes.push_back(c);
    }
    names.mCreatures = classes;

    DataNames::WeaponItem* weapon = nullptr;
    // Read in the same way as the creatures, except that an item without a name stays in the list.
    for (const auto& words : readWords(config + "equipment.cfg"))
    {
        if (words[0] == "[Equipment]")
        {
            names.mWeapons.push_back({});
            weapon = &names.mWeapons.back();
        }
        else if (words[0] == "[/Equipment]")
            weapon = nullptr;
        else if (weapon != nullptr && words.size() >= 2 && words[0] == "Name" && weapon->mName.empty())
            weapon->mName = words[1];
        else if (weapon != nullptr && words.size() >= 2 && words[0] == "MeshName")
            weapon->mMesh = words[1];
    }

    for (const auto& words : readWords(config + "tilesets.cfg"))
    {
        for (size_t i = 0; i < words.size(); ++i)
        {
            const std::string& w = words[i];
            // Looks for mesh names anywhere on the line; the length test skips a bare ".mesh".
            if (w.size() > 5 && w.compare(w.size() - 5, 5, ".mesh") == 0)
            {
                names.mTileMeshes.insert(w);
                // The word after a mesh is its material unless it starts with a digit or '-',
                // which marks a number: "A.mesh Stone" gives the material "Stone", "A.mesh -90"
                // gives none.
                if (i + 1 < words.size() && !words[i + 1].empty()
                    && !std::isdigit(static_cast<unsigned char>(words[i + 1][0])) && words[i + 1][0] != '-')
                    names.mTileMaterials.insert(words[i + 1]);
            }
        }
    }

    readMusicLines(config + "global.cfg", {"MainMenuMusic"}, names.mMusicTracks);
    boost::system::error_code ec;
    for (const char* folder : {"levels/skirmish", "levels/multiplayer"})
    {
        // A level folder that is missing or cannot be opened is skipped. Subfolders are not
        // searched.
        boost::filesystem::directory_iterator it(dataFolder + folder, ec);
        if (ec)
            continue;
        for (; it != boost::filesystem::directory_iterator(); it.increment(ec))
        {
            if (ec)
                break;
            if (it->path().extension() == ".level")
                readMusicLines(it->path().string(), {"Music", "FightMusic"}, names.mMusicTracks);
        }
    }
    // Must come last, because the lists and sets are still being filled until here.
    dropUnsafeNames(names);
    return names;
}
