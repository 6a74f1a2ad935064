#ifndef BD_GAMETESTSUPPORT_H
#define BD_GAMETESTSUPPORT_H

// Shared by the seat, player and research tests: a server whose outgoing queue the test can
// read, the research tree built from known points, and readers of queued messages.

#include "../utils/ConfigManagerTestSupport.h"

#include "game/SkillManager.h"
#include "game/SkillType.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "utils/ConfigManager.h"

#include <memory>
#include <string>
#include <vector>

namespace GameTest
{
//! A connected server without sockets: queued messages stay in its queue for the test, and
//! messages sent at once are kept in sentNow.
class TestServer : public BDServer
{
public:
    TestServer() { setConnected(true); }

    struct Sent
    {
        Player* mPlayer;
        BDPacket mPacket;
    };
    std::vector<Sent> mSentNow;

    //! The queued messages of one type, in order.
    std::vector<const ServerNotification*> queued(ServerNotificationType type) const
    {
        std::vector<const ServerNotification*> out;
        for (const ServerNotification* notification : getQueuedNotifications())
        {
            if (notification->mType == type)
                out.push_back(notification);
        }
        return out;
    }

protected:
    bool sendPacketToPlayer(Player* player, const BDPacket& packet) override
    {
        mSentNow.push_back({ player, packet });
        return true;
    }
};

//! A copy of a message's packet positioned after its type.
inline BDPacket bodyOf(const ServerNotification& notification)
{
    BDPacket packet = notification.mPacket;
    int32_t type = -1;
    packet >> type;
    return packet;
}

//! The research points every skill costs in the test tree (the five first-tier tactic and
//! magic skills cost 0 whatever the file says).
constexpr int32_t SKILL_POINTS = 100;

//! Gives the research tree every skills-file skill at SKILL_POINTS. The tree lives as long
//! as the process, so each test that counts on these points sets them itself, whatever the
//! tests before it left there.
inline void buildSkillTree()
{
    ConfigTest::ConfigFolder folder;
    std::string skills = "[Skills]\n";
    for (int32_t value = 1; value < NB_SKILL_TYPES; ++value)
        skills += skillTypeToString(static_cast<SkillType>(value)) + " " + std::to_string(SKILL_POINTS) + "\n";
    skills += "[/Skills]\n";
    folder.write("skills.cfg", skills);
    std::unique_ptr<ConfigManager> config(new ConfigManager(folder.configPath(), "", folder.soundsPath()));
    SkillManager::readSkillPointsFromConfig();
}

inline std::vector<SkillType> skills(std::initializer_list<int32_t> values)
{
    std::vector<SkillType> out;
    for (int32_t value : values)
        out.push_back(static_cast<SkillType>(value));
    return out;
}

inline std::vector<int32_t> values(const std::vector<SkillType>& list)
{
    std::vector<int32_t> out;
    for (SkillType skill : list)
        out.push_back(static_cast<int32_t>(skill));
    return out;
}
}

#endif // BD_GAMETESTSUPPORT_H
