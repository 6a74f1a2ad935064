#ifndef BD_SPELLCREATUREEXPLOSION_H
#define BD_SPELLCREATUREEXPLOSION_H

#include <iosfwd>

struct ActionCheckInput;
struct ActionCheckResult;
class BDPacket;
class GameMap;
class Player;
class Spell;

//! Gives every suitable creature of a dragged rectangle a timed creature effect; no map entity.
class SpellCreatureExplosion
{
public:
    //! Client: the price text, the targets at the pointer and, on release, askCastSpell.
    static void checkSpellCreatureExplosion(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result);
    //! Server: the targets named in askCastSpell are checked, paid for and given the effect.
    static bool castSpellCreatureExplosion(GameMap* gameMap, Player* player, BDPacket& packet);
    //! Always null, with a CRITICAL line: the spell has no entity.
    static Spell* getSpellCreatureExplosionFromStream(GameMap* gameMap, std::istream& is);
    static Spell* getSpellCreatureExplosionFromPacket(GameMap* gameMap, BDPacket& is);
};

#endif // BD_SPELLCREATUREEXPLOSION_H
