#ifndef BD_SPELLCREATUREWEAK_H
#define BD_SPELLCREATUREWEAK_H

#include <iosfwd>

struct ActionCheckInput;
struct ActionCheckResult;
class BDPacket;
class GameMap;
class Player;
class Spell;

//! Gives one creature a timed creature effect; no map entity.
class SpellCreatureWeak
{
public:
    //! Client: the price text, the targets at the pointer and, on release, askCastSpell.
    static void checkSpellCreatureWeak(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result);
    //! Server: the targets named in askCastSpell are checked, paid for and given the effect.
    static bool castSpellCreatureWeak(GameMap* gameMap, Player* player, BDPacket& packet);
    //! Always null, with a CRITICAL line: the spell has no entity.
    static Spell* getSpellCreatureWeakFromStream(GameMap* gameMap, std::istream& is);
    static Spell* getSpellCreatureWeakFromPacket(GameMap* gameMap, BDPacket& is);
};

#endif // BD_SPELLCREATUREWEAK_H
