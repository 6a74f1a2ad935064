#ifndef BD_SPELLSUMMONWORKER_H
#define BD_SPELLSUMMONWORKER_H

#include <cstdint>
#include <iosfwd>
#include <vector>

struct ActionCheckInput;
struct ActionCheckResult;
class BDPacket;
class GameMap;
class Player;
class Spell;
class Tile;

//! Creates workers of the seat's worker class on claimed ground: the first ones free, then
//! each costing twice the one before.
class SpellSummonWorker
{
public:
    //! The price of the seat's next worker: 0 below "SummonWorkerNbFree" workers, else
    //! "SummonWorkerBasePrice" x 2^(workers - free).
    static uint32_t getSpellSummonWorkerPrice(GameMap* gameMap, Player* player);
    //! Server: the tiles the seat can pay for, free ones first, in order, and their total.
    static std::vector<Tile*> priceTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
        uint32_t& totalPrice);
    //! Server: pays and spawns one worker per tile paid for. False only without a worker
    //! class or when the mana cannot be taken.
    static bool summonWorkersOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles);

    //! Client: the price text, the targets at the pointer and, on release, askCastSpell.
    static void checkSpellSummonWorker(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result);
    //! Server: tile count and tiles of askCastSpell; the tiles that are ground claimed by the
    //! caster's team, each once, go to summonWorkersOnTiles (none: false).
    static bool castSpellSummonWorker(GameMap* gameMap, Player* player, BDPacket& packet);
    static Spell* getSpellSummonWorkerFromStream(GameMap* gameMap, std::istream& is);
    static Spell* getSpellSummonWorkerFromPacket(GameMap* gameMap, BDPacket& is);
};

#endif // BD_SPELLSUMMONWORKER_H
