#ifndef BD_WEAPON_H
#define BD_WEAPON_H

#include <functional>
#include <iosfwd>
#include <string>

class BDPacket;
class Weapon;

//! Finds a global piece of equipment by name (the first with that name); null when none.
using WeaponLookup = std::function<const Weapon*(const std::string&)>;

//! An item of equipment held in a creature's hand: a mesh and six combat values. Built once
//! (empty, then a reader, a packet or a copy), then only read.
class Weapon
{
public:
    Weapon() = default;
    Weapon(const Weapon&) = default;
    Weapon& operator=(const Weapon&) = default;
    virtual ~Weapon() = default;

    const std::string& getName() const { return mName; }
    const std::string& getBaseDefinition() const { return mBaseDefinition; }
    const std::string& getMeshName() const { return mMeshName; }
    double getPhysicalDamage() const { return mPhysicalDamage; }
    double getMagicalDamage() const { return mMagicalDamage; }
    double getElementDamage() const { return mElementDamage; }
    double getPhysicalDefense() const { return mPhysicalDefense; }
    double getMagicalDefense() const { return mMagicalDefense; }
    double getElementDefense() const { return mElementDefense; }

    //! Reads one "[Equipment]" block (stream placed just after the tag) into a new weapon;
    //! null after a CRITICAL line when refused. Base definitions are looked up among the
    //! global equipment of ConfigManager, or with the given look-up.
    static Weapon* load(std::istream& defFile);
    static Weapon* load(std::istream& defFile, const WeaponLookup& findWeapon);
    //! Reads the rest of one block into an existing weapon; false after a CRITICAL line.
    static bool update(Weapon* weapon, std::istream& defFile);
    static bool update(Weapon* weapon, std::istream& defFile, const WeaponLookup& findWeapon);
    //! Writes one block for weapon2 with what differs from weapon1 (none: every line).
    static void writeWeaponDiff(const Weapon* weapon1, const Weapon* weapon2, std::ostream& file);
    static void writeWeaponDiff(const Weapon* weapon1, const Weapon* weapon2, std::ostream& file,
        const WeaponLookup& findWeapon);

    //! The nine fields in packet order.
    static BDPacket& exportToPacket(BDPacket& os, const Weapon& weapon);
    //! Reads the nine fields, each tested on its own; the caller tests the packet after.
    static BDPacket& importFromPacket(BDPacket& is, Weapon& weapon);

    bool operator==(const Weapon& other) const;
    bool operator!=(const Weapon& other) const { return !(*this == other); }

private:
    std::string mName;
    std::string mBaseDefinition;
    std::string mMeshName;
    double mPhysicalDamage = 0.0;
    double mMagicalDamage = 0.0;
    double mElementDamage = 0.0;
    double mPhysicalDefense = 0.0;
    double mMagicalDefense = 0.0;
    double mElementDefense = 0.0;
};

#endif // BD_WEAPON_H
