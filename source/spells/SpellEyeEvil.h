#ifndef BD_SPELLEYEEVIL_H
#define BD_SPELLEYEEVIL_H

#include "spells/Spell.h"

//! A flying skull: its seat and allies see every tile within its radius, through walls.
class SpellEyeEvil : public Spell
{
public:
    //! Lifetime "EyeEvilNbTurns", mesh "FlyingSkull", looping "Triggered" animation.
    explicit SpellEyeEvil(GameMap* gameMap);

    SpellType getSpellType() const override { return SpellType::eyeEvil; }
    //! Reveals the disc of "EyeEvilRadiusTiles" around its tile to its seat.
    void computeVisibleTiles() override;

    //! Client: the price text, the targets at the pointer and, on release, askCastSpell.
    static void checkSpellEyeEvil(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result);
    //! Server: the askCastSpell target (one tile), paid with "EyeEvilPrice".
    static bool castSpellEyeEvil(GameMap* gameMap, Player* player, BDPacket& packet);
    static Spell* getSpellEyeEvilFromStream(GameMap* gameMap, std::istream& is);
    static Spell* getSpellEyeEvilFromPacket(GameMap* gameMap, BDPacket& is);
};

#endif // BD_SPELLEYEEVIL_H
