#ifndef BD_SPELLCREATUREHASTE_H
#define BD_SPELLCREATUREHASTE_H

#include <iosfwd>

struct ActionCheckInput;
struct ActionCheckResult;
class BDPacket;
class GameMap;
class Player;
class Spell;

//! Gives one creature a timed creature effect; no map entity.
class SpellCreatureHaste
{
public:
    //! Client: the price text, the targets at the pointer and, on release, askCastSpell.
    static void checkSpellCreatureHaste(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result);
    //! Server: the targets named in askCastSpell are checked, paid for and given the effect.
    static bool castSpellCreatureHaste(GameMap* gameMap, Player* player, BDPacket& packet);
    //! Always null, with a CRITICAL line: the spell has no entity.
    static Spell* getSpellCreatureHasteFromStream(GameMap* gameMap, std::istream& is);
    static Spell* getSpellCreatureHasteFromPacket(GameMap* gameMap, BDPacket& is);
};

#endif // BD_SPELLCREATUREHASTE_H
