#ifndef BD_SEATDATA_H
#define BD_SEATDATA_H

#include "rooms/RoomType.h"

#include <cstdint>
#include <string>
#include <vector>

class BDPacket;
class Seat;

//! Research items; the full enumeration and its names live in game/SkillType.h.
enum class SkillType : int32_t;

//! The plain values of a seat: what travels to the clients in the seat packets and what the
//! level file keeps. Seat adds the references and lists that stay on one side.
class SeatData
{
public:
    //! Room counters kept per RoomType.
    static constexpr uint32_t NB_ROOM_COUNTERS = NB_ROOM_TYPES;
    //! Highest research item number (1 to 27 are the skills; 0 is none).
    static constexpr int32_t MAX_SKILL_TYPE = 27;
    //! Most team ids a packet may announce for one seat (a level cannot hold more seats).
    static constexpr uint32_t MAX_AVAILABLE_TEAM_IDS = 256;

    SeatData();

    //! "[id=" + id + "]", or "[id nullptr]" for a null seat.
    static std::string toLogString(const Seat* seat);

    //! Sets mTeamId in every case; logs an id that is not among mAvailableTeamIds, and the
    //! rogue team 0 on any other seat.
    void setTeamId(int32_t teamId);

    //! The counter of that room kind; 0 (after a log) outside the table.
    uint32_t getNbRooms(RoomType roomType) const;

    //! A number that names a research item (1 to 27).
    static bool isKnownSkillType(int32_t value);

    //! Whether the starting tile lies on a map of that size: 0 <= x < mapSizeX and
    //! 0 <= y < mapSizeY. (0, 0), "unset" in a level file, lies on any map that has tiles.
    bool startLiesOnMap(int32_t mapSizeX, int32_t mapSizeY) const;

    //! The full packet, sent once per seat with the level.
    void exportToPacket(BDPacket& packet) const;
    //! Reads a full packet into a fresh seat; false (seat to be dropped) when a field is
    //! missing, a count is larger than what follows or than a seat can hold, or a skill
    //! number names no research item.
    bool importFromPacket(BDPacket& packet);

    //! The update packet, sent every turn for the client's own seat.
    void exportToPacketForUpdate(BDPacket& packet) const;
    //! Reads an update packet; on any bad field nothing changes and the result is false.
    bool importFromPacketForUpdate(BDPacket& packet);

    int32_t getId() const { return mId; }
    int32_t getTeamId() const { return mTeamId; }
    const std::string& getPlayerType() const { return mPlayerType; }
    const std::string& getFaction() const { return mFaction; }
    const std::string& getColorId() const { return mColorId; }
    double getMana() const { return mMana; }
    int32_t getGold() const { return mGold; }
    const std::vector<int32_t>& getAvailableTeamIds() const { return mAvailableTeamIds; }
    const std::vector<SkillType>& getSkillNotAllowed() const { return mSkillNotAllowed; }

    // Members in declaration order; readers and writers elsewhere use them directly.
    int32_t mId;
    int32_t mTeamId;
    std::string mPlayerType;
    std::string mFaction;
    double mMana;
    double mManaDelta;
    int32_t mStartingX;
    int32_t mStartingY;
    int32_t mNumCreaturesFighters;
    int32_t mNumCreaturesFightersMax;
    int32_t mNumCreaturesWorkers;
    std::string mColorId;
    std::vector<int32_t> mAvailableTeamIds;
    uint32_t mNumClaimedTiles;
    bool mHasGoalsChanged;
    int32_t mGold;
    int32_t mGoldMax;
    std::vector<uint32_t> mNbRooms;
    std::vector<SkillType> mSkillNotAllowed;
    SkillType mCurrentSkillType;
    float mCurrentSkillProgress;
};

#endif // BD_SEATDATA_H
