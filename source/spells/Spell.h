#ifndef BD_SPELL_H
#define BD_SPELL_H

#include "entities/RenderedMovableEntity.h"
#include "spells/SpellType.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct ActionCheckInput;
struct ActionCheckResult;

//! A spell that stays on the map for a number of turns (the war banner, the eye of evil).
//! Its own seat and that seat's allies always see it; other seats while they see its tile.
class Spell : public RenderedMovableEntity
{
public:
    //! A new spell named uniquely by the map from baseName; nbTurns negative: never expires.
    Spell(GameMap* gameMap, const std::string& baseName, const std::string& meshName, float rotationAngle,
        int32_t nbTurns);
    ~Spell() override = default;

    GameEntityType getObjectType() const override { return GameEntityType::spell; }
    //! Counts the lifetime down; at 0 the spell leaves the map and is queued for deletion.
    void doUpkeep() override;
    void addToGameMap(GameMap* gameMap = nullptr) override;
    void removeFromGameMap(GameMap* gameMap = nullptr) override;
    void notifySeatsWithVision(const std::vector<Seat*>& seats, EntityNotificationReason reason) override;
    //! The SpellType (unsigned) and a tab.
    void exportHeadersToStream(std::ostream& os) const override;
    //! The entity kind, then the SpellType as a 32-bit integer.
    void exportHeadersToPacket(BDPacket& os) const override;

    // ---- added virtual operations, in order ----

    virtual SpellType getSpellType() const = 0;
    //! Lets the spell's seat see tiles, once per server turn.
    virtual void computeVisibleTiles() {}

    int32_t getNbTurns() const { return mNbTurns; }

    //! "Cast " + readable name + " [" + price + " Mana]".
    static std::string formatCastSpell(SpellType type, uint32_t price);
    //! Column header of the level file's spell section.
    static std::string getSpellStreamFormat();
    //! Server: "Spells/" + family at the tile for every human seat that sees the tile.
    static void playSpatialSound(Tile* tile, const std::string& soundFamily);
    //! The price text of a cast: red when the local seat's mana (truncated) is below it.
    static void showCastPrice(GameMap* gameMap, ActionCheckResult& result, SpellType type, int64_t price,
        bool redWhenShort);
    //! What every cast check shows while the pointer only hovers: the price, red when the
    //! mana is short, and the pointer tile selected.
    static void showHoverPrice(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
        SpellType type, int64_t price);
    //! The first time for the flag: CRITICAL "Wrong target name=" + name + ", type=" + kind.
    static void reportWrongTarget(std::atomic<bool>& reported, const GameEntity& entity);

protected:
    //! Client: the single-tile check of the kinds that stay on the map. Nothing off the map;
    //! hovering shows the price (a spell parameter) and selects the pointer tile; dragging
    //! shows it in white on that tile; releasing sends the tile.
    static void checkOnTile(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
        SpellType type, const std::string& priceKey);
    //! Server: the single-tile cast of the kinds that stay on the map: reads the tile, pays
    //! the price (a spell parameter) and places a new spell of the caster's seat there.
    static bool castOnTile(GameMap* gameMap, Player* player, BDPacket& packet, const std::string& priceKey,
        float height, Spell* (*makeSpell)(GameMap*));
    //! The spell once it read itself; a half-read spell is deleted (null, CRITICAL line).
    static Spell* readSpell(Spell* spell, std::istream& is);
    static Spell* readSpell(Spell* spell, BDPacket& is);

    int32_t mNbTurns;
};

#endif // BD_SPELL_H
