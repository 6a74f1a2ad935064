/*
 * Writes a seat's plain values to packets and reads them back, in a full form for the whole seat
 * and a shorter one for the values that change during play. Each writer fixes the order of the
 * fields, and its reader must take them in the same order and with the same types. Both readers
 * fill temporary values first and touch the seat only after the last field has passed, and both
 * check skill numbers through readSkillType. The full form sends a fixed number of room counters,
 * while the update form sends a count before them.
 */
#include "game/SeatData.h"

#include "game/Seat.h"
#include "network/BDPacket.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>

// The counter table gets its full size here because importFromPacket writes into a new SeatData by
// index and does not grow the table. Skill 0 stands for no current research.
SeatData::SeatData() :
    mId(-1),
    mTeamId(-1),
    mMana(1000.0),
    mManaDelta(0.0),
    mStartingX(0),
    mStartingY(0),
    mNumCreaturesFighters(0),
    mNumCreaturesFightersMax(0),
    mNumCreaturesWorkers(0),
    mNumClaimedTiles(0),
    mHasGoalsChanged(true),
    mGold(0),
    mGoldMax(0),
    mNbRooms(NB_ROOM_COUNTERS, 0),
    mCurrentSkillType(static_cast<SkillType>(0)),
    mCurrentSkillProgress(0.0f)
{
}

std::string SeatData::toLogString(const Seat* seat)
{
    if (seat == nullptr)
        return "[id nullptr]";
    return "[id=" + Helper::toString(seat->mId) + "]";
}

void SeatData::setTeamId(int32_t teamId)
{
    // mAvailableTeamIds must be filled before this call, or even a proper id gets logged. Seat 2
    // given team 0 with the list {1, 2} logs twice and still ends up on team 0.
    if (std::find(mAvailableTeamIds.begin(), mAvailableTeamIds.end(), teamId) == mAvailableTeamIds.end())
        BD_LOG_ERR("Unknown team id=" + Helper::toString(teamId) + ", for seat id=" + Helper::toString(mId));
    if (teamId == 0 && mId != 0)
        BD_LOG_ERR("Invalid rogue team id for seat id=" + Helper::toString(mId));
    mTeamId = teamId;
}

uint32_t SeatData::getNbRooms(RoomType roomType) const
{
    uint32_t index = static_cast<uint32_t>(roomType);
    // Tested against the real size and not NB_ROOM_COUNTERS, because an update packet may have
    // left a shorter table.
    if (index >= mNbRooms.size())
    {
        BD_LOG_ERR("wrong index=" + Helper::toString(index) + ", size=" + Helper::toString(
            static_cast<uint32_t>(mNbRooms.size())));
        return 0;
    }
    return mNbRooms[index];
}

bool SeatData::isKnownSkillType(int32_t value)
{
    return value >= 1 && value <= MAX_SKILL_TYPE;
}

bool SeatData::startLiesOnMap(int32_t mapSizeX, int32_t mapSizeY) const
{
    // On a map 20 tiles wide, x = 19 is the last column accepted and x = 20 is refused.
    return mStartingX >= 0 && mStartingY >= 0 && mStartingX < mapSizeX && mStartingY < mapSizeY;
}

void SeatData::exportToPacket(BDPacket& packet) const
{
    // importFromPacket reads these in the same order, so a field added or moved here must be added
    // or moved there too.
    packet << mId << mTeamId << mPlayerType << mFaction << mStartingX << mStartingY << mColorId
           << mGold << mGoldMax << mMana << mManaDelta << mNumClaimedTiles << mNumCreaturesFighters
           << mNumCreaturesFightersMax << mNumCreaturesWorkers << mHasGoalsChanged;
    // Always the 17 counters, whatever the vector holds, so that the reader's fixed count holds.
    for (uint32_t i = 0; i < NB_ROOM_COUNTERS; ++i)
        packet << (i < mNbRooms.size() ? mNbRooms[i] : 0u);
    packet << static_cast<int32_t>(mCurrentSkillType) << mCurrentSkillProgress;
    // The count goes first so that the reader knows how many ids follow; it refuses more than
    // MAX_AVAILABLE_TEAM_IDS.
    packet << static_cast<uint32_t>(mAvailableTeamIds.size());
    for (int32_t teamId : mAvailableTeamIds)
        packet << teamId;
    packet << static_cast<uint32_t>(mSkillNotAllowed.size());
    for (SkillType skill : mSkillNotAllowed)
        packet << static_cast<int32_t>(skill);
}

namespace
{
// The fields of a seat packet are read into a scratch copy and applied only when the whole
// packet was read and found sound, so that a bad packet never leaves a seat half changed.
bool readSkillType(BDPacket& packet, SkillType& skill, bool allowNull)
{
    // The number is checked before the cast, and skill is written only on success, so callers must
    // not use it after a false result.
    int32_t value = 0;
    if (!(packet >> value))
        return false;
    // Zero passes only where allowNull is set: it is accepted as the current skill but refused in
    // the forbidden list. 28 is refused in both.
    if (!(SeatData::isKnownSkillType(value) || (allowNull && value == 0)))
    {
        BD_LOG_ERR("Unknown skill type=" + Helper::toString(value));
        return false;
    }
    skill = static_cast<SkillType>(value);
    return true;
}
}

bool SeatData::importFromPacket(BDPacket& packet)
{
    // A new SeatData starts with empty lists and zeroed counters, so nothing of the seat's earlier
    // state mixes with the packet.
    SeatData read;
    packet >> read.mId >> read.mTeamId >> read.mPlayerType >> read.mFaction >> read.mStartingX >> read.mStartingY
        >> read.mColorId >> read.mGold >> read.mGoldMax >> read.mMana >> read.mManaDelta >> read.mNumClaimedTiles
        >> read.mNumCreaturesFighters >> read.mNumCreaturesFightersMax >> read.mNumCreaturesWorkers
        >> read.mHasGoalsChanged;
    // One test covers the whole chain above, which relies on the packet staying in its failed
    // state after a bad read.
    if (!packet)
    {
        BD_LOG_ERR("Seat packet cut short before the room counters");
        return false;
    }
    // No count is read here because exportToPacket writes exactly NB_ROOM_COUNTERS values.
    for (uint32_t i = 0; i < NB_ROOM_COUNTERS; ++i)
    {
        if (!(packet >> read.mNbRooms[i]))
        {
            BD_LOG_ERR("Seat packet cut short in the room counters, seatId=" + Helper::toString(read.mId));
            return false;
        }
    }
    if (!readSkillType(packet, read.mCurrentSkillType, true) || !(packet >> read.mCurrentSkillProgress))
    {
        BD_LOG_ERR("Seat packet: bad current skill, seatId=" + Helper::toString(read.mId));
        return false;
    }

    uint32_t nb = 0;
    // The count is bounded before the loop, so a damaged value cannot make the list grow without
    // limit: 256 is accepted, 257 refused.
    if (!(packet >> nb) || nb > MAX_AVAILABLE_TEAM_IDS)
    {
        BD_LOG_ERR("Seat packet: bad team id count=" + Helper::toString(nb) + ", seatId=" + Helper::toString(read.mId));
        return false;
    }
    for (uint32_t i = 0; i < nb; ++i)
    {
        int32_t teamId = 0;
        if (!(packet >> teamId))
        {
            BD_LOG_ERR("Seat packet cut short in the team ids, seatId=" + Helper::toString(read.mId));
            return false;
        }
        read.mAvailableTeamIds.push_back(teamId);
    }

    // Cleared so that the team id count is not carried into the next check.
    nb = 0;
    if (!(packet >> nb) || nb > static_cast<uint32_t>(MAX_SKILL_TYPE))
    {
        BD_LOG_ERR("Seat packet: bad skill count=" + Helper::toString(nb) + ", seatId=" + Helper::toString(read.mId));
        return false;
    }
    for (uint32_t i = 0; i < nb; ++i)
    {
        SkillType skill;
        if (!readSkillType(packet, skill, false))
        {
            BD_LOG_ERR("Seat packet: bad forbidden skill, seatId=" + Helper::toString(read.mId));
            return false;
        }
        read.mSkillNotAllowed.push_back(skill);
    }

    *this = read;
    return true;
}

void SeatData::exportToPacketForUpdate(BDPacket& packet) const
{
    // Id, team, player type, faction, colour, starting tile and the two lists are left out; the
    // receiver keeps the values it has for them.
    packet << mGold << mGoldMax << mMana << mManaDelta << mNumClaimedTiles << mNumCreaturesFighters
           << mNumCreaturesFightersMax << mNumCreaturesWorkers << mHasGoalsChanged;
    packet << static_cast<uint32_t>(mNbRooms.size());
    for (uint32_t nbRoom : mNbRooms)
        packet << nbRoom;
    packet << static_cast<int32_t>(mCurrentSkillType) << mCurrentSkillProgress;
}

bool SeatData::importFromPacketForUpdate(BDPacket& packet)
{
    int32_t gold = 0;
    int32_t goldMax = 0;
    double mana = 0.0;
    double manaDelta = 0.0;
    uint32_t numClaimedTiles = 0;
    int32_t fighters = 0;
    int32_t fightersMax = 0;
    int32_t workers = 0;
    bool goalsChanged = false;

    // Each field is tested as it is read; the first failure refuses the whole update.
    if (!(packet >> gold)) { BD_LOG_ERR("is >> mGold"); return false; }
    if (!(packet >> goldMax)) { BD_LOG_ERR("is >> mGoldMax"); return false; }
    if (!(packet >> mana)) { BD_LOG_ERR("is >> mMana"); return false; }
    if (!(packet >> manaDelta)) { BD_LOG_ERR("is >> mManaDelta"); return false; }
    if (!(packet >> numClaimedTiles)) { BD_LOG_ERR("is >> mNumClaimedTiles"); return false; }
    if (!(packet >> fighters)) { BD_LOG_ERR("is >> mNumCreaturesFighters"); return false; }
    if (!(packet >> fightersMax)) { BD_LOG_ERR("is >> mNumCreaturesFightersMax"); return false; }
    if (!(packet >> workers)) { BD_LOG_ERR("is >> mNumCreaturesWorkers"); return false; }
    if (!(packet >> goalsChanged)) { BD_LOG_ERR("is >> mHasGoalsChanged"); return false; }

    uint32_t nb = 0;
    if (!(packet >> nb))
    {
        BD_LOG_ERR("is >> nb");
        return false;
    }
    // A smaller count is accepted. With 12 counters the table shrinks to 12 entries, and
    // getNbRooms then logs and returns 0 for index 12 and above.
    if (nb > NB_ROOM_COUNTERS)
    {
        BD_LOG_ERR("Room counter count=" + Helper::toString(nb) + " above " + Helper::toString(NB_ROOM_COUNTERS));
        return false;
    }
    std::vector<uint32_t> nbRooms;
    for (uint32_t i = 0; i < nb; ++i)
    {
        uint32_t nbRoom = 0;
        if (!(packet >> nbRoom))
        {
            BD_LOG_ERR("is >> nbRoom");
            return false;
        }
        nbRooms.push_back(nbRoom);
    }

    SkillType currentSkill;
    if (!readSkillType(packet, currentSkill, true))
    {
        BD_LOG_ERR("is >> mCurrentSkillType");
        return false;
    }
    float progress = 0.0f;
    if (!(packet >> progress))
    {
        BD_LOG_ERR("is >> mCurrentSkillProgress");
        return false;
    }

    // Nothing below can fail, so the seat takes either all of the update or none of it.
    mGold = gold;
    mGoldMax = goldMax;
    mMana = mana;
    mManaDelta = manaDelta;
    mNumClaimedTiles = numClaimedTiles;
    mNumCreaturesFighters = fighters;
    mNumCreaturesFightersMax = fightersMax;
    mNumCreaturesWorkers = workers;
    mHasGoalsChanged = goalsChanged;
    mNbRooms = nbRooms;
    mCurrentSkillType = currentSkill;
    mCurrentSkillProgress = progress;
    return true;
}
