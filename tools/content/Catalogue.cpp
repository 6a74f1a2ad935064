#include "Catalogue.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>

namespace
{
std::vector<std::vector<std::string>> readWords(const std::string& fileName)
{
    std::vector<std::vector<std::string>> lines;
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
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size()
        || (line[key.size()] != '\t' && line[key.size()] != ' '))
        return std::string();
    std::string value = line.substr(key.size());
    const size_t hash = value.find('#');
    if (hash != std::string::npos)
        value.erase(hash);
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return value.substr(first, last - first + 1);
}

void readMusicLines(const std::string& fileName, const std::vector<std::string>& keys, std::set<std::string>& tracks)
{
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

    DataNames::CreatureClass* current = nullptr;
    for (const auto& words : readWords(config + "creatures.cfg"))
    {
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
    for (const DataNames::CreatureClass& c : names.mCreatures)
    {
        if (!c.mName.empty())
            classes.push_back(c);
    }
    names.mCreatures = classes;

    DataNames::WeaponItem* weapon = nullptr;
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
            if (w.size() > 5 && w.compare(w.size() - 5, 5, ".mesh") == 0)
            {
                names.mTileMeshes.insert(w);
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
    return names;
}
