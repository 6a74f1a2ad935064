#ifndef BD_TEST_ENTITIES_OWNEDDEFINITIONS_H
#define BD_TEST_ENTITIES_OWNEDDEFINITIONS_H

#include "entities/CreatureDefinition.h"
#include "entities/Weapon.h"
#include "gamemap/GameMap.h"

#include <memory>
#include <vector>

namespace entitytest
{
//! The classes and weapons that tests add to a server map, which only borrows them (in the
//! game the configuration owns them). Declared before the map in a fixture, it outlives it.
struct OwnedDefinitions
{
    CreatureDefinition* addClass(GameMap& map, CreatureDefinition* def)
    {
        mClasses.emplace_back(def);
        map.addCreatureDefinition(def);
        return def;
    }
    Weapon* addWeapon(GameMap& map, Weapon* weapon)
    {
        mWeapons.emplace_back(weapon);
        map.addWeapon(weapon);
        return weapon;
    }

    std::vector<std::unique_ptr<CreatureDefinition>> mClasses;
    std::vector<std::unique_ptr<Weapon>> mWeapons;
};
}

#endif // BD_TEST_ENTITIES_OWNEDDEFINITIONS_H
