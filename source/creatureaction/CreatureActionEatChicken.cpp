/*
 * Brings a creature to a chicken, lets it eat, and then holds it in the action until the job
 * cool-down has run out. The constructor locks the chicken and listens to it; forgetChicken or the
 * destructor undoes the lock, whichever comes first. handleEatChicken keeps no progress of its
 * own: each call works out the stage from the cool-down, the chicken's state and the distance.
 */
#include "creatureaction/CreatureActionEatChicken.h"

#include "creatureaction/CreatureActionWalkPath.h"
#include "entities/ChickenEntity.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <memory>

CreatureActionEatChicken::CreatureActionEatChicken(Creature& creature, ChickenEntity& chicken) :
    CreatureAction(creature),
    mChicken(&chicken)
{
    chicken.addGameEntityListener(this);
    chicken.setLockEat(true);
}

CreatureActionEatChicken::~CreatureActionEatChicken()
{
    // Null means forgetChicken has already lifted the lock and let the chicken go, so nothing is
    // left to undo.
    if (mChicken == nullptr)
        return;
    mChicken->setLockEat(false);
    mChicken->removeGameEntityListener(this);
    mChicken = nullptr;
}

std::function<bool()> CreatureActionEatChicken::action()
{
    Creature& creature = mCreature;
    ChickenEntity* chicken = mChicken;
    return [&creature, chicken]() { return handleEatChicken(creature, chicken); };
}

std::string CreatureActionEatChicken::getListenerName() const
{
    return listenerNameFor(getType());
}

// Returns true when the entity is not the held chicken and false once the chicken is let go. The
// null test comes first so that a null entity cannot match an empty mChicken and lead to a call
// through it. Clearing the pointer makes the next action() pass null, which ends the action.
bool CreatureActionEatChicken::forgetChicken(GameEntity* entity)
{
    if (mChicken == nullptr || entity != mChicken)
        return true;
    mChicken->setLockEat(false);
    mChicken = nullptr;
    return false;
}

bool CreatureActionEatChicken::notifyDead(GameEntity* entity)
{
    return forgetChicken(entity);
}

bool CreatureActionEatChicken::notifyRemovedFromGameMap(GameEntity* entity)
{
    return forgetChicken(entity);
}

bool CreatureActionEatChicken::notifyPickedUp(GameEntity* entity)
{
    return forgetChicken(entity);
}

bool CreatureActionEatChicken::notifyDropped(GameEntity* entity)
{
    BD_LOG_ERR(typeToString(getType()) + ", creature=" + logText(mCreature.getName()) + ", chicken="
        + logText(entity->getName()));
    return true;
}

bool CreatureActionEatChicken::handleEatChicken(Creature& creature, ChickenEntity* chicken)
{
    // Comes before the chicken checks, so the creature waits out the bite even though its chicken
    // is gone. Once the cool-down is over, the test for a free chicken below pops the action.
    if (creature.getJobCooldown() >= 1)
    {
        creature.decreaseJobCooldown();
        return false;
    }

    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("name=" + logText(creature.getName()) + ", position=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    // A chicken that is no longer free (eaten, maybe by this very action, or dying) feeds nobody.
    if (chicken == nullptr || chicken->getChickenState() != ChickenState::free)
    {
        creature.popAction();
        return false;
    }

    Tile* chickenTile = chicken->getPositionTile();
    if (chickenTile == nullptr)
    {
        BD_LOG_ERR("name=" + logText(creature.getName()) + ", chicken=" + logText(chicken->getName())
            + ", chicken position="
            + Helper::toString(chicken->getPosition()));
        creature.popAction();
        return false;
    }

    const int32_t dx = chickenTile->getX() - myTile->getX();
    const int32_t dy = chickenTile->getY() - myTile->getY();
    // The same tile and the four side neighbours are close enough. A diagonal neighbour gives 1 +
    // 1 = 2, so the creature walks on.
    if (dx * dx + dy * dy > 1)
    {
        // Paths longer than two tiles keep eight tenths, rounded down: 10 tiles become 8, and 3
        // become 2. A path of two is left whole, since 8 * 2 / 10 = 1 would leave only the
        // creature's own tile. The next call measures the distance again.
        std::list<Tile*> path = creature.getGameMap()->pathFromEntity(&creature, chickenTile, false);
        if (path.empty())
        {
            BD_LOG_ERR("creature=" + logText(creature.getName()) + " posTile=" + Tile::displayAsString(myTile)
                + " empty path to chicken tile=" + Tile::displayAsString(chickenTile));
            creature.popAction();
            return true;
        }
        // Stop short of the chicken: it moves.
        if (path.size() > 2)
            path.resize((8 * path.size()) / 10);
        walkCreatureAlongPath(creature, path);
        return false;
    }

    // From here on only chickenTile is used, which was read before the bite, so nothing below asks
    // the eaten chicken for its position.
    chicken->eatChicken(&creature);

    const ConfigManager& config = ConfigManager::getSingleton();
    // Hunger stops at zero: with hunger 10 and 25 taken off per chicken, the result is 0 and not
    // -15.
    creature.setHunger(std::max(0.0, creature.getHunger() - config.getRoomConfigDouble("HatcheryHungerPerChicken")));
    const uint32_t cooldownMin = config.getRoomConfigUInt32("HatcheryCooldownChickenMin");
    const uint32_t cooldownMax = config.getRoomConfigUInt32("HatcheryCooldownChickenMax");
    creature.setJobCooldown(Random::uniformInt(static_cast<int32_t>(cooldownMin), static_cast<int32_t>(cooldownMax)));
    creature.setHP(creature.getHP(nullptr) + config.getRoomConfigDouble("HatcheryHpRecoveredPerChicken"));
    creature.updateOverlayHealthValue();

    Ogre::Vector3 direction(static_cast<float>(chickenTile->getX()) - creature.getPosition().x,
        static_cast<float>(chickenTile->getY()) - creature.getPosition().y, 0.0f - creature.getPosition().z);
    direction.normalise();
    creature.setAnimationState(EntityAnimation::attack1Anim, false, direction, true);
    return false;
}
