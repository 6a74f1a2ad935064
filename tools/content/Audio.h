#ifndef BD_TOOLS_AUDIO_H
#define BD_TOOLS_AUDIO_H

#include "Catalogue.h"

#include <string>
#include <vector>

struct AudioReport
{
    std::vector<std::string> mFiles;
    bool mOk = true;
};

//! Writes the sound families below soundsFolder ("Spatial/...", "Relative/Default/...")
//! and the music tracks into musicFolder; both end with "/".
AudioReport writeAudio(const std::string& soundsFolder, const std::string& musicFolder, const DataNames& names);

#endif // BD_TOOLS_AUDIO_H
