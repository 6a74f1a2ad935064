#ifndef BD_SPELLCREATURESLOW_H
#define BD_SPELLCREATURESLOW_H

#include <iosfwd>

class BDPacket;
class GameMap;
class Player;
class Spell;

//! Gives one creature a timed creature effect; no map entity.
class SpellCreatureSlow
{
public:
    //! Server: the targets named in askCastSpell are checked, paid for and given the effect.
    static bool castSpellCreatureSlow(GameMap* gameMap, Player* player, BDPacket& packet);
    //! Always null, with a CRITICAL line: the spell has no entity.
    static Spell* getSpellCreatureSlowFromStream(GameMap* gameMap, std::istream& is);
    static Spell* getSpellCreatureSlowFromPacket(GameMap* gameMap, BDPacket& is);
};

#endif // BD_SPELLCREATURESLOW_H
