#ifndef BD_TOOLS_CATALOGUE_H
#define BD_TOOLS_CATALOGUE_H

#include <set>
#include <string>
#include <vector>

//! The names of generated content that the game's data files ask for.
struct DataNames
{
    struct CreatureClass
    {
        std::string mName;
        std::string mMesh;    // with ".mesh"
        std::string mBedMesh; // without ".mesh"
    };
    struct WeaponItem
    {
        std::string mName;
        std::string mMesh; // with ".mesh"
    };

    std::vector<CreatureClass> mCreatures;
    std::vector<WeaponItem> mWeapons;
    std::set<std::string> mMissileMeshes;   // without ".mesh"
    std::set<std::string> mTileMeshes;      // with ".mesh"
    std::set<std::string> mTileMaterials;
    std::set<std::string> mCreatureSoundFamilies; // below "Creatures/"
    std::set<std::string> mMusicTracks;     // file names
};

//! Reads the definition files of the data folder (which ends with "/"). Files that are
//! missing give no names; the caller decides whether that is an error.
DataNames readDataNames(const std::string& dataFolder);

//! A name from a data file that becomes a path below our folders: only plain names (letters,
//! digits, blanks, "_", "-", ".", and with allowFolders "/" between non-empty parts), never
//! "." or "..".
bool isPlainName(const std::string& name, bool allowFolders);

//! Splits a data-file line into words, without its comment; a trailing "\r" is dropped.
std::vector<std::string> splitDataLine(const std::string& line);

#endif // BD_TOOLS_CATALOGUE_H
