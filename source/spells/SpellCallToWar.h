#ifndef BD_SPELLCALLTOWAR_H
#define BD_SPELLCALLTOWAR_H

#include "spells/Spell.h"

//! The war banner: the fighters of its seat gather at it; its seat may slap it away.
class SpellCallToWar : public Spell
{
public:
    //! Lifetime "CallToWarNbTurnsMax", mesh "WarBanner", looping "Loop" animation.
    explicit SpellCallToWar(GameMap* gameMap);

    SpellType getSpellType() const override { return SpellType::callToWar; }
    //! Its own seat, while the banner stands on its tile.
    bool canSlap(Seat* seat) override;
    //! Server: leaves the map and is queued for deletion.
    void slap() override;

    //! Client: the price text, the targets at the pointer and, on release, askCastSpell.
    static void checkSpellCallToWar(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result);
    //! Server: the askCastSpell target (one tile), paid with "CallToWarPrice".
    static bool castSpellCallToWar(GameMap* gameMap, Player* player, BDPacket& packet);
    static Spell* getSpellCallToWarFromStream(GameMap* gameMap, std::istream& is);
    static Spell* getSpellCallToWarFromPacket(GameMap* gameMap, BDPacket& is);
};

#endif // BD_SPELLCALLTOWAR_H
