/*
 * Reads equipment definitions from text, writes them back as differences, and carries them in
 * packets. Loading builds a new weapon and fills it through the same update routine that changes
 * an existing one; that routine takes the name and base definition through a shared head reader
 * and the stats itself. The writer compares a weapon with its named base, or else with the weapon
 * passed in, and leaves out equal stats. Overloads without a look-up function use the global
 * equipment.
 */
#include "entities/Weapon.h"

#include "entities/DefinitionText.h"
#include "network/BDPacket.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <memory>
#include <ostream>

namespace
{
// Either tag ends a block, so a block without its own closing tag still stops at the end of the
// definitions.
const std::string TAG_END_EQUIPMENT = "[/Equipment]";
const std::string TAG_END_FILE = "[/EquipmentDefinitions]";

//! The global equipment of ConfigManager, when there is one.
const Weapon* findGlobalWeapon(const std::string& name)
{
    // Without a ConfigManager each look-up misses, so a named base counts as not found.
    ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getWeapon(name) : nullptr;
}

using DefinitionText::fmt;
}

// Compares the doubles exactly and includes the name and base name, so two weapons with equal
// stats but different names are unequal.
bool Weapon::operator==(const Weapon& other) const
{
    return mName == other.mName && mBaseDefinition == other.mBaseDefinition && mMeshName == other.mMeshName
        && mPhysicalDamage == other.mPhysicalDamage && mMagicalDamage == other.mMagicalDamage
        && mElementDamage == other.mElementDamage && mPhysicalDefense == other.mPhysicalDefense
        && mMagicalDefense == other.mMagicalDefense && mElementDefense == other.mElementDefense;
}

Weapon* Weapon::load(std::istream& defFile)
{
    return load(defFile, findGlobalWeapon);
}

Weapon* Weapon::load(std::istream& defFile, const WeaponLookup& findWeapon)
{
    if (!defFile.good())
        return nullptr;

    // Held by a unique_ptr so that a refused block frees the weapon; release hands ownership to
    // the caller.
    auto weapon = std::make_unique<Weapon>();
    if (!update(weapon.get(), defFile, findWeapon))
        return nullptr;

    return weapon.release();
}

bool Weapon::update(Weapon* weapon, std::istream& defFile)
{
    return update(weapon, defFile, findGlobalWeapon);
}

// Stats go straight into the weapon as they are read, so after a false result it may be partly
// changed. The load function simply discards it in that case.
bool Weapon::update(Weapon* weapon, std::istream& defFile, const WeaponLookup& findWeapon)
{
    if (!BD_ASSERT_TRUE(weapon != nullptr))
        return false;

    // Starts from the present name, so a block without a name keeps it. The base name starts empty
    // and replaces the former one on success, even when the block names no base.
    std::string name = weapon->mName;
    std::string baseName;
    std::string token;
    // Set when the stats loop below has already consumed the block's end tag. Without it the outer
    // loop would read on into whatever follows the block.
    bool blockEnded = false;
    while (!blockEnded && defFile.good())
    {
        if (!(defFile >> token))
            break;

        if (token == TAG_END_EQUIPMENT || token == TAG_END_FILE)
            break;

        const DefinitionText::HeadToken head =
            DefinitionText::readHeadToken(token, defFile, name, baseName, *weapon, findWeapon);
        if (head == DefinitionText::HeadToken::endOfInput)
            break;
        if (head == DefinitionText::HeadToken::unknownBase)
        {
            BD_LOG_ERR("Couldn't find base class " + logText(baseName));
            return false;
        }
        // The head reader has dealt with this token, so the next one is fetched.
        if (head == DefinitionText::HeadToken::read)
            continue;

        // Other tokens outside the stats section are skipped without a message.
        if (token != "[Stats]")
            continue;

        while (defFile.good())
        {
            if (!(defFile >> token))
                break;
            if (token == "[/Stats]")
                break;
            // Reached when the closing stats tag is absent: the end of the block also ends the
            // section.
            if (token == TAG_END_EQUIPMENT || token == TAG_END_FILE)
            {
                blockEnded = true;
                break;
            }

            // Stays null for an unknown key, in which case no value is consumed. For "Foo 3", Foo
            // is skipped, and then 3 is skipped as another unknown key.
            double* value = nullptr;
            if (token == "MeshName")
            {
                // Read into a local, so a failed read keeps the mesh name the weapon already had.
                std::string mesh;
                if (defFile >> mesh)
                    weapon->mMeshName = mesh;
                continue;
            }
            else if (token == "PhysicalDamage")
                value = &weapon->mPhysicalDamage;
            else if (token == "MagicalDamage")
                value = &weapon->mMagicalDamage;
            else if (token == "ElementDamage")
                value = &weapon->mElementDamage;
            else if (token == "PhysicalDefense")
                value = &weapon->mPhysicalDefense;
            else if (token == "MagicalDefense")
                value = &weapon->mMagicalDefense;
            else if (token == "ElementDefense")
                value = &weapon->mElementDefense;

            std::string text;
            if (value != nullptr && (defFile >> text))
                *value = Helper::toDouble(text);
        }
    }

    // Name and mesh are the only required values; a stat that is not listed keeps what the weapon
    // already holds. The mesh need not stand in this block if the weapon has one already.
    if (name.empty() || weapon->mMeshName.empty())
    {
        BD_LOG_ERR("name=" + logText(name) + ", weapon mesh name=" + logText(weapon->mMeshName));
        return false;
    }
    // Both names are stored only after the checks, overriding whatever the weapon held in these
    // fields during reading.
    weapon->mName = name;
    weapon->mBaseDefinition = baseName;
    return true;
}

void Weapon::writeWeaponDiff(const Weapon* weapon1, const Weapon* weapon2, std::ostream& file)
{
    writeWeaponDiff(weapon1, weapon2, file, findGlobalWeapon);
}

// A base named by weapon2 takes precedence over weapon1, which then plays no part in the
// comparison.
void Weapon::writeWeaponDiff(const Weapon* weapon1, const Weapon* weapon2, std::ostream& file,
    const WeaponLookup& findWeapon)
{
    if (!BD_ASSERT_TRUE(weapon2 != nullptr))
        return;

    const Weapon& weapon = *weapon2;
    const Weapon* base = weapon1;
    file << "[Equipment]\n";
    file << "    Name\t" << weapon.mName << "\n";
    if (!weapon.mBaseDefinition.empty())
    {
        // Calling an empty std::function would throw, so an empty look-up counts as a miss. The
        // base line is still written after a miss, and with no base to compare against all stats
        // are written too.
        base = findWeapon ? findWeapon(weapon.mBaseDefinition) : nullptr;
        if (base == nullptr)
            BD_LOG_ERR("BaseDefinition=" + logText(weapon.mBaseDefinition));
        file << "    BaseDefinition\t" << weapon.mBaseDefinition << "\n";
    }

    file << "    [Stats]\n";
    if (base == nullptr || base->mMeshName != weapon.mMeshName)
        file << "    MeshName\t" << weapon.mMeshName << "\n";
    // Writes a stat only when it differs from the base or there is no base. With 5 in the base, 7
    // is written and 5 is left out.
    auto real = [&file](const char* key, double value, const double* baseValue) {
        if (baseValue == nullptr || *baseValue != value)
            file << "    " << key << "\t" << fmt(value) << "\n";
    };
    real("PhysicalDamage", weapon.mPhysicalDamage, base != nullptr ? &base->mPhysicalDamage : nullptr);
    real("MagicalDamage", weapon.mMagicalDamage, base != nullptr ? &base->mMagicalDamage : nullptr);
    real("ElementDamage", weapon.mElementDamage, base != nullptr ? &base->mElementDamage : nullptr);
    real("PhysicalDefense", weapon.mPhysicalDefense, base != nullptr ? &base->mPhysicalDefense : nullptr);
    real("MagicalDefense", weapon.mMagicalDefense, base != nullptr ? &base->mMagicalDefense : nullptr);
    real("ElementDefense", weapon.mElementDefense, base != nullptr ? &base->mElementDefense : nullptr);
    file << "    [/Stats]\n";
    file << "[/Equipment]\n";
}

// This order is the packet format: importFromPacket must read the same fields in the same
// sequence, three strings and then six doubles.
BDPacket& Weapon::exportToPacket(BDPacket& os, const Weapon& weapon)
{
    os << weapon.mName << weapon.mBaseDefinition << weapon.mMeshName;
    os << weapon.mPhysicalDamage << weapon.mMagicalDamage << weapon.mElementDamage;
    os << weapon.mPhysicalDefense << weapon.mMagicalDefense << weapon.mElementDefense;
    return os;
}

BDPacket& Weapon::importFromPacket(BDPacket& is, Weapon& weapon)
{
    // Each field is tested on its own so that the log names the first one that failed.
    if (!(is >> weapon.mName))
        BD_LOG_ERR("is >> weapon->mName");
    if (!(is >> weapon.mBaseDefinition))
        BD_LOG_ERR("is >> weapon->mBaseDefinition");
    if (!(is >> weapon.mMeshName))
        BD_LOG_ERR("is >> weapon->mMeshName");
    if (!(is >> weapon.mPhysicalDamage))
        BD_LOG_ERR("is >> weapon->mPhysicalDamage");
    if (!(is >> weapon.mMagicalDamage))
        BD_LOG_ERR("is >> weapon->mMagicalDamage");
    if (!(is >> weapon.mElementDamage))
        BD_LOG_ERR("is >> weapon->mElementDamage");
    if (!(is >> weapon.mPhysicalDefense))
        BD_LOG_ERR("is >> weapon->mPhysicalDefense");
    if (!(is >> weapon.mMagicalDefense))
        BD_LOG_ERR("is >> weapon->mMagicalDefense");
    if (!(is >> weapon.mElementDefense))
        BD_LOG_ERR("is >> weapon->mElementDefense");
    return is;
}
