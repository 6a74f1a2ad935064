/*
 * Keeps the values of a creature class, reads them from definition text, writes them back as the
 * difference from a base class and passes them through packets. Reading goes through update(),
 * which hands the experience, affinity and list blocks to small readers; these report whether they
 * met the end of the whole class, so that update() stops in time. Writer and reader must agree on
 * keys, on the order of values and on how lists are merged, since a written difference gives the
 * same class only when read onto the same base. Fees, level stats and needed experience are
 * computed on request from the stored values.
 */
#include "entities/CreatureDefinition.h"

#include "entities/DefinitionText.h"
#include "network/BDPacket.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <ostream>
#include <sstream>

namespace
{
// These words stand both in definition files and in packets, so a changed word is no longer
// understood by older files or by the other end of a connection.
const std::string JOB_WORKER = "Worker";
const std::string JOB_FIGHTER = "Fighter";

const std::string TAG_END_CREATURE = "[/Creature]";
const std::string TAG_END_FILE = "[/CreatureDefinitions]";
// Accepted as the end of a class block by the sub-block readers, as older files wrote it.
const std::string TAG_END_CREATURES = "[/Creatures]";
//! A line of a skill, behaviour or mood block that empties the list gathered so far (the
//! inherited entries): the writer uses it when a class's list is not its base's list plus
//! further entries.
const std::string LINE_CLEAR = "[Clear]";

// Lets a sub-block reader notice that its own closing tag is missing before it swallows the next
// class.
bool isEndOfBlock(const std::string& token)
{
    return token == TAG_END_CREATURE || token == TAG_END_FILE || token == TAG_END_CREATURES;
}

//! How a sub-block reader stopped.
enum class SubBlockEnd
{
    ownTag,     //!< its own closing tag (or the end of the stream)
    classBlock  //!< the closing tag of the whole class block: the class ends as well
};

using DefinitionText::fmt;

// Fills the table by position, from the first entry on. A block with three numbers replaces
// entries 0 to 2 and leaves the others as they were, inherited or default. The opening tag must
// already have been read.
SubBlockEnd readXPTable(std::istream& file, const std::string& className, std::vector<double>& xpTable)
{
    uint32_t i = 0;
    std::string token;
    while (file >> token)
    {
        // "[/Stats]" is accepted too as the end of the table.
        if (token == "[/XP]" || token == "[/Stats]")
            return SubBlockEnd::ownTag;
        if (isEndOfBlock(token))
            return SubBlockEnd::classBlock;
        // The bound protects the table, whose size is fixed. Surplus numbers are logged and
        // dropped, and reading goes on to the closing tag.
        if (i < CreatureDefinition::NB_XP_ENTRIES)
        {
            xpTable[i] = Helper::toDouble(token);
        }
        else
        {
            BD_LOG_ERR("creatureDef=" + logText(className) + ", i=" + std::to_string(i));
        }
        ++i;
    }
    return SubBlockEnd::ownTag;
}

// Reads entries of three words: room, likeness and efficiency. Unlike the list blocks, this one
// replaces what was inherited, so an empty block leaves the class without affinities.
SubBlockEnd readRoomAffinity(std::istream& file, std::vector<CreatureRoomAffinity>& affinities)
{
    affinities.clear();
    std::string tokens[3];
    while (file.good())
    {
        // The closing tag is looked for at each of the three words, so an entry cut short is
        // dropped rather than filled up with the tag.
        for (std::string& token : tokens)
        {
            if (!(file >> token))
                return SubBlockEnd::ownTag;
            if (token == "[/RoomAffinity]")
                return SubBlockEnd::ownTag;
            if (isEndOfBlock(token))
                return SubBlockEnd::classBlock;
        }
        CreatureRoomAffinity affinity;
        affinity.mRoomType = RoomTypeNames::fromName(tokens[0]);
        if (affinity.mRoomType == RoomType::nullRoomType)
        {
            BD_LOG_ERR("Unknown room name=" + logText(tokens[0]));
            // The three words are already consumed, so the next entry is read from its start.
            continue;
        }
        if (affinities.size() >= CreatureDefinition::MAX_LIST_ENTRIES)
        {
            BD_LOG_ERR("Too many room affinities, room=" + logText(tokens[0]));
            continue;
        }
        affinity.mLikeness = Helper::toInt(tokens[1]);
        affinity.mEfficiency = Helper::toDouble(tokens[2]);
        // Descending likeness; among equal likeness the entry read last comes first.
        auto it = affinities.begin();
        // Stops at the first entry whose likeness is not greater. Reading A with 5, B with 3 and
        // then C with 3 gives A, C, B. The writer reverses equal entries because of this.
        while (it != affinities.end() && it->mLikeness > affinity.mLikeness)
            ++it;
        affinities.insert(it, affinity);
    }
    return SubBlockEnd::ownTag;
}

// Adds lines to the list it is given, which already holds the inherited entries when a base was
// read before. Whole lines are read because the number of columns differs from kind to kind.
SubBlockEnd readKindLines(std::istream& file, const std::string& closingTag, std::vector<CreatureKindLine>& list)
{
    if (!file.good())
    {
        BD_LOG_ERR("input file invalid");
        return SubBlockEnd::ownTag;
    }
    // The rest of the opening tag's line.
    std::string line;
    // The stream must stand on the line of the opening tag. If it were already on the next line,
    // the first entry would be lost here.
    std::getline(file, line);
    while (file.good())
    {
        if (!Helper::readNextNonBlankLine(file, line))
            break;
        // The tag is compared with the whole line, so it has to stand alone on it.
        if (line == closingTag)
            return SubBlockEnd::ownTag;
        if (isEndOfBlock(line))
            return SubBlockEnd::classBlock;
        // Drops the inherited entries and those read so far in this block; lines after it start a
        // new list.
        if (line == LINE_CLEAR)
        {
            list.clear();
            continue;
        }
        // A kind's name is a plain word: a line that starts with a tag is a broken block.
        CreatureKindLine entry;
        // The order of the tests matters: fromLine succeeds only with a name of at least one
        // character, and only then may its first character be looked at. A full list or a bad line
        // is logged and skipped, not treated as the end of the block.
        if (list.size() >= CreatureDefinition::MAX_LIST_ENTRIES || !CreatureKindLine::fromLine(line, entry)
            || entry.mName[0] == '[')
        {
            BD_LOG_ERR("line=" + logText(line));
            continue;
        }
        list.push_back(std::move(entry));
    }
    return SubBlockEnd::ownTag;
}

//! Writes a skill, behaviour or mood block for a class whose list differs from its base's:
//! only the further entries when the base's list is the start of this one, else "[Clear]"
//! and the whole list, so that reading the block onto the base gives this list again.
void writeKindLines(std::ostream& file, const std::string& tag, const std::string& header,
    const std::vector<CreatureKindLine>* baseList, const std::vector<CreatureKindLine>& list)
{
    // Index of the first entry to write. It stays 0 when the whole list is written.
    size_t first = 0;
    bool clear = false;
    if (baseList != nullptr)
    {
        // An equal list is inherited as it is, so no block is needed.
        if (*baseList == list)
            return;
        // Requires the base's list to be strictly shorter. From a base of A and B, the list A, B,
        // C writes just C, while A, C or A alone writes "[Clear]" and the whole list. An empty
        // list on a filled base becomes a block with "[Clear]" alone.
        bool isPrefix = baseList->size() < list.size();
        for (size_t i = 0; isPrefix && i < baseList->size(); ++i)
            isPrefix = ((*baseList)[i] == list[i]);
        if (isPrefix)
            first = baseList->size();
        else
            clear = true;
    }
    else if (list.empty())
    {
        return;
    }

    file << "    [" << tag << "]\n";
    if (clear)
        file << "    " << LINE_CLEAR << "\n";
    for (size_t i = first; i < list.size(); ++i)
    {
        file << "    # " << header << "\n";
        file << "    " << list[i].toLine() << "\n";
    }
    file << "    [/" << tag << "]\n";
}

// One shared default entry that lives as long as the program, so that getRoomAffinity can return a
// reference for a room that is not in its list.
const CreatureRoomAffinity& emptyAffinity()
{
    static const CreatureRoomAffinity empty;
    return empty;
}
}

const std::string& creatureJobToString(CreatureJob job)
{
    return job == CreatureJob::Worker ? JOB_WORKER : JOB_FIGHTER;
}

// Any text other than "Worker" gives a fighter, also an empty or misspelt one; no error is logged.
CreatureJob creatureJobFromString(const std::string& text)
{
    return text == JOB_WORKER ? CreatureJob::Worker : CreatureJob::Fighter;
}

// Columns are joined by tabs. As fromLine splits at any white space, a name or column with a space
// in it would come back as two.
std::string CreatureKindLine::toLine() const
{
    std::string line = mName;
    for (const std::string& column : mColumns)
    {
        line += '\t';
        line += column;
    }
    return line;
}

// Splits a line at white space into a name and its columns. The result is written only on success,
// so a blank line or one with too many columns leaves the caller's entry as it was.
bool CreatureKindLine::fromLine(const std::string& line, CreatureKindLine& result)
{
    std::istringstream is(line);
    CreatureKindLine entry;
    if (!(is >> entry.mName))
        return false;
    std::string column;
    while (is >> column)
    {
        // Refuses the whole line instead of cutting it, so an entry is not kept with some of its
        // columns missing.
        if (entry.mColumns.size() >= MAX_COLUMNS)
            return false;
        entry.mColumns.push_back(column);
    }
    result = std::move(entry);
    return true;
}

// Values without a parameter get defaults here: no weapons, 100 experience for each level and the
// default sounds. The skill, behaviour, mood and affinity lists start empty.
CreatureDefinition::CreatureDefinition(const std::string& className, CreatureJob job, const std::string& meshName,
    const std::string& bedMeshName, int32_t bedDimX, int32_t bedDimY, int32_t bedPosX, int32_t bedPosY,
    double bedOrientX, double bedOrientY, int32_t tileSightRadius, int32_t maxGoldCarryable, double digRate,
    double digRatePerLevel, double claimRate, double claimRatePerLevel, double minHP, double hpPerLevel,
    double hpHealPerTurn, double wakefulnessLostPerTurn, double hungerGrowthPerTurn, double moveSpeedGround,
    double moveSpeedWater, double moveSpeedLava, double groundSpeedPerLevel, double waterSpeedPerLevel,
    double lavaSpeedPerLevel, double physicalDefense, double physicalDefPerLevel, double magicalDefense,
    double magicalDefPerLevel, double elementDefense, double elementDefPerLevel, int32_t fightIdleDist,
    int32_t feeBase, int32_t feePerLevel, double sleepHeal, int32_t turnsStunDropped) :
    mCreatureJob(job),
    mClassName(className),
    mMeshName(meshName),
    mBedMeshName(bedMeshName),
    mBedDimX(bedDimX),
    mBedDimY(bedDimY),
    mBedPosX(bedPosX),
    mBedPosY(bedPosY),
    mBedOrientX(bedOrientX),
    mBedOrientY(bedOrientY),
    mTileSightRadius(tileSightRadius),
    mMaxGoldCarryable(maxGoldCarryable),
    mDigRate(digRate),
    mDigRatePerLevel(digRatePerLevel),
    mClaimRate(claimRate),
    mClaimRatePerLevel(claimRatePerLevel),
    mMinHP(minHP),
    mHpPerLevel(hpPerLevel),
    mHpHealPerTurn(hpHealPerTurn),
    mWakefulnessLostPerTurn(wakefulnessLostPerTurn),
    mHungerGrowthPerTurn(hungerGrowthPerTurn),
    mMoveSpeedGround(moveSpeedGround),
    mMoveSpeedWater(moveSpeedWater),
    mMoveSpeedLava(moveSpeedLava),
    mGroundSpeedPerLevel(groundSpeedPerLevel),
    mWaterSpeedPerLevel(waterSpeedPerLevel),
    mLavaSpeedPerLevel(lavaSpeedPerLevel),
    mPhysicalDefense(physicalDefense),
    mPhysicalDefPerLevel(physicalDefPerLevel),
    mMagicalDefense(magicalDefense),
    mMagicalDefPerLevel(magicalDefPerLevel),
    mElementDefense(elementDefense),
    mElementDefPerLevel(elementDefPerLevel),
    mFightIdleDist(fightIdleDist),
    mFeeBase(feeBase),
    mFeePerLevel(feePerLevel),
    mSleepHeal(sleepHeal),
    mTurnsStunDropped(turnsStunDropped),
    mWeaponSpawnL("none"),
    mWeaponSpawnR("none"),
    mXPTable(NB_XP_ENTRIES, 100.0),
    mSoundFamilyPickup("Default/Pickup"),
    mSoundFamilyDrop("Default/Drop"),
    mSoundFamilyAttack("Default/Attack"),
    mSoundFamilyDie("Default/Die"),
    mSoundFamilySlap("Default/Slap")
{
}

CreatureDefinition::CreatureDefinition(const CreatureDefinition& other)
{
    copyValuesFrom(other);
    // A copy is the class itself (a level's version), not a class read by inheritance.
    mBaseDefinition.clear();
}

// Unlike the copy constructor, an assignment takes over the name of the base class as well.
CreatureDefinition& CreatureDefinition::operator=(const CreatureDefinition& other)
{
    if (this == &other)
        return *this;
    copyValuesFrom(other);
    mBaseDefinition = other.mBaseDefinition;
    return *this;
}

CreatureDefinition::~CreatureDefinition() = default;

// Shared by the copy constructor and the assignment. A new field has to be added here, or both
// lose it without any error. mBaseDefinition is left out on purpose, because the two callers treat
// it differently.
void CreatureDefinition::copyValuesFrom(const CreatureDefinition& other)
{
    mCreatureJob = other.mCreatureJob;
    mClassName = other.mClassName;
    mMeshName = other.mMeshName;
    mBedMeshName = other.mBedMeshName;
    mBedDimX = other.mBedDimX;
    mBedDimY = other.mBedDimY;
    mBedPosX = other.mBedPosX;
    mBedPosY = other.mBedPosY;
    mBedOrientX = other.mBedOrientX;
    mBedOrientY = other.mBedOrientY;
    mTileSightRadius = other.mTileSightRadius;
    mMaxGoldCarryable = other.mMaxGoldCarryable;
    mDigRate = other.mDigRate;
    mDigRatePerLevel = other.mDigRatePerLevel;
    mClaimRate = other.mClaimRate;
    mClaimRatePerLevel = other.mClaimRatePerLevel;
    mMinHP = other.mMinHP;
    mHpPerLevel = other.mHpPerLevel;
    mHpHealPerTurn = other.mHpHealPerTurn;
    mWakefulnessLostPerTurn = other.mWakefulnessLostPerTurn;
    mHungerGrowthPerTurn = other.mHungerGrowthPerTurn;
    mMoveSpeedGround = other.mMoveSpeedGround;
    mMoveSpeedWater = other.mMoveSpeedWater;
    mMoveSpeedLava = other.mMoveSpeedLava;
    mGroundSpeedPerLevel = other.mGroundSpeedPerLevel;
    mWaterSpeedPerLevel = other.mWaterSpeedPerLevel;
    mLavaSpeedPerLevel = other.mLavaSpeedPerLevel;
    mPhysicalDefense = other.mPhysicalDefense;
    mPhysicalDefPerLevel = other.mPhysicalDefPerLevel;
    mMagicalDefense = other.mMagicalDefense;
    mMagicalDefPerLevel = other.mMagicalDefPerLevel;
    mElementDefense = other.mElementDefense;
    mElementDefPerLevel = other.mElementDefPerLevel;
    mFightIdleDist = other.mFightIdleDist;
    mFeeBase = other.mFeeBase;
    mFeePerLevel = other.mFeePerLevel;
    mSleepHeal = other.mSleepHeal;
    mTurnsStunDropped = other.mTurnsStunDropped;
    mWeaponSpawnL = other.mWeaponSpawnL;
    mWeaponSpawnR = other.mWeaponSpawnR;
    mXPTable = other.mXPTable;
    mCreatureSkills = other.mCreatureSkills;
    mCreatureBehaviours = other.mCreatureBehaviours;
    mMoodModifiers = other.mMoodModifiers;
    mRoomAffinity = other.mRoomAffinity;
    mMoodModifierName = other.mMoodModifierName;
    mSoundFamilyPickup = other.mSoundFamilyPickup;
    mSoundFamilyDrop = other.mSoundFamilyDrop;
    mSoundFamilyAttack = other.mSoundFamilyAttack;
    mSoundFamilyDie = other.mSoundFamilyDie;
    mSoundFamilySlap = other.mSoundFamilySlap;
}

// Counts the full level, so level 1 already pays one part per level: with base 50 and 10 per
// level, level 3 costs 80. The sum is made in 64 bits, which holds it for any level and any values
// of the two parts.
int32_t CreatureDefinition::getFee(uint32_t level) const
{
    // A level's class may set either part at any size: the sum saturates.
    return Helper::saturateToInt32(static_cast<int64_t>(level) * mFeePerLevel + mFeeBase);
}

// Returns the first match. As the reader sorts by descending likeness, a room listed twice gives
// its highest likeness. The reference points into the class's list and holds until that list
// changes. A room not listed gets the shared default entry.
const CreatureRoomAffinity& CreatureDefinition::getRoomAffinity(RoomType roomType) const
{
    for (const CreatureRoomAffinity& affinity : mRoomAffinity)
    {
        if (affinity.mRoomType == roomType)
            return affinity;
    }
    return emptyAffinity();
}

// Entry 0 belongs to level 1, so it holds the experience needed to go from level 1 to level 2.
// Level 0 or a level past the table is logged and gives 0.
double CreatureDefinition::getXPNeededWhenLevel(uint32_t level) const
{
    if (level >= 1 && level <= mXPTable.size())
        return mXPTable[level - 1];

    BD_LOG_ERR("class=" + logText(mClassName) + ", level=" + std::to_string(level)
        + ", max level=" + std::to_string(mXPTable.size()));
    return 0.0;
}

// Takes a signed 64-bit number so that negative or very large levels can be passed in and end at
// the nearest limit instead of wrapping around.
uint32_t CreatureDefinition::clampLevel(int64_t level)
{
    if (level < static_cast<int64_t>(MIN_LEVEL))
        return MIN_LEVEL;
    if (level > static_cast<int64_t>(MAX_LEVEL))
        return MAX_LEVEL;
    return static_cast<uint32_t>(level);
}

// Each stat grows in a straight line from its value at level 1. With 10 health and 2 more per
// level, level 4 has 10 + 3 * 2 = 16. Levels out of range are treated as the nearest valid one.
CreatureLevelStats CreatureDefinition::getStatsAtLevel(uint32_t level) const
{
    // The subtraction is unsigned, so it relies on the clamped level being at least 1.
    const double multiplier = static_cast<double>(clampLevel(level) - 1);
    CreatureLevelStats stats;
    stats.mMaxHP = mMinHP + multiplier * mHpPerLevel;
    stats.mDigRate = mDigRate + multiplier * mDigRatePerLevel;
    stats.mClaimRate = mClaimRate + multiplier * mClaimRatePerLevel;
    stats.mMoveSpeedGround = mMoveSpeedGround + multiplier * mGroundSpeedPerLevel;
    stats.mMoveSpeedWater = mMoveSpeedWater + multiplier * mWaterSpeedPerLevel;
    stats.mMoveSpeedLava = mMoveSpeedLava + multiplier * mLavaSpeedPerLevel;
    stats.mPhysicalDefense = mPhysicalDefense + multiplier * mPhysicalDefPerLevel;
    stats.mMagicalDefense = mMagicalDefense + multiplier * mMagicalDefPerLevel;
    stats.mElementDefense = mElementDefense + multiplier * mElementDefPerLevel;
    return stats;
}

// Fields carry no names in the packet, so importFromPacket must read the same types in the same
// order; change both together. The skill, behaviour, mood and affinity lists and the base's name
// are not sent.
BDPacket& CreatureDefinition::exportToPacket(BDPacket& os, const CreatureDefinition& def)
{
    os << def.mClassName;
    os << creatureJobToString(def.mCreatureJob);
    os << def.mMeshName;
    os << def.mBedMeshName;
    os << def.mBedDimX << def.mBedDimY << def.mBedPosX << def.mBedPosY;
    os << def.mBedOrientX << def.mBedOrientY;
    os << def.mMinHP << def.mHpPerLevel << def.mHpHealPerTurn << def.mWakefulnessLostPerTurn
       << def.mHungerGrowthPerTurn;
    os << def.mTileSightRadius << def.mMaxGoldCarryable;
    os << def.mDigRate << def.mDigRatePerLevel << def.mClaimRate << def.mClaimRatePerLevel;
    os << def.mMoveSpeedGround << def.mMoveSpeedWater << def.mMoveSpeedLava;
    os << def.mGroundSpeedPerLevel << def.mWaterSpeedPerLevel << def.mLavaSpeedPerLevel;
    os << def.mPhysicalDefense << def.mPhysicalDefPerLevel << def.mMagicalDefense << def.mMagicalDefPerLevel
       << def.mElementDefense << def.mElementDefPerLevel;
    os << def.mFightIdleDist << def.mFeeBase << def.mFeePerLevel;
    os << def.mSleepHeal;
    os << def.mTurnsStunDropped;
    os << def.mMoodModifierName;
    os << def.mWeaponSpawnL << def.mWeaponSpawnR;
    os << def.mSoundFamilyPickup << def.mSoundFamilyDrop << def.mSoundFamilyAttack << def.mSoundFamilyDie
       << def.mSoundFamilySlap;
    // No count is written, so both ends need a table of the same length.
    for (double xp : def.mXPTable)
        os << xp;
    return os;
}

// Mirror of exportToPacket, field by field. Values that are not in the packet keep what def held
// before.
BDPacket& CreatureDefinition::importFromPacket(BDPacket& is, CreatureDefinition& def)
{
    std::string job;
    is >> def.mClassName;
    is >> job;
    // The job travels as a word and goes through the same conversion as in files, so an unknown
    // word becomes a fighter here too.
    def.mCreatureJob = creatureJobFromString(job);
    is >> def.mMeshName;
    is >> def.mBedMeshName;
    is >> def.mBedDimX >> def.mBedDimY >> def.mBedPosX >> def.mBedPosY;
    is >> def.mBedOrientX >> def.mBedOrientY;
    is >> def.mMinHP >> def.mHpPerLevel >> def.mHpHealPerTurn >> def.mWakefulnessLostPerTurn
       >> def.mHungerGrowthPerTurn;
    is >> def.mTileSightRadius >> def.mMaxGoldCarryable;
    is >> def.mDigRate >> def.mDigRatePerLevel >> def.mClaimRate >> def.mClaimRatePerLevel;
    is >> def.mMoveSpeedGround >> def.mMoveSpeedWater >> def.mMoveSpeedLava;
    is >> def.mGroundSpeedPerLevel >> def.mWaterSpeedPerLevel >> def.mLavaSpeedPerLevel;
    is >> def.mPhysicalDefense >> def.mPhysicalDefPerLevel >> def.mMagicalDefense >> def.mMagicalDefPerLevel
       >> def.mElementDefense >> def.mElementDefPerLevel;
    is >> def.mFightIdleDist >> def.mFeeBase >> def.mFeePerLevel;
    is >> def.mSleepHeal;
    is >> def.mTurnsStunDropped;
    is >> def.mMoodModifierName;
    is >> def.mWeaponSpawnL >> def.mWeaponSpawnR;
    is >> def.mSoundFamilyPickup >> def.mSoundFamilyDrop >> def.mSoundFamilyAttack >> def.mSoundFamilyDie
       >> def.mSoundFamilySlap;
    // Reads as many numbers as def's own table has entries, so the table must have its full size
    // before this call.
    for (double& xp : def.mXPTable)
        is >> xp;
    return is;
}

// Wraps the table in a look-up function, so that there is one reader for both kinds of source.
CreatureDefinition* CreatureDefinition::load(std::istream& defFile, const CreatureDefinitionTable& defMap)
{
    return load(defFile, DefinitionText::tableLookup(defMap));
}

// Reads one class block into a new definition. The caller owns the result and must delete it. Null
// means that the stream was not readable, the base is unknown or the class has no name.
CreatureDefinition* CreatureDefinition::load(std::istream& defFile, const CreatureDefinitionLookup& findDefinition)
{
    if (!defFile.good())
        return nullptr;

    // Held by a smart pointer while reading, so that a failed block is freed. Ownership is given
    // up only once the update has succeeded.
    auto creatureDef = std::make_unique<CreatureDefinition>();
    if (!update(creatureDef.get(), defFile, findDefinition))
        return nullptr;

    return creatureDef.release();
}

bool CreatureDefinition::update(CreatureDefinition* creatureDef, std::istream& defFile,
    const CreatureDefinitionTable& defMap)
{
    return update(creatureDef, defFile, DefinitionText::tableLookup(defMap));
}

// Reads a class block onto the values the definition already has: what the block doesn't name
// stays as it was. On failure the fields read up to then remain changed, so a caller that needs
// the old values must keep a copy. The stream should stand after the opening tag of the class.
bool CreatureDefinition::update(CreatureDefinition* creatureDef, std::istream& defFile,
    const CreatureDefinitionLookup& findDefinition)
{
    if (!BD_ASSERT_TRUE(creatureDef != nullptr))
        return false;

    CreatureDefinition& def = *creatureDef;
    // The name is kept apart from def until the block is read, and starts with the present one so
    // that an update without a name line keeps it.
    std::string name = def.mClassName;
    std::string baseName;
    std::string token;
    // Set when an inner reader has already consumed the closing tag of the class. Without it this
    // loop would read on into the next class.
    bool blockEnded = false;
    while (!blockEnded && defFile.good())
    {
        if (!(defFile >> token))
            break;

        if (token == TAG_END_CREATURE || token == TAG_END_FILE)
            break;

        // Name and base class are handled by the code shared with other definitions. Only a token
        // it does not know is tried as a block below.
        const DefinitionText::HeadToken head =
            DefinitionText::readHeadToken(token, defFile, name, baseName, def, findDefinition);
        if (head == DefinitionText::HeadToken::endOfInput)
            break;
        // Without its base the class would miss its inherited values, so it is refused instead of
        // being half filled.
        if (head == DefinitionText::HeadToken::unknownBase)
        {
            BD_LOG_ERR("Couldn't find base class " + logText(baseName));
            return false;
        }
        if (head == DefinitionText::HeadToken::read)
            continue;

        if (token == "[XP]")
        {
            blockEnded = readXPTable(defFile, name, def.mXPTable) == SubBlockEnd::classBlock;
            continue;
        }
        if (token == "[CreatureSkills]")
        {
            // Entries are added to the inherited ones. The base must therefore be named before
            // this block, as the writer does.
            blockEnded = readKindLines(defFile, "[/CreatureSkills]", def.mCreatureSkills) == SubBlockEnd::classBlock;
            continue;
        }
        if (token == "[CreatureBehaviours]")
        {
            blockEnded = readKindLines(defFile, "[/CreatureBehaviours]", def.mCreatureBehaviours)
                == SubBlockEnd::classBlock;
            continue;
        }
        if (token == "[MoodModifiers]")
        {
            blockEnded = readKindLines(defFile, "[/MoodModifiers]", def.mMoodModifiers) == SubBlockEnd::classBlock;
            continue;
        }
        if (token == "[RoomAffinity]")
        {
            blockEnded = readRoomAffinity(defFile, def.mRoomAffinity) == SubBlockEnd::classBlock;
            continue;
        }

        // Tokens outside a known block are skipped one by one, which also passes over words this
        // reader has no use for.
        if (token != "[Stats]")
            continue;

        // Keys may come in any order, and a repeated key takes its last value. The loop ends at
        // "[/Stats]", and the class may go on with further blocks after it.
        while (defFile.good())
        {
            if (!(defFile >> token))
                break;
            if (token == "[/Stats]")
                break;
            if (token == TAG_END_CREATURE || token == TAG_END_FILE)
            {
                // The class ended without closing its stats. The outer loop has to be told,
                // because the tag is already consumed.
                blockEnded = true;
                break;
            }

            // Each key reads its values as tokens; a token that holds no number gives 0.
            auto readInt = [&defFile](int32_t& value) {
                std::string text;
                if (defFile >> text)
                    value = Helper::toInt(text);
            };
            auto readDouble = [&defFile](double& value) {
                std::string text;
                if (defFile >> text)
                    value = Helper::toDouble(text);
            };
            // Takes a single word, so file and family names cannot contain spaces.
            auto readText = [&defFile](std::string& value) {
                std::string text;
                if (defFile >> text)
                    value = text;
            };

            // These keys must match those of writeCreatureDefinitionDiff. Each must be followed by
            // all its values, since the reader takes the next words whatever they are.
            if (token == "CreatureJob")
            {
                std::string job;
                if (defFile >> job)
                    def.mCreatureJob = creatureJobFromString(job);
            }
            else if (token == "MeshName")
                readText(def.mMeshName);
            else if (token == "BedMeshName")
                readText(def.mBedMeshName);
            else if (token == "BedDim")
            {
                // Two values under one key, width before height in the order the writer uses; both
                // must be given.
                readInt(def.mBedDimX);
                readInt(def.mBedDimY);
            }
            else if (token == "BedSleepPos")
            {
                // Four values under one key: the position as whole numbers, then the orientation
                // as real ones.
                readInt(def.mBedPosX);
                readInt(def.mBedPosY);
                readDouble(def.mBedOrientX);
                readDouble(def.mBedOrientY);
            }
            else if (token == "MinHP")
                readDouble(def.mMinHP);
            else if (token == "HP/Level")
                readDouble(def.mHpPerLevel);
            else if (token == "Heal/Turn")
                readDouble(def.mHpHealPerTurn);
            else if (token == "WakefulnessLost/Turn")
                readDouble(def.mWakefulnessLostPerTurn);
            else if (token == "HungerGrowth/Turn")
                readDouble(def.mHungerGrowthPerTurn);
            else if (token == "TileSightRadius")
                readInt(def.mTileSightRadius);
            else if (token == "MaxGoldCarryable")
                readInt(def.mMaxGoldCarryable);
            else if (token == "DigRate")
                readDouble(def.mDigRate);
            else if (token == "DigRate/Level")
                readDouble(def.mDigRatePerLevel);
            else if (token == "ClaimRate")
                readDouble(def.mClaimRate);
            else if (token == "ClaimRate/Level")
                readDouble(def.mClaimRatePerLevel);
            else if (token == "GroundMoveSpeed")
                readDouble(def.mMoveSpeedGround);
            else if (token == "WaterMoveSpeed")
                readDouble(def.mMoveSpeedWater);
            else if (token == "LavaMoveSpeed")
                readDouble(def.mMoveSpeedLava);
            else if (token == "GroundSpeed/Level")
                readDouble(def.mGroundSpeedPerLevel);
            else if (token == "WaterSpeed/Level")
                readDouble(def.mWaterSpeedPerLevel);
            else if (token == "LavaSpeed/Level")
                readDouble(def.mLavaSpeedPerLevel);
            else if (token == "PhysicalDefense")
                readDouble(def.mPhysicalDefense);
            else if (token == "PhysicalDef/Level")
                readDouble(def.mPhysicalDefPerLevel);
            else if (token == "MagicalDefense")
                readDouble(def.mMagicalDefense);
            else if (token == "MagicalDef/Level")
                readDouble(def.mMagicalDefPerLevel);
            else if (token == "ElementDefense")
                readDouble(def.mElementDefense);
            else if (token == "ElementDef/Level")
                readDouble(def.mElementDefPerLevel);
            else if (token == "FightIdleDist")
                readInt(def.mFightIdleDist);
            else if (token == "FeeBase")
                readInt(def.mFeeBase);
            else if (token == "FeePerLevel")
                readInt(def.mFeePerLevel);
            else if (token == "SleepHeal")
                readDouble(def.mSleepHeal);
            else if (token == "TurnsStunDropped")
                readInt(def.mTurnsStunDropped);
            else if (token == "CreatureMoodName")
                readText(def.mMoodModifierName);
            else if (token == "WeaponSpawnL")
                readText(def.mWeaponSpawnL);
            else if (token == "WeaponSpawnR")
                readText(def.mWeaponSpawnR);
            else if (token == "SoundFamilyPickup")
                readText(def.mSoundFamilyPickup);
            else if (token == "SoundFamilyDrop")
                readText(def.mSoundFamilyDrop);
            else if (token == "SoundFamilyAttack")
                readText(def.mSoundFamilyAttack);
            else if (token == "SoundFamilyDie")
                readText(def.mSoundFamilyDie);
            else if (token == "SoundFamilySlap")
                readText(def.mSoundFamilySlap);
            // Any other token is passed over.
        }
    }

    // A class is looked up by its name, so one without a name is of no use. The end of the stream
    // is accepted like a closing tag.
    if (name.empty())
    {
        BD_LOG_ERR("Cannot have empty creature def name");
        return false;
    }
    def.mClassName = name;
    // Set last, from this block alone: if the block names no base, an earlier base name is
    // cleared.
    def.mBaseDefinition = baseName;
    return true;
}

// The block readers can also be called one at a time through the functions from here on. They
// expect the opening tag to be read already and don't tell the caller whether the block ended with
// its own tag or with that of the class.
void CreatureDefinition::loadXPTable(std::istream& file, CreatureDefinition* creatureDef)
{
    if (creatureDef == nullptr)
    {
        BD_LOG_ERR("Cannot load null creature def");
        return;
    }
    readXPTable(file, creatureDef->mClassName, creatureDef->mXPTable);
}

// Replaces the whole affinity list of the class, also when the block turns out empty.
void CreatureDefinition::loadRoomAffinity(std::istream& file, CreatureDefinition* creatureDef)
{
    if (!BD_ASSERT_TRUE(creatureDef != nullptr))
    {
        BD_LOG_ERR("Cannot load room affinity for null creatureDef");
        return;
    }
    readRoomAffinity(file, creatureDef->mRoomAffinity);
}

// Adds to the mood modifiers already there. The rest of the current line is skipped first, so the
// stream must still stand on the line of the opening tag.
void CreatureDefinition::loadMoodModifiers(std::istream& file, CreatureDefinition* creatureDef)
{
    if (creatureDef == nullptr)
    {
        BD_LOG_ERR("Cannot load null creature def");
        return;
    }
    readKindLines(file, "[/MoodModifiers]", creatureDef->mMoodModifiers);
}

// Adds to the present skills unless the block holds a "[Clear]" line.
void CreatureDefinition::loadCreatureSkills(std::istream& file, CreatureDefinition* creatureDef)
{
    if (creatureDef == nullptr)
    {
        BD_LOG_ERR("Cannot load null creature def");
        return;
    }
    readKindLines(file, "[/CreatureSkills]", creatureDef->mCreatureSkills);
}

// Lines are kept as text with their columns; nothing here checks whether a behaviour of that name
// exists.
void CreatureDefinition::loadCreatureBehaviours(std::istream& file, CreatureDefinition* creatureDef)
{
    if (creatureDef == nullptr)
    {
        BD_LOG_ERR("Cannot load null creature def");
        return;
    }
    readKindLines(file, "[/CreatureBehaviours]", creatureDef->mCreatureBehaviours);
}

void CreatureDefinition::writeCreatureDefinitionDiff(const CreatureDefinition* def1, const CreatureDefinition* def2,
    std::ostream& file, const CreatureDefinitionTable& defMap)
{
    writeCreatureDefinitionDiff(def1, def2, file, DefinitionText::tableLookup(defMap));
}

// Writes def2 as a block that holds only what differs from its base. The base is the class named
// by def2, else def1. With neither, the full set of values is written, so the block can stand on
// its own.
void CreatureDefinition::writeCreatureDefinitionDiff(const CreatureDefinition* def1, const CreatureDefinition* def2,
    std::ostream& file, const CreatureDefinitionLookup& findDefinition)
{
    if (!BD_ASSERT_TRUE(def2 != nullptr))
        return;

    const CreatureDefinition& def = *def2;
    const CreatureDefinition* base = def1;
    file << "[Creature]\n";
    file << "    Name\t" << def.mClassName << "\n";
    if (!def.mBaseDefinition.empty())
    {
        // The named base is preferred to def1, because the reader will start from the named one.
        // An empty look-up function is allowed and finds nothing.
        const CreatureDefinition* named = findDefinition ? findDefinition(def.mBaseDefinition) : nullptr;
        if (named != nullptr)
            base = named;
        if (base == nullptr)
            BD_LOG_ERR("BaseDefinition=" + logText(def.mBaseDefinition));
        // Must come before the stats and lists, as these are read onto the values of the base.
        file << "    BaseDefinition\t" << def.mBaseDefinition << "\n";
    }

    file << "    [Stats]\n";
    auto line = [&file](const std::string& key, const std::string& values) {
        file << "    " << key << "\t" << values << "\n";
    };
    // The helpers take a pointer to the base's value. Null means there is no base, and then the
    // line is written in any case.
    auto text = [&](const std::string& key, const std::string& value, const std::string* baseValue) {
        if (baseValue == nullptr || *baseValue != value)
            line(key, value);
    };
    auto integer = [&](const std::string& key, int32_t value, const int32_t* baseValue) {
        if (baseValue == nullptr || *baseValue != value)
            line(key, std::to_string(value));
    };
    // Compares the numbers themselves and not their text, so the smallest difference from the base
    // gives a line.
    auto real = [&](const std::string& key, double value, const double* baseValue) {
        if (baseValue == nullptr || *baseValue != value)
            line(key, fmt(value));
    };
// Gives the address of the base's field, or null without a base, in the form the helpers above
// expect.
#define BD_BASE_FIELD(field) (base != nullptr ? &base->field : nullptr)

    if (base == nullptr || base->mCreatureJob != def.mCreatureJob)
        line("CreatureJob", creatureJobToString(def.mCreatureJob));
    text("MeshName", def.mMeshName, BD_BASE_FIELD(mMeshName));
    text("BedMeshName", def.mBedMeshName, BD_BASE_FIELD(mBedMeshName));
    // Both sizes share one line, so a change of either writes both.
    if (base == nullptr || base->mBedDimX != def.mBedDimX || base->mBedDimY != def.mBedDimY)
        line("BedDim", std::to_string(def.mBedDimX) + "\t" + std::to_string(def.mBedDimY));
    // One changed value is enough to write all four, since the reader expects the complete set
    // after this key.
    if (base == nullptr || base->mBedPosX != def.mBedPosX || base->mBedPosY != def.mBedPosY
        || base->mBedOrientX != def.mBedOrientX || base->mBedOrientY != def.mBedOrientY)
    {
        line("BedSleepPos", std::to_string(def.mBedPosX) + "\t" + std::to_string(def.mBedPosY) + "\t"
            + fmt(def.mBedOrientX) + "\t" + fmt(def.mBedOrientY));
    }
    real("MinHP", def.mMinHP, BD_BASE_FIELD(mMinHP));
    real("HP/Level", def.mHpPerLevel, BD_BASE_FIELD(mHpPerLevel));
    real("Heal/Turn", def.mHpHealPerTurn, BD_BASE_FIELD(mHpHealPerTurn));
    real("WakefulnessLost/Turn", def.mWakefulnessLostPerTurn, BD_BASE_FIELD(mWakefulnessLostPerTurn));
    real("HungerGrowth/Turn", def.mHungerGrowthPerTurn, BD_BASE_FIELD(mHungerGrowthPerTurn));
    integer("TileSightRadius", def.mTileSightRadius, BD_BASE_FIELD(mTileSightRadius));
    integer("MaxGoldCarryable", def.mMaxGoldCarryable, BD_BASE_FIELD(mMaxGoldCarryable));
    real("DigRate", def.mDigRate, BD_BASE_FIELD(mDigRate));
    real("DigRate/Level", def.mDigRatePerLevel, BD_BASE_FIELD(mDigRatePerLevel));
    real("ClaimRate", def.mClaimRate, BD_BASE_FIELD(mClaimRate));
    real("ClaimRate/Level", def.mClaimRatePerLevel, BD_BASE_FIELD(mClaimRatePerLevel));
    real("GroundMoveSpeed", def.mMoveSpeedGround, BD_BASE_FIELD(mMoveSpeedGround));
    real("WaterMoveSpeed", def.mMoveSpeedWater, BD_BASE_FIELD(mMoveSpeedWater));
    real("LavaMoveSpeed", def.mMoveSpeedLava, BD_BASE_FIELD(mMoveSpeedLava));
    real("GroundSpeed/Level", def.mGroundSpeedPerLevel, BD_BASE_FIELD(mGroundSpeedPerLevel));
    real("WaterSpeed/Level", def.mWaterSpeedPerLevel, BD_BASE_FIELD(mWaterSpeedPerLevel));
    real("LavaSpeed/Level", def.mLavaSpeedPerLevel, BD_BASE_FIELD(mLavaSpeedPerLevel));
    real("PhysicalDefense", def.mPhysicalDefense, BD_BASE_FIELD(mPhysicalDefense));
    real("PhysicalDef/Level", def.mPhysicalDefPerLevel, BD_BASE_FIELD(mPhysicalDefPerLevel));
    real("MagicalDefense", def.mMagicalDefense, BD_BASE_FIELD(mMagicalDefense));
    real("MagicalDef/Level", def.mMagicalDefPerLevel, BD_BASE_FIELD(mMagicalDefPerLevel));
    real("ElementDefense", def.mElementDefense, BD_BASE_FIELD(mElementDefense));
    real("ElementDef/Level", def.mElementDefPerLevel, BD_BASE_FIELD(mElementDefPerLevel));
    integer("FightIdleDist", def.mFightIdleDist, BD_BASE_FIELD(mFightIdleDist));
    integer("FeeBase", def.mFeeBase, BD_BASE_FIELD(mFeeBase));
    integer("FeePerLevel", def.mFeePerLevel, BD_BASE_FIELD(mFeePerLevel));
    real("SleepHeal", def.mSleepHeal, BD_BASE_FIELD(mSleepHeal));
    integer("TurnsStunDropped", def.mTurnsStunDropped, BD_BASE_FIELD(mTurnsStunDropped));
    // An empty name gets no line: the reader takes the next word as the value, so a key left bare
    // would swallow the key after it.
    if (!def.mMoodModifierName.empty())
        text("CreatureMoodName", def.mMoodModifierName, BD_BASE_FIELD(mMoodModifierName));
    text("WeaponSpawnL", def.mWeaponSpawnL, BD_BASE_FIELD(mWeaponSpawnL));
    text("WeaponSpawnR", def.mWeaponSpawnR, BD_BASE_FIELD(mWeaponSpawnR));
    text("SoundFamilyPickup", def.mSoundFamilyPickup, BD_BASE_FIELD(mSoundFamilyPickup));
    text("SoundFamilyDrop", def.mSoundFamilyDrop, BD_BASE_FIELD(mSoundFamilyDrop));
    text("SoundFamilyAttack", def.mSoundFamilyAttack, BD_BASE_FIELD(mSoundFamilyAttack));
    text("SoundFamilyDie", def.mSoundFamilyDie, BD_BASE_FIELD(mSoundFamilyDie));
    text("SoundFamilySlap", def.mSoundFamilySlap, BD_BASE_FIELD(mSoundFamilySlap));
#undef BD_BASE_FIELD
    file << "    [/Stats]\n";

    // Written in full on any difference, because the reader clears the inherited list. If the
    // class has no affinities but its base does, the empty block is what removes them.
    if (base == nullptr || base->mRoomAffinity != def.mRoomAffinity)
    {
        // The reader puts an entry before those of equal likeness, so each run of equal
        // likeness is written last entry first to be read back in the same order.
        file << "    [RoomAffinity]\n";
        const std::vector<CreatureRoomAffinity>& list = def.mRoomAffinity;
        size_t runStart = 0;
        while (runStart < list.size())
        {
            // Finds the end of the run, one past its last entry. For likeness 5, 3, 3 the runs are
            // 0 to 1 and 1 to 3.
            size_t runEnd = runStart + 1;
            while (runEnd < list.size() && list[runEnd].mLikeness == list[runStart].mLikeness)
                ++runEnd;
            // With A at 5 and then B and C at 3, the file gets A, C, B, and reading it gives A, B,
            // C again. The index runs one ahead, so the unsigned counter doesn't go below 0.
            for (size_t i = runEnd; i > runStart; --i)
            {
                const CreatureRoomAffinity& affinity = list[i - 1];
                file << "    " << RoomTypeNames::name(affinity.mRoomType) << "\t" << std::to_string(affinity.mLikeness) << "\t"
                     << fmt(affinity.mEfficiency) << "\n";
            }
            runStart = runEnd;
        }
        file << "    [/RoomAffinity]\n";
    }

    // One changed number writes the table from its start, since the reader assigns numbers by
    // position and not by level.
    if (base == nullptr || base->mXPTable != def.mXPTable)
    {
        file << "    [XP]\n";
        // Each pair is a range of table indexes, the end not included.
        static const uint32_t groups[3][2] = {{0, 9}, {9, 19}, {19, 29}};
        for (const auto& group : groups)
        {
            // Entry i is the experience that leads to level i + 2, so indexes 0 to 8 are labelled
            // 2-10, 9 to 18 are 11-20 and 19 to 28 are 21-30.
            file << "    # " << std::to_string(group[0] + 2) << "-" << std::to_string(group[1] + 1) << "\n";
            file << "    ";
            // The second test stops at the end of a table that is shorter than the groups.
            for (uint32_t i = group[0]; i < group[1] && i < def.mXPTable.size(); ++i)
            {
                if (i != group[0])
                    file << "\t";
                file << fmt(def.mXPTable[i]);
            }
            file << "\n";
        }
        file << "    [/XP]\n";
    }

    // The tags here must match those in update(). The three lists don't depend on each other, so
    // their order is free.
    writeKindLines(file, "MoodModifiers", "MoodModifierName", base != nullptr ? &base->mMoodModifiers : nullptr,
        def.mMoodModifiers);
    writeKindLines(file, "CreatureSkills", "SkillName", base != nullptr ? &base->mCreatureSkills : nullptr,
        def.mCreatureSkills);
    writeKindLines(file, "CreatureBehaviours", "BehaviourName",
        base != nullptr ? &base->mCreatureBehaviours : nullptr, def.mCreatureBehaviours);
    file << "[/Creature]\n";
}
