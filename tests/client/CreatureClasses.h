/*
 * Reads the creature configuration line by line, opening an entry at each Name and filling in its
 * mesh from a MeshName that follows.
 */
#ifndef BD_TESTS_CLIENT_CREATURECLASSES_H
#define BD_TESTS_CLIENT_CREATURECLASSES_H

#include "TestSupport.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

//! The creature classes of the data, in order: (class, mesh).
inline std::vector<std::pair<std::string, std::string>> creatureClasses()
{
    std::vector<std::pair<std::string, std::string>> classes;
    // A file that cannot be opened gives an empty list, not an error.
    std::ifstream file(std::string(BD_DATA_DIR) + "config/creatures.cfg");
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream words(line);
        std::string key;
        std::string value;
        // Skips lines with fewer than two words; anything after the second word is ignored.
        if (!(words >> key >> value))
            continue;
        if (key == "Name")
            classes.emplace_back(value, std::string());
        else if (key == "MeshName" && !classes.empty())
            classes.back().second = value;
    }
    return classes;
}

#endif // BD_TESTS_CLIENT_CREATURECLASSES_H
