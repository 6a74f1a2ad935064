#ifndef BD_SPELLMANAGER_H
#define BD_SPELLMANAGER_H

#include "game/ActionCheck.h"
#include "spells/SpellType.h"
#include "utils/FactoryRegistration.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class BDPacket;
class ClientNotification;
class GameMap;
class Player;
class Spell;

//! One per spell kind, registered in SpellManager's table while static objects are built.
//! Holds no data.
class SpellFactory
{
public:
    virtual ~SpellFactory() = default;

    virtual SpellType getSpellType() const = 0;
    //! Type name ("callToWar", ...).
    virtual const std::string& getName() const = 0;
    //! Name shown to players ("Call to war", ...).
    virtual const std::string& getNameReadable() const = 0;
    //! Spell parameter holding the cool-down in turns.
    virtual const std::string& getCooldownKey() const = 0;
    //! Client: the price text and the targeted tiles at the pointer and, on release, the
    //! askCastSpell request with the kind's targets (the mana is the server's to test then).
    virtual void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const = 0;
    //! Server: reads the kind's target data from the rest of askCastSpell, pays and applies
    //! the spell; true when the cast took place.
    virtual bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const = 0;
    //! One spell entity of the kind from a level line; null for kinds without an entity.
    virtual Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const = 0;
    //! One spell entity of the kind from an addEntity body; null for kinds without an entity.
    virtual Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const = 0;
};

//! The static front of the spell family: the kind table indexed by SpellType. A type
//! outside the table, or 0, logs "type=" + type + ", factories.size=" + size and gives the
//! neutral result (false, 0, null, empty text).
class SpellManager
{
public:
    static void registerFactory(const SpellFactory* factory);
    static void unregisterFactory(const SpellFactory* factory);

    //! Client: while the local player's cool-down of the spell runs, the red text type name
    //! + " (" + seconds + " s)" and nothing else; otherwise the kind's check.
    static void checkSpellCast(GameMap* gameMap, SpellType type, const ActionCheckInput& input,
        ActionCheckResult& result);
    //! Server: the kind's cast with the rest of the message.
    static bool castSpell(GameMap* gameMap, SpellType type, Player* player, BDPacket& packet);
    //! askCastSpell with the type as its first field (caller owns it).
    static ClientNotification* createSpellClientNotification(SpellType type);
    //! Cool-down in turns from the spell parameters.
    static uint32_t getSpellCooldown(SpellType type);
    //! Reads the SpellType (32-bit integer), then the kind's entity; null on a failed read.
    static Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is);
    //! Reads the SpellType (unsigned decimal), then the kind's entity; null on a failed read.
    static Spell* getSpellFromStream(GameMap* gameMap, std::istream& is);
    static const std::string& getSpellNameFromSpellType(SpellType type);
    static const std::string& getSpellReadableName(SpellType type);

    //! The registered factory of the type, or null after the "type=" log line.
    static const SpellFactory* getFactory(SpellType type);
};

//! Owns one kind's factory from static construction to exit (see FactoryRegistration).
template<typename Factory>
using SpellFactoryRegistration = FactoryRegistration<SpellManager, Factory>;

#endif // BD_SPELLMANAGER_H
