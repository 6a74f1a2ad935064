#ifndef BD_SPELLCREATUREHASTE_H
#define BD_SPELLCREATUREHASTE_H

#include <iosfwd>

class BDPacket;
class GameMap;
class Player;
class Spell;

//! Gives one creature a timed creature effect; no map entity.
class SpellCreatureHaste
{
public:
    //! Server: the targets named in askCastSpell are checked, paid for and given the effect.
    static bool castSpellCreatureHaste(GameMap* gameMap, Player* player, BDPacket& packet);
    //! Always null, with a CRITICAL line: the spell has no entity.
    static Spell* getSpellCreatureHasteFromStream(GameMap* gameMap, std::istream& is);
    static Spell* getSpellCreatureHasteFromPacket(GameMap* gameMap, BDPacket& is);
};

#endif // BD_SPELLCREATUREHASTE_H
