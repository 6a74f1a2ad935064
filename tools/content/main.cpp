// bdcontent: writes the game's generated content (meshes, skeletons, materials, textures,
// sound effects and music) into a folder of the build. Usage: bdcontent <data folder> <output folder>
#include "Audio.h"
#include "Catalogue.h"
#include "Icon.h"
#include "Materials.h"
#include "Models.h"
#include "Sprites.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreRoot.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <fstream>
#include <memory>

namespace fs = boost::filesystem;

namespace
{
// The output paths are built by plain concatenation, so a folder has to end in exactly this
// separator: "out" becomes "out/", and adding "models/" then gives "out/models/".
std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Errors come back through ec instead of as exceptions. A folder that does not exist yet is no
// error for the removal, and missing parents are created too, so the output folder itself need not
// exist beforehand.
bool recreateFolder(const std::string& path)
{
    boost::system::error_code ec;
    fs::remove_all(path, ec);
    ec.clear();
    fs::create_directories(path, ec);
    return !ec;
}
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: bdcontent <data folder> <output folder>\n");
        return 2;
    }
    const std::string dataFolder = withSlash(argv[1]);
    const std::string outFolder = withSlash(argv[2]);
    const std::string stamp = outFolder + "content.stamp";

    const DataNames names = readDataNames(dataFolder);
    // Checked before anything is deleted, so a wrong data folder leaves the output of an earlier
    // run untouched.
    if (names.mCreatures.empty() || names.mTileMeshes.empty())
    {
        std::fprintf(stderr, "bdcontent: no creature classes or tile meshes found under %s\n", dataFolder.c_str());
        return 1;
    }

    // Stale files of an earlier run must not survive (the stamp goes first, so that an
    // interrupted run is redone).
    boost::system::error_code ec;
    fs::remove(stamp, ec);
    const std::string models = outFolder + "models/";
    const std::string materials = outFolder + "materials/";
    const std::string sounds = outFolder + "sounds/";
    const std::string music = outFolder + "music/";
    const std::string gui = outFolder + "gui/";
    for (const std::string& folder : {models, materials, sounds, music, gui})
    {
        if (!recreateFolder(folder))
        {
            std::fprintf(stderr, "bdcontent: cannot create %s\n", folder.c_str());
            return 1;
        }
    }

    // Ogre without a render system: meshes live in system memory.
    auto logManager = std::make_unique<Ogre::LogManager>();
    // The last argument suppresses the log file. The manager exists before Root, which then uses
    // it instead of creating its own, and it outlives Root because it is declared outside the
    // block.
    logManager->createLog("bdcontent.log", true, false, true);
    bool ok = true;
    {
        auto root = std::make_unique<Ogre::Root>("", "", "");
        // Mesh buffers need a buffer manager, which a render system would otherwise supply.
        auto buffers = std::make_unique<Ogre::DefaultHardwareBufferManager>();
        Ogre::MaterialManager::getSingleton().initialise();

        const ModelReport modelReport = writeModels(models, names);
        ok = modelReport.mOk && ok;
        std::printf("bdcontent: %zu meshes, %zu skeletons\n", modelReport.mMeshes.size(), modelReport.mSkeletons.size());
        // Root goes first, since its shutdown frees meshes whose buffers still need their manager.
        // Leaving this to scope exit would destroy the two in the opposite order.
        root.reset();
        buffers.reset();
    }

    // Ogre is already shut down here, so nothing from this step on may use its singletons. A
    // failed step only clears ok, so one run reports the failures of all steps.
    if (!writeMaterials(materials, gameMaterials(names)))
    {
        std::fprintf(stderr, "bdcontent: cannot write the materials\n");
        ok = false;
    }

    if (!writeSprites(gui, materials))
    {
        std::fprintf(stderr, "bdcontent: cannot write the icons and particle textures\n");
        ok = false;
    }

    const AudioReport audioReport = writeAudio(sounds, music, names);
    ok = audioReport.mOk && ok;
    std::printf("bdcontent: %zu sound and music files\n", audioReport.mFiles.size());

    if (!writeIcon(gui + "BarrowdeepIcon.png"))
    {
        std::fprintf(stderr, "bdcontent: cannot write the window icon\n");
        ok = false;
    }

    // A failed run keeps the files it wrote but leaves no stamp, so it does not count as finished.
    if (!ok)
        return 1;
    std::ofstream(stamp) << "generated\n";
    return 0;
}
