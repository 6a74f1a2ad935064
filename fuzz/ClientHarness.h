#ifndef BD_FUZZ_CLIENTHARNESS_H
#define BD_FUZZ_CLIENTHARNESS_H

// The game client without screens: a client map and a BDClient whose screen switches happen
// at once (the frame that would do it is not there), with chat and events dropped. It holds a
// game view as the scene does: made once, a second one on the same game is a crash (the
// scene's textures exist already). A number that is not finite reaching a render request
// (which the scene library would end the program on) aborts, so that the fuzzer reports it.

#include "gamemap/GameMap.h"
#include "gamemap/GameMapType.h"
#include "network/BDClient.h"
#include "network/BDPacket.h"
#include "network/EventMessage.h"
#include "render/RenderManager.h"

#include <SFML/System/Time.hpp>

#include <cstdint>
#include <cstdlib>

namespace FuzzSupport
{
class FuzzClient : public BDClient
{
public:
    //! Hands one message (positioned after its type) to the handlers.
    bool handle(ServerNotificationType type, BDPacket& packet) { return processMessage(type, packet); }

    //! Stops the game clock far ahead, so that a replay's records all come due at once.
    void runClockAhead()
    {
        pauseGameClock();
        mGameTimeAccumulated = sf::milliseconds(1 << 30);
    }

    void addEventMessage(EventMessage* message) override { delete message; }

protected:
    int32_t getCurrentModeType() const override { return mMode; }
    void requestMode(int32_t modeType) override { mMode = modeType; }
    void showChatMessage(const ChatMessage&) override {}
    void startGameView(const Ogre::Vector3&) override
    {
        if (mGameView)
            std::abort();
        mGameView = true;
    }

private:
    int32_t mMode = -1;
    bool mGameView = false;
};

//! A client map with its client, as the frame listener owns them.
struct ClientWorld
{
    ClientWorld() : mMap(false, GameMapType::gameMap)
    {
        RenderManager::setNonFiniteHook([](const std::string&, const std::string&) { std::abort(); });
        mMap.setLocalPlayerNick("Fuzzer");
        mClient.setGameMap(&mMap);
        // The messages come as from the program's own server, the one that may open the editor
        // (a replay forgets it).
        mClient.markOwnServer();
    }
    //! A frame's work on the client map, as the frame listener does it between the network's
    //! steps: deletions, then the walks and animations of a sixtieth of a second.
    void frame()
    {
        mMap.processDeletionQueue();
        mMap.updateAnimations(1.0f / 60.0f);
    }

    ~ClientWorld()
    {
        mClient.disconnect(false);
        mClient.deleteEditorContainer();
        mMap.clearAll();
    }

    GameMap mMap;
    FuzzClient mClient;
};
}

#endif // BD_FUZZ_CLIENTHARNESS_H
