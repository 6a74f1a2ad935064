/*
 * Holds what spells share: the time on the map of the kinds that stay there, the price texts, and
 * the client check and server cast for a single tile. A cast starts in checkOnTile, which puts the
 * chosen tile into a request, and ends in castOnTile, which reads the tile back, takes the mana
 * and places a new spell. From then on doUpkeep counts the spell down, while notifySeatsWithVision
 * keeps the list of seats that were told of it. readSpell fills a freshly made spell from a stream
 * or a packet.
 */
#include "spells/Spell.h"

#include "entities/Tile.h"
#include "game/ActionCheck.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ClientNotification.h"
#include "network/ServerNotification.h"
#include "spells/SpellManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

Spell::Spell(GameMap* gameMap, const std::string& baseName, const std::string& meshName, float rotationAngle,
    int32_t nbTurns) :
    RenderedMovableEntity(gameMap, baseName, meshName, rotationAngle, false, 1.0f),
    mNbTurns(nbTurns)
{
}

void Spell::doUpkeep()
{
    if (mNbTurns < 0)
        return;
    // The test comes before the countdown, so a spell made with 3 turns goes through three calls
    // and leaves the map on the fourth.
    if (mNbTurns == 0)
    {
        removeFromGameMap();
        queueForDeletion();
        return;
    }
    --mNbTurns;
}

void Spell::addToGameMap(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    map->addSpell(this);
    map->addAnimatedObject(this);
    map->addClientUpkeepEntity(this);
    // Only the server map holds the spell as an active object; removeFromGameMap makes the same
    // distinction.
    if (map->isServerGameMap())
        map->addActiveObject(this);
}

void Spell::removeFromGameMap(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    fireEntityRemoveFromGameMap();
    removeEntityFromPositionTile(map);
    map->removeSpell(this);
    map->removeAnimatedObject(this);
    map->removeClientUpkeepEntity(this);
    // The steps below undo what exists on the server alone, so a client map is finished here.
    if (!map->isServerGameMap())
        return;
    fireRemoveEntityToSeatsWithVision(map);
    map->removeActiveObject(this);
}

// Brings the list of notified seats in line with the seats that see the tile now. If the list
// holds an ally and one rival, and only a second rival sees the tile, the first rival is removed,
// the ally stays and the second rival is added.
void Spell::notifySeatsWithVision(const std::vector<Seat*>& seats, EntityNotificationReason reason)
{
    (void)reason;
    auto isOwnSide = [this](const Seat* seat) {
        return seat == mSeat || (mSeat != nullptr && mSeat->isAlliedSeat(seat));
    };
    auto isListed = [](const std::vector<Seat*>& list, const Seat* seat) {
        return std::find(list.begin(), list.end(), seat) != list.end();
    };
    // Checking the list first lets both loops below offer the same seat without it being told
    // twice. A seat without a human player is listed too, but no message is sent for it.
    auto addSeat = [this, &isListed](Seat* seat) {
        if (isListed(mSeatsWithVisionNotified, seat))
            return;
        mSeatsWithVisionNotified.push_back(seat);
        if (seatHasHumanPlayer(seat))
            fireAddEntity(seat, false, EntityNotificationReason::gameMap);
    };

    // Seats that lost sight of the tile forget the spell; its own side never does.
    for (auto it = mSeatsWithVisionNotified.begin(); it != mSeatsWithVisionNotified.end();)
    {
        Seat* seat = *it;
        if (isListed(seats, seat) || isOwnSide(seat))
        {
            ++it;
            continue;
        }
        // erase returns the next position, so the loop must not step forward here as well.
        it = mSeatsWithVisionNotified.erase(it);
        if (seatHasHumanPlayer(seat))
            fireRemoveEntity(seat, EntityNotificationReason::gameMap);
    }

    for (Seat* seat : seats)
        addSeat(seat);

    // The spell's own side is added even when none of its seats sees the tile.
    for (Seat* seat : mGameMap->getSeats())
    {
        if (isOwnSide(seat))
            addSeat(seat);
    }
}

void Spell::exportHeadersToStream(std::ostream& os) const
{
    os << static_cast<uint32_t>(getSpellType()) << "\t";
}

void Spell::exportHeadersToPacket(BDPacket& os) const
{
    RenderedMovableEntity::exportHeadersToPacket(os);
    os << static_cast<int32_t>(getSpellType());
}

std::string Spell::formatCastSpell(SpellType type, uint32_t price)
{
    return "Cast " + SpellManager::getSpellReadableName(type) + " [" + Helper::toString(price) + " Mana]";
}

std::string Spell::getSpellStreamFormat()
{
    return "typeSpell\t" + getRenderedMovableEntityStreamFormat() + "\toptionalData";
}

void Spell::playSpatialSound(Tile* tile, const std::string& soundFamily)
{
    if (tile == nullptr)
        return;
    BDServer* server = BDServer::getSingletonPtr();
    // Without a server there is nobody to notify, so the call does nothing.
    if (server == nullptr)
        return;
    const std::string family = "Spells/" + soundFamily;
    for (Seat* seat : tile->getSeatsWithVision())
    {
        Player* player = seat->getPlayer();
        if (player == nullptr || !player->getIsHuman())
            continue;
        // Each notification is addressed to one player, so every listener needs a new one.
        ServerNotification* notification = new ServerNotification(ServerNotificationType::playSpatialSound, player);
        notification->mPacket << family << tile->getX() << tile->getY();
        server->queueServerNotification(notification);
    }
}

void Spell::showCastPrice(GameMap* gameMap, ActionCheckResult& result, SpellType type, int64_t price,
    bool redWhenShort)
{
    // The clamp serves the text alone: a price of -5 is shown as 0, while the comparison with the
    // mana uses the price as given.
    const uint32_t shown = static_cast<uint32_t>(std::max<int64_t>(0, std::min<int64_t>(price, UINT32_MAX)));
    result.showText(formatCastSpell(type, shown), redWhenShort && ActionCheck::localMana(gameMap) < price);
}

void Spell::showHoverPrice(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
    SpellType type, int64_t price)
{
    showCastPrice(gameMap, result, type, price, true);
    result.selectPointerTile(input);
}

void Spell::reportWrongTarget(std::atomic<bool>& reported, const GameEntity& entity)
{
    // exchange sets the flag and returns its old value in one step, so even with several threads a
    // single caller sees false and logs.
    if (!reported.exchange(true))
        BD_LOG_ERR("Wrong target name=" + logText(entity.getName()) + ", type="
            + std::to_string(static_cast<int32_t>(entity.getObjectType())));
}

void Spell::checkOnTile(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result, SpellType type,
    const std::string& priceKey)
{
    // Off the map the result is left untouched: no price, no selection and no request.
    Tile* tile = gameMap->getTile(input.mMouseX, input.mMouseY);
    if (tile == nullptr)
        return;
    const int32_t price = ConfigManager::getSingleton().getSpellConfigInt32(priceKey);
    switch (input.mCommand)
    {
    case InputCommandState::infoOnly:
        showHoverPrice(gameMap, input, result, type, price);
        break;
    case InputCommandState::building:
        showCastPrice(gameMap, result, type, price, false);
        result.selectList(std::vector<Tile*>(1, tile));
        break;
    case InputCommandState::validated:
    {
        result.clearSelection();
        // Only the tile is put into the request; castOnTile reads the price from the configuration
        // itself.
        ClientNotification* request = SpellManager::createSpellClientNotification(type);
        gameMap->tileToPacket(request->mPacket, tile);
        result.setRequest(request);
        break;
    }
    }
}

// Each test that can refuse the cast comes before the spell is made, so a return of false leaves
// nothing on the map. The maker function supplies the concrete kind of spell.
bool Spell::castOnTile(GameMap* gameMap, Player* player, BDPacket& packet, const std::string& priceKey,
    float height, Spell* (*makeSpell)(GameMap*))
{
    Tile* tile = gameMap->tileFromPacket(packet);
    if (tile == nullptr)
        return false;
    Seat* seat = player->getSeat();
    if (seat == nullptr)
        return false;

    int32_t price = ConfigManager::getSingleton().getSpellConfigInt32(priceKey);
    // takeMana is reached only when the whole points of mana cover the price, and its own refusal
    // ends the cast too.
    if (Helper::truncateToInt64(seat->getMana()) < price || !seat->takeMana(price))
        return false;

    Spell* spell = makeSpell(gameMap);
    // The seat must be set before the spell enters the map, because notifySeatsWithVision works
    // out the spell's own side from mSeat.
    spell->setSeat(seat);
    spell->addToGameMap(gameMap);
    spell->createMesh(gameMap->getGameMapType());
    spell->setPosition(Ogre::Vector3(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), height));
    // Entering its tile puts an entity on the ground; the eye hovers above it.
    spell->mPosition.z = height;
    return true;
}

// Takes over the spell it is given: on failure the object is deleted, so callers must go on with
// the returned pointer only.
Spell* Spell::readSpell(Spell* spell, std::istream& is)
{
    if (!spell->importFromStream(is))
    {
        BD_LOG_ERR("Couldn't read spell=" + SpellManager::getSpellNameFromSpellType(spell->getSpellType()));
        delete spell;
        return nullptr;
    }
    return spell;
}

Spell* Spell::readSpell(Spell* spell, BDPacket& is)
{
    spell->importFromPacket(is);
    // Here a failed read shows in the state of the packet, so that is tested after the import
    // instead of a return value.
    if (!is)
    {
        BD_LOG_ERR("Couldn't read spell=" + SpellManager::getSpellNameFromSpellType(spell->getSpellType()));
        delete spell;
        return nullptr;
    }
    return spell;
}
