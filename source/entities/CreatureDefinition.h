#ifndef BD_CREATUREDEFINITION_H
#define BD_CREATUREDEFINITION_H

#include "rooms/RoomType.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BDPacket;
class CreatureDefinition;

enum class CreatureJob : int32_t
{
    Worker = 1,
    Fighter = 2
};

//! "Worker" for Worker, "Fighter" otherwise.
const std::string& creatureJobToString(CreatureJob job);
//! Exactly "Worker" gives Worker; any other text gives Fighter.
CreatureJob creatureJobFromString(const std::string& text);

//! How much a class likes to work in a room kind and how well it works there.
struct CreatureRoomAffinity
{
    RoomType mRoomType = RoomType::nullRoomType;
    int32_t mLikeness = 0;
    double mEfficiency = 0.0;

    bool operator==(const CreatureRoomAffinity& other) const
    {
        return mRoomType == other.mRoomType && mLikeness == other.mLikeness && mEfficiency == other.mEfficiency;
    }
    bool operator!=(const CreatureRoomAffinity& other) const { return !(*this == other); }
};

//! One line of a class's "[CreatureSkills]", "[CreatureBehaviours]" or "[MoodModifiers]" block,
//! kept as the file gives it: the kind's name and its columns. The creature families build
//! their objects from these lines (toLine() is the line their readers take).
struct CreatureKindLine
{
    std::string mName;
    std::vector<std::string> mColumns;

    //! The name, then each column after a tab (the form the family readers and writers use).
    std::string toLine() const;
    //! Splits one line into name and columns; false for a blank line or one that holds more
    //! columns than MAX_COLUMNS.
    static bool fromLine(const std::string& line, CreatureKindLine& result);

    bool operator==(const CreatureKindLine& other) const
    {
        return mName == other.mName && mColumns == other.mColumns;
    }
    bool operator!=(const CreatureKindLine& other) const { return !(*this == other); }

    static constexpr size_t MAX_COLUMNS = 64;
};

//! Statistics of a class at one level: base value + (level - 1) x per-level value.
struct CreatureLevelStats
{
    double mMaxHP = 0.0;
    double mDigRate = 0.0;
    double mClaimRate = 0.0;
    double mMoveSpeedGround = 0.0;
    double mMoveSpeedWater = 0.0;
    double mMoveSpeedLava = 0.0;
    double mPhysicalDefense = 0.0;
    double mMagicalDefense = 0.0;
    double mElementDefense = 0.0;
};

//! The table of known classes by class name (the start-up definitions, owned by ConfigManager).
using CreatureDefinitionTable = std::map<std::string, CreatureDefinition*>;
//! Finds a known class by name; null when there is none.
using CreatureDefinitionLookup = std::function<const CreatureDefinition*(const std::string&)>;

//! A creature class: job, meshes, bed, statistics and their growth per level, fee, experience
//! table, room affinities, equipment given at spawn, sound families, skills, behaviours and
//! mood modifiers. Filled once by a reader, a packet or a copy, then only read.
class CreatureDefinition
{
public:
    static constexpr uint32_t MIN_LEVEL = 1;
    static constexpr uint32_t MAX_LEVEL = 30;
    //! Entry i is the experience needed to rise from level i + 1 to level i + 2.
    static constexpr uint32_t NB_XP_ENTRIES = MAX_LEVEL - 1;
    //! Most entries a class keeps in one of its skill, behaviour or mood lists, and most
    //! room affinities.
    static constexpr size_t MAX_LIST_ENTRIES = 64;

    CreatureDefinition(const std::string& className = std::string(), CreatureJob job = CreatureJob::Fighter,
        const std::string& meshName = std::string(), const std::string& bedMeshName = std::string(),
        int32_t bedDimX = 1, int32_t bedDimY = 1, int32_t bedPosX = 1, int32_t bedPosY = 1,
        double bedOrientX = 0.0, double bedOrientY = -1.0, int32_t tileSightRadius = 15,
        int32_t maxGoldCarryable = 0, double digRate = 10.0, double digRatePerLevel = 2.1,
        double claimRate = 0.35, double claimRatePerLevel = 0.06, double minHP = 1.0, double hpPerLevel = 5.0,
        double hpHealPerTurn = 0.1, double wakefulnessLostPerTurn = 0.1, double hungerGrowthPerTurn = 0.1,
        double moveSpeedGround = 1.0, double moveSpeedWater = 0.0, double moveSpeedLava = 0.0,
        double groundSpeedPerLevel = 0.02, double waterSpeedPerLevel = 0.0, double lavaSpeedPerLevel = 0.0,
        double physicalDefense = 3.0, double physicalDefPerLevel = 0.2, double magicalDefense = 1.5,
        double magicalDefPerLevel = 0.1, double elementDefense = 1.5, double elementDefPerLevel = 0.1,
        int32_t fightIdleDist = 1, int32_t feeBase = 0, int32_t feePerLevel = 0, double sleepHeal = 1.0,
        int32_t turnsStunDropped = 0);

    //! A copy takes every value but the base-definition name.
    CreatureDefinition(const CreatureDefinition& other);
    //! Takes every value of the other, the base-definition name included.
    CreatureDefinition& operator=(const CreatureDefinition& other);
    virtual ~CreatureDefinition();

    CreatureJob getCreatureJob() const { return mCreatureJob; }
    bool isWorker() const { return mCreatureJob == CreatureJob::Worker; }
    const std::string& getClassName() const { return mClassName; }
    const std::string& getBaseDefinition() const { return mBaseDefinition; }
    const std::string& getMeshName() const { return mMeshName; }
    const std::string& getBedMeshName() const { return mBedMeshName; }
    int32_t getBedDimX() const { return mBedDimX; }
    int32_t getBedDimY() const { return mBedDimY; }
    int32_t getBedPosX() const { return mBedPosX; }
    int32_t getBedPosY() const { return mBedPosY; }
    double getBedOrientX() const { return mBedOrientX; }
    double getBedOrientY() const { return mBedOrientY; }
    int32_t getTileSightRadius() const { return mTileSightRadius; }
    int32_t getMaxGoldCarryable() const { return mMaxGoldCarryable; }
    double getDigRate() const { return mDigRate; }
    double getDigRatePerLevel() const { return mDigRatePerLevel; }
    double getClaimRate() const { return mClaimRate; }
    double getClaimRatePerLevel() const { return mClaimRatePerLevel; }
    double getMinHp() const { return mMinHP; }
    double getHpPerLevel() const { return mHpPerLevel; }
    double getHpHealPerTurn() const { return mHpHealPerTurn; }
    double getWakefulnessLostPerTurn() const { return mWakefulnessLostPerTurn; }
    double getHungerGrowthPerTurn() const { return mHungerGrowthPerTurn; }
    double getMoveSpeedGround() const { return mMoveSpeedGround; }
    double getMoveSpeedWater() const { return mMoveSpeedWater; }
    double getMoveSpeedLava() const { return mMoveSpeedLava; }
    double getGroundSpeedPerLevel() const { return mGroundSpeedPerLevel; }
    double getWaterSpeedPerLevel() const { return mWaterSpeedPerLevel; }
    double getLavaSpeedPerLevel() const { return mLavaSpeedPerLevel; }
    double getPhysicalDefense() const { return mPhysicalDefense; }
    double getPhysicalDefPerLevel() const { return mPhysicalDefPerLevel; }
    double getMagicalDefense() const { return mMagicalDefense; }
    double getMagicalDefPerLevel() const { return mMagicalDefPerLevel; }
    double getElementDefense() const { return mElementDefense; }
    double getElementDefPerLevel() const { return mElementDefPerLevel; }
    int32_t getFightIdleDist() const { return mFightIdleDist; }
    int32_t getFeeBase() const { return mFeeBase; }
    int32_t getFeePerLevel() const { return mFeePerLevel; }
    double getSleepHeal() const { return mSleepHeal; }
    int32_t getTurnsStunDropped() const { return mTurnsStunDropped; }
    const std::string& getWeaponSpawnL() const { return mWeaponSpawnL; }
    const std::string& getWeaponSpawnR() const { return mWeaponSpawnR; }
    const std::vector<double>& getXPTable() const { return mXPTable; }
    const std::vector<CreatureKindLine>& getCreatureSkills() const { return mCreatureSkills; }
    const std::vector<CreatureKindLine>& getCreatureBehaviours() const { return mCreatureBehaviours; }
    const std::vector<CreatureKindLine>& getMoodModifiers() const { return mMoodModifiers; }
    const std::vector<CreatureRoomAffinity>& getRoomAffinities() const { return mRoomAffinity; }
    const std::string& getMoodModifierName() const { return mMoodModifierName; }
    const std::string& getSoundFamilyPickup() const { return mSoundFamilyPickup; }
    const std::string& getSoundFamilyDrop() const { return mSoundFamilyDrop; }
    const std::string& getSoundFamilyAttack() const { return mSoundFamilyAttack; }
    const std::string& getSoundFamilyDie() const { return mSoundFamilyDie; }
    const std::string& getSoundFamilySlap() const { return mSoundFamilySlap; }

    //! level x FeePerLevel + FeeBase, brought into the int32 range.
    int32_t getFee(uint32_t level) const;
    //! The first affinity entry of that room kind, or a shared empty entry (kind nullRoomType).
    const CreatureRoomAffinity& getRoomAffinity(RoomType roomType) const;
    //! Experience needed to rise from this level to the next; 0.0 and a CRITICAL line outside 1..29.
    double getXPNeededWhenLevel(uint32_t level) const;

    //! A level brought into MIN_LEVEL..MAX_LEVEL; every way a level enters a creature goes
    //! through it so that level 0 never wraps into huge statistics.
    static uint32_t clampLevel(int64_t level);
    //! The statistics of the class at a level (clamped first).
    CreatureLevelStats getStatsAtLevel(uint32_t level) const;

    //! Every field sent to clients, in the packet order. The base-definition name, the room
    //! affinities and the skill, behaviour and mood lists stay on the server.
    static BDPacket& exportToPacket(BDPacket& os, const CreatureDefinition& def);
    //! Reads into an already constructed definition; the caller tests the packet once after.
    static BDPacket& importFromPacket(BDPacket& is, CreatureDefinition& def);

    //! Reads one "[Creature]" block (the stream placed just after the tag) into a new
    //! definition; null after a CRITICAL line when the block is refused.
    static CreatureDefinition* load(std::istream& defFile, const CreatureDefinitionTable& defMap);
    static CreatureDefinition* load(std::istream& defFile, const CreatureDefinitionLookup& findDefinition);
    //! Reads the rest of one block into an existing definition (a level's copy of a class, or
    //! a new one); false after a CRITICAL line when the block is refused.
    static bool update(CreatureDefinition* creatureDef, std::istream& defFile, const CreatureDefinitionTable& defMap);
    static bool update(CreatureDefinition* creatureDef, std::istream& defFile,
        const CreatureDefinitionLookup& findDefinition);
    //! Writes one block for def2 holding what differs from def1 (none: every line). A non-empty
    //! base-definition name of def2 found in the table replaces def1 as the comparison base.
    static void writeCreatureDefinitionDiff(const CreatureDefinition* def1, const CreatureDefinition* def2,
        std::ostream& file, const CreatureDefinitionTable& defMap);
    static void writeCreatureDefinitionDiff(const CreatureDefinition* def1, const CreatureDefinition* def2,
        std::ostream& file, const CreatureDefinitionLookup& findDefinition);

    //! Sub-block readers, each from just after its opening tag.
    static void loadXPTable(std::istream& file, CreatureDefinition* creatureDef);
    static void loadRoomAffinity(std::istream& file, CreatureDefinition* creatureDef);
    static void loadMoodModifiers(std::istream& file, CreatureDefinition* creatureDef);
    static void loadCreatureSkills(std::istream& file, CreatureDefinition* creatureDef);
    static void loadCreatureBehaviours(std::istream& file, CreatureDefinition* creatureDef);

private:
    //! Every value but the three owned lists and the base-definition name.
    void copyValuesFrom(const CreatureDefinition& other);

    CreatureJob mCreatureJob;
    std::string mClassName;
    std::string mBaseDefinition;
    std::string mMeshName;
    std::string mBedMeshName;
    int32_t mBedDimX;
    int32_t mBedDimY;
    int32_t mBedPosX;
    int32_t mBedPosY;
    double mBedOrientX;
    double mBedOrientY;
    int32_t mTileSightRadius;
    int32_t mMaxGoldCarryable;
    double mDigRate;
    double mDigRatePerLevel;
    double mClaimRate;
    double mClaimRatePerLevel;
    double mMinHP;
    double mHpPerLevel;
    double mHpHealPerTurn;
    double mWakefulnessLostPerTurn;
    double mHungerGrowthPerTurn;
    double mMoveSpeedGround;
    double mMoveSpeedWater;
    double mMoveSpeedLava;
    double mGroundSpeedPerLevel;
    double mWaterSpeedPerLevel;
    double mLavaSpeedPerLevel;
    double mPhysicalDefense;
    double mPhysicalDefPerLevel;
    double mMagicalDefense;
    double mMagicalDefPerLevel;
    double mElementDefense;
    double mElementDefPerLevel;
    int32_t mFightIdleDist;
    int32_t mFeeBase;
    int32_t mFeePerLevel;
    double mSleepHeal;
    int32_t mTurnsStunDropped;
    std::string mWeaponSpawnL;
    std::string mWeaponSpawnR;
    std::vector<double> mXPTable;
    std::vector<CreatureKindLine> mCreatureSkills;
    std::vector<CreatureKindLine> mCreatureBehaviours;
    std::vector<CreatureKindLine> mMoodModifiers;
    std::vector<CreatureRoomAffinity> mRoomAffinity;
    std::string mMoodModifierName;
    std::string mSoundFamilyPickup;
    std::string mSoundFamilyDrop;
    std::string mSoundFamilyAttack;
    std::string mSoundFamilyDie;
    std::string mSoundFamilySlap;
};

#endif // BD_CREATUREDEFINITION_H
