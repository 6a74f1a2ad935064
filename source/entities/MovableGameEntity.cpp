/*
 * Moves and animates entities on the server and on the clients, with isOnServerMap choosing the
 * branch. The server stores the state and queues notifications for human players who see the
 * entity; a client drives RenderManager. setWalkPath fills mWalkQueue, update uses it up frame by
 * frame and gives the new place to setPosition, and after the last step notifyEndWalk starts the
 * pending animation. On a client, setAnimationState merely stores its request while steps are
 * queued, so the order of emptying the queue and calling it matters. Packets carry the animation
 * and the remaining walk, streams do not.
 */
#include "entities/MovableGameEntity.h"

#include "BDApplication.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "render/RenderManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <OgreAnimationState.h>

#include <cmath>

namespace
{
// Whether every step of a walk lies on the map; a log line names the first that does not.
template <typename Steps>
bool stepsLieOn(const GameMap& map, const std::string& entityName, const Steps& steps)
{
    // A template because the path given to setWalkPath is a vector while the walk queue is another
    // container. An empty walk passes.
    for (const Ogre::Vector2& dest : steps)
    {
        if (map.getTileUnder(dest.x, dest.y) == nullptr)
        {
            BD_LOG_ERR("entityName=" + logText(entityName) + ", step refused=" + Helper::toString(dest));
            return false;
        }
    }
    return true;
}
} // namespace

namespace EntityAnimation
{
// These names travel to the clients as text, so both sides need the same spelling. As global
// strings they are built before main in no fixed order between source files, so other globals
// should not be initialised from them.
const std::string attack1Anim = "Attack1";
const std::string claimAnim = "Claim";
const std::string dieAnim = "Die";
const std::string digAnim = "Dig";
const std::string fleeAnim = "Flee";
const std::string idleAnim = "Idle";
const std::string sleepAnim = "Sleep";
const std::string walkAnim = "Walk";
}

namespace
{
// An exact test is enough: Vector3::ZERO is what callers pass to say that no direction is given.
bool isZero(const Ogre::Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Takes over the notification: without a server to hand it to, it is deleted here, so callers must
// not use it afterwards.
void queueNotification(ServerNotification* notif)
{
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notif);
    else
        delete notif;
}
}

// Idle is pending from the start, so a walk that arrives through importFromPacket, which sets no
// end animation, still finishes in one.
MovableGameEntity::MovableGameEntity(GameMap* gameMap) :
    GameEntity(gameMap),
    mPrevAnimationStateLoop(false),
    mAnimationState(nullptr),
    mNextAnimationState(EntityAnimation::idleAnim),
    mNextAnimationStateLoop(false),
    mPlayIdleWhenAnimationEnds(false),
    mNextAnimationStateDirection(Ogre::Vector3::ZERO),
    mWalkDirection(Ogre::Vector3::ZERO),
    mAnimationTime(0.0)
{
}

// Keeps the tiles' lists in step with the position. The entity leaves its old tile while mPosition
// still points there and joins the new one after the change. A move within one tile touches
// neither list, and an entity that was on no tile is just added.
void MovableGameEntity::setPosition(const Ogre::Vector3& v, GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    Tile* oldTile = nullptr;
    if (mIsOnPositionTile)
    {
        oldTile = getPositionTile(map);
        if (oldTile == nullptr)
            BD_LOG_ERR("entityName=" + logText(mName) + ", oldPos=" + Helper::toString(mPosition));
    }

    // A place off the map (or not a number) is refused: the entity stays where it was.
    Tile* newTile = map != nullptr ? map->getTileUnder(v) : nullptr;
    if (newTile == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(mName) + ", newPos=" + Helper::toString(v));
        return;
    }

    if (oldTile != nullptr && oldTile != newTile)
        removeEntityFromPositionTile(map);

    mPosition = v;

    if (oldTile != newTile)
        addEntityToPositionTile(map);

    if (!isOnServerMap())
        RenderManager::rrMoveEntity(this, mPosition);
}

// Tests what a client is told against its map; without a map there is nothing to test against, and
// the direction is accepted.
bool MovableGameEntity::isDirectionHeld(const Ogre::Vector3& direction) const
{
    // The server's directions come from its own map.
    if (isOnServerMap() || mGameMap == nullptr || mGameMap->holdsDirection(direction))
        return true;
    BD_LOG_ERR("entityName=" + logText(mName) + ", direction refused=" + Helper::toString(direction));
    return false;
}

// Checks position, queued steps and direction together against a map. importFromPacket stores the
// direction and the steps as they come, so this is the test to run on them.
bool MovableGameEntity::liesOn(const GameMap& map) const
{
    if (map.getTileUnder(mPosition) == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(mName) + ", pos refused=" + Helper::toString(mPosition));
        return false;
    }
    return stepsLieOn(map, mName, mWalkQueue) && isDirectionHeld(mWalkDirection);
}

void MovableGameEntity::setWalkDirection(const Ogre::Vector3& direction)
{
    if (!isDirectionHeld(direction))
        return;
    mWalkDirection = direction;
    if (!isOnServerMap())
        RenderManager::rrOrientEntityToward(this, direction);
}

void MovableGameEntity::setAnimationState(const std::string& animation, bool loop, const Ogre::Vector3& direction,
                                          bool playIdleWhenAnimationEnds)
{
    // The same looping animation is not restarted.
    if (animation == mPrevAnimationState && loop && mPrevAnimationStateLoop
        && (isZero(direction) || direction == mWalkDirection))
        return;

    // The server has no picture to update: it records the state, restarts the clock and tells the
    // players. It does so even in the middle of a walk, whereas a client waits.
    if (isOnServerMap())
    {
        mAnimationTime = 0.0;
        mPrevAnimationState = animation;
        mPrevAnimationStateLoop = loop;
        if (!isZero(direction))
            mWalkDirection = direction;

        for (Seat* seat : mSeatsWithVisionNotified)
        {
            if (!seatHasHumanPlayer(seat))
                continue;
            ServerNotification* notif
                = new ServerNotification(ServerNotificationType::setObjectAnimationState, seat->getPlayer());
            // The field order is the message format, and the flag after these tells whether a
            // direction follows. With none given, the last walk direction is sent, so the client's
            // entity faces the same way.
            notif->mPacket << mName << animation << loop << playIdleWhenAnimationEnds;
            if (!isZero(direction))
                notif->mPacket << true << direction;
            else if (!isZero(mWalkDirection))
                notif->mPacket << true << mWalkDirection;
            else
                notif->mPacket << false;
            queueNotification(notif);
        }
        return;
    }

    mPlayIdleWhenAnimationEnds = playIdleWhenAnimationEnds;
    if (!mWalkQueue.empty())
    {
        // Waits for the end of the walk.
        mNextAnimationState = animation;
        mNextAnimationStateLoop = loop;
        mNextAnimationStateDirection = direction;
        return;
    }

    mAnimationTime = 0.0;
    mPrevAnimationState = animation;
    mPrevAnimationStateLoop = loop;
    if (!isZero(direction))
        setWalkDirection(direction);
    RenderManager::rrSetObjectAnimationState(this, animation, loop);
}

// Call this only with mWalkQueue already empty, as update and clearDestinations do. With steps
// left, setAnimationState on a client would store the animation as pending again, and the lines
// after it would wipe it out.
void MovableGameEntity::notifyEndWalk()
{
    if (mNextAnimationState.empty())
        return;
    if (isZero(mNextAnimationStateDirection))
        mNextAnimationStateDirection = mWalkDirection;
    // Copies: setAnimationState may store into the pending fields.
    std::string animation = mNextAnimationState;
    bool loop = mNextAnimationStateLoop;
    Ogre::Vector3 direction = mNextAnimationStateDirection;
    setAnimationState(animation, loop, direction, mPlayIdleWhenAnimationEnds);
    // With the name empty, a second call returns at once instead of playing the animation again.
    mNextAnimationState.clear();
    mNextAnimationStateLoop = false;
    mNextAnimationStateDirection = Ogre::Vector3::ZERO;
}

void MovableGameEntity::setWalkPath(const std::string& walkAnim, const std::string& endAnim, bool loopEndAnim,
                                    bool playIdleWhenAnimationEnds, const std::vector<Ogre::Vector2>& path,
                                    bool walkDistortion)
{
    // On the client every step lies on the map, or the walk is refused and the entity goes on
    // as it was (the server's walks come from its own paths).
    if (!isOnServerMap() && mGameMap != nullptr && !stepsLieOn(*mGameMap, mName, path))
        return;
    // Emptied before the animation is set and filled after it: with steps in the queue, a client
    // would keep the walk animation for later instead of starting it now.
    mWalkQueue.clear();
    if (!path.empty())
        setAnimationState(walkAnim, true, Ogre::Vector3::ZERO, true);

    for (const Ogre::Vector2& dest : path)
        mWalkQueue.push_back(dest);

    // Without steps update would never reach the end of a walk, so the end animation starts right
    // away.
    if (path.empty())
        setAnimationState(endAnim, loopEndAnim, Ogre::Vector3::ZERO, playIdleWhenAnimationEnds);
    else
    {
        // Set after the walk animation has started, ready for notifyEndWalk once the last step is
        // reached.
        mNextAnimationState = endAnim;
        mNextAnimationStateLoop = loopEndAnim;
        mPlayIdleWhenAnimationEnds = playIdleWhenAnimationEnds;
    }

    if (!isOnServerMap())
        return;

    for (Seat* seat : mSeatsWithVisionNotified)
    {
        if (!seatHasHumanPlayer(seat))
            continue;
        ServerNotification* notif
            = new ServerNotification(ServerNotificationType::animatedObjectSetWalkPath, seat->getPlayer());
        notif->mPacket << walkDistortion << mName << walkAnim << endAnim << loopEndAnim << playIdleWhenAnimationEnds;
        // The number of steps goes first so that the reader knows how many pairs of coordinates
        // follow.
        notif->mPacket << static_cast<uint32_t>(mWalkQueue.size());
        for (const Ogre::Vector2& dest : mWalkQueue)
            notif->mPacket << dest.x << dest.y;
        queueNotification(notif);
    }
}

void MovableGameEntity::clearDestinations(const std::string& animation, bool loop, bool playIdleWhenAnimationEnds)
{
    // The queue has to be empty before notifyEndWalk, which then plays the animation that was
    // pending. The one passed in goes to the players as the end animation of a walk without steps.
    mWalkQueue.clear();
    notifyEndWalk();

    for (Seat* seat : mSeatsWithVisionNotified)
    {
        if (!seatHasHumanPlayer(seat))
            continue;
        ServerNotification* notif
            = new ServerNotification(ServerNotificationType::animatedObjectSetWalkPath, seat->getPlayer());
        notif->mPacket << true << mName << std::string() << animation << loop << playIdleWhenAnimationEnds;
        notif->mPacket << static_cast<uint32_t>(0);
        queueNotification(notif);
    }
}

// Appends to positions without clearing it. skipFirst suits a path that begins on the tile where
// the entity already stands.
void MovableGameEntity::tilePathToPositions(const std::list<Tile*>& path, std::vector<Ogre::Vector2>& positions,
                                            bool skipFirst)
{
    bool first = true;
    for (const Tile* tile : path)
    {
        if (first && skipFirst)
        {
            first = false;
            continue;
        }
        first = false;
        positions.emplace_back(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()));
    }
}

void MovableGameEntity::update(float timeSinceLastFrame)
{
    // Animation time runs in turns, not seconds: at 2 turns a second and a speed factor of 1, a
    // frame of 0.05 s adds 0.1.
    float step = static_cast<float>(getAnimationSpeedFactor() * timeSinceLastFrame * BDApplication::turnsPerSecond);
    mAnimationTime += step;

    if (!isOnServerMap() && mAnimationState != nullptr)
    {
        // Only an animation that does not loop can end; idle then takes over as a loop, so the
        // test does not fire again on it.
        if (mPlayIdleWhenAnimationEnds && mAnimationState->hasEnded())
            RenderManager::rrSetObjectAnimationState(this, EntityAnimation::idleAnim, true);
        else
            mAnimationState->addTime(step);
    }

    if (mWalkQueue.empty())
        return;

    // Move speed is in tiles per turn: a speed of 3 at 2 turns a second gives 0.6 tiles in a frame
    // of 0.1 s.
    double distance = getMoveSpeed() * BDApplication::turnsPerSecond * timeSinceLastFrame;
    Ogre::Vector2 p(mPosition.x, mPosition.y);
    Ogre::Vector2 target = mWalkQueue.front();
    Ogre::Vector2 d = target - p;
    // A step equal to the current position has length 0, and dividing by it would give coordinates
    // that are not numbers. The loop below simply removes such a step.
    if (d.length() > 0.0f)
        d /= d.length();

    // One frame may pass several steps. With 0.6 to go and the next step 0.25 away, the entity is
    // put on that step and the remaining 0.35 goes toward the one after it, so corners cost no
    // time.
    while (distance > 0.0)
    {
        double r = p.distance(target);
        if (r > distance)
        {
            p += d * static_cast<float>(distance);
            break;
        }
        mWalkQueue.pop_front();
        distance -= r;
        p = target;
        if (mWalkQueue.empty())
        {
            notifyEndWalk();
            break;
        }
        target = mWalkQueue.front();
        d = target - p;
        if (d.length() > 0.0f)
            d /= d.length();
    }

    Ogre::Vector3 direction(d.x, d.y, 0.0f);
    mWalkDirection = direction;
    if (!isOnServerMap())
        RenderManager::rrOrientEntityToward(this, direction);

    // Called once per frame with the final point, so tiles crossed in between are not joined. The
    // height stays as it was, since the walk is flat.
    setPosition(Ogre::Vector3(p.x, p.y, mPosition.z), nullptr);
}

// Scatters dropped entities so that they do not lie on one spot. A shift of at most 0.3 keeps x =
// 4 between 3.7 and 4.3, which still rounds to tile 4. Coordinates of 0 are left alone, so they
// cannot turn negative.
void MovableGameEntity::correctDropPosition(Ogre::Vector3& position)
{
    if (position.x > 0.0f)
        position.x += static_cast<float>(Random::uniformDouble(-0.3, 0.3));
    if (position.y > 0.0f)
        position.y += static_cast<float>(Random::uniformDouble(-0.3, 0.3));
    if (position.z > 0.0f)
        position.z += static_cast<float>(Random::uniformDouble(-0.3, 0.3));
}

// Gives the renderer back what it showed: the animation first, then the facing, and last the time
// gathered in mAnimationTime, so the animation goes on from there.
void MovableGameEntity::restoreVisualState()
{
    GameEntity::restoreVisualState();
    if (!mPrevAnimationState.empty())
        RenderManager::rrSetObjectAnimationState(this, mPrevAnimationState, mPrevAnimationStateLoop);
    if (!isZero(mWalkDirection))
        RenderManager::rrOrientEntityToward(this, mWalkDirection);
    if (mAnimationState != nullptr)
        mAnimationState->addTime(static_cast<float>(mAnimationTime));
}

std::string MovableGameEntity::getMovableGameEntityStreamFormat()
{
    return GameEntity::getGameEntityStreamFormat();
}

// Animation and walk are not saved, so an entity read from a stream stands idle with an empty
// queue.
void MovableGameEntity::exportToStream(std::ostream& os) const
{
    GameEntity::exportToStream(os);
}

bool MovableGameEntity::importFromStream(std::istream& is)
{
    return GameEntity::importFromStream(is);
}

// importFromPacket reads these fields in the same order, so both must change together. The queue
// holds only the steps still ahead, so a client that learns of the entity in mid-walk continues
// from its current position.
void MovableGameEntity::exportToPacket(BDPacket& os, const Seat* seat) const
{
    GameEntity::exportToPacket(os, seat);
    os << mPrevAnimationState;
    os << mPrevAnimationStateLoop;
    os << mWalkDirection;
    os << mAnimationTime;
    os << static_cast<int32_t>(mWalkQueue.size());
    for (const Ogre::Vector2& dest : mWalkQueue)
        os << dest.x << dest.y;
}

void MovableGameEntity::importFromPacket(BDPacket& is)
{
    GameEntity::importFromPacket(is);
    if (!(is >> mPrevAnimationState))
        BD_LOG_ERR("is >> mPrevAnimationState");
    if (!(is >> mPrevAnimationStateLoop))
        BD_LOG_ERR("is >> mPrevAnimationStateLoop");
    if (!(is >> mWalkDirection))
        BD_LOG_ERR("is >> mWalkDirection");
    if (!(is >> mAnimationTime))
        BD_LOG_ERR("is >> mAnimationTime");
    int32_t nbDestinations = 0;
    if (!(is >> nbDestinations))
    {
        BD_LOG_ERR("is >> nbDestinations");
        return;
    }
    // Reached only when the count could be read; otherwise the queue keeps its former steps. A
    // count of zero or less leaves it empty.
    mWalkQueue.clear();
    // Each destination is read from what the packet holds: a count larger than the data
    // ends at the first failed read.
    for (int32_t i = 0; i < nbDestinations; ++i)
    {
        Ogre::Vector2 dest;
        if (!(is >> dest.x >> dest.y))
        {
            BD_LOG_ERR("is >> dest");
            break;
        }
        mWalkQueue.push_back(dest);
    }
}
