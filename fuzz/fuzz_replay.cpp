// Replay files: the input is the file, played back by the client as the game does (every
// record at once: the game clock runs far ahead, before the game's start and after it); then
// the menu's look at its head.

#include "ClientHarness.h"
#include "FuzzSupport.h"

#include "modes/MenuModeLoad.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(true);
    const std::string path = FuzzSupport::writeScratchFile("input.bdr", data, size);
    FuzzSupport::ClientWorld world;
    world.mClient.replay(path);
    // A handler may ask for a frame between two messages: each pass is one frame. The game's
    // start sets the clock back, as the game does: it is run ahead again each frame.
    for (int32_t frame = 0; frame < 4096 && !world.mClient.hasReplayEnded(); ++frame)
    {
        world.mClient.runClockAhead();
        world.mClient.processClientSocketMessages(0);
        world.frame();
    }

    std::string description;
    std::string message;
    MenuModeReplay::readReplayHeader(path, description, message);
    return 0;
}
