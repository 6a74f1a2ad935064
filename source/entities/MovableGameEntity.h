#ifndef BD_MOVABLEGAMEENTITY_H
#define BD_MOVABLEGAMEENTITY_H

#include "entities/GameEntity.h"

#include <deque>
#include <list>
#include <string>
#include <vector>

namespace Ogre
{
class AnimationState;
}

//! Animation names shared by all entity code.
namespace EntityAnimation
{
extern const std::string attack1Anim; // "Attack1"
extern const std::string claimAnim;   // "Claim"
extern const std::string dieAnim;     // "Die"
extern const std::string digAnim;     // "Dig"
extern const std::string fleeAnim;    // "Flee"
extern const std::string idleAnim;    // "Idle"
extern const std::string sleepAnim;   // "Sleep"
extern const std::string walkAnim;    // "Walk"
}

//! An entity that walks a queue of destinations at its move speed, moving from tile to
//! tile, and plays animations. The server tells the seats that see it about new walk
//! paths and animations; each client replays the movement from those messages.
class MovableGameEntity : public GameEntity
{
public:
    explicit MovableGameEntity(GameMap* gameMap);
    ~MovableGameEntity() override = default;

    //! Moves the entity between tiles: off the old one, onto the new one. A position
    //! outside the map is refused with a log line.
    void setPosition(const Ogre::Vector3& v, GameMap* gameMap = nullptr) override;
    void restoreVisualState() override;
    //! Jitters each of x, y, z that is above 0 by up to 0.3.
    void correctDropPosition(Ogre::Vector3& position) override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    void exportToPacket(BDPacket& os, const Seat* seat) const override;
    void importFromPacket(BDPacket& is) override;

    // ---- added virtual operations, in order ----

    //! Applies the pending animation.
    virtual void notifyEndWalk();
    virtual void correctDestination(Ogre::Vector2& destination) { (void)destination; }
    //! Tiles per turn.
    virtual double getMoveSpeed() const { return 1.0; }
    virtual void setAnimationState(const std::string& animation, bool loop = true,
                                   const Ogre::Vector3& direction = Ogre::Vector3::ZERO,
                                   bool playIdleWhenAnimationEnds = true);
    virtual double getAnimationSpeedFactor() const { return 1.0; }
    //! One movement step of t seconds (the server passes the turn period).
    virtual void update(float timeSinceLastFrame);

    // ---- walking ----

    //! On the client a path with a step off the map (TileContainer::getTileUnder) is refused
    //! whole, with a log line: the entity goes on as it was.
    void setWalkPath(const std::string& walkAnim, const std::string& endAnim, bool loopEndAnim,
                     bool playIdleWhenAnimationEnds, const std::vector<Ogre::Vector2>& path,
                     bool walkDistortion);
    void clearDestinations(const std::string& animation, bool loop, bool playIdleWhenAnimationEnds);
    //! Appends the (x, y) of every tile of the path, without the first when skipFirst.
    static void tilePathToPositions(const std::list<Tile*>& path, std::vector<Ogre::Vector2>& positions,
                                    bool skipFirst);
    bool isMoving() const { return !mWalkQueue.empty(); }
    //! A direction the map cannot hold (TileContainer::holdsDirection) is refused with a log line.
    void setWalkDirection(const Ogre::Vector3& direction);
    //! Whether its own map holds the direction (TileContainer::holdsDirection; on the client, the
    //! server's are its own); a log line names one it does not.
    bool isDirectionHeld(const Ogre::Vector3& direction) const;
    //! Whether what a peer sent of the entity lies on the map: its position, every step of its
    //! walk and its direction (the map's tests); a log line names what does not.
    bool liesOn(const GameMap& map) const;

    static std::string getMovableGameEntityStreamFormat();

    // ---- accessors ----

    const std::deque<Ogre::Vector2>& getWalkQueue() const { return mWalkQueue; }
    const std::string& getPrevAnimationState() const { return mPrevAnimationState; }
    bool getPrevAnimationStateLoop() const { return mPrevAnimationStateLoop; }
    Ogre::AnimationState* getAnimationState() const { return mAnimationState; }
    //! The renderer stores the playing animation here.
    void setAnimationStateObject(Ogre::AnimationState* state) { mAnimationState = state; }
    const std::string& getNextAnimationState() const { return mNextAnimationState; }
    bool getNextAnimationStateLoop() const { return mNextAnimationStateLoop; }
    bool getPlayIdleWhenAnimationEnds() const { return mPlayIdleWhenAnimationEnds; }
    const Ogre::Vector3& getWalkDirection() const { return mWalkDirection; }
    double getAnimationTime() const { return mAnimationTime; }

protected:
    std::deque<Ogre::Vector2> mWalkQueue;
    std::string mPrevAnimationState;
    bool mPrevAnimationStateLoop;
    Ogre::AnimationState* mAnimationState;
    std::string mNextAnimationState;
    bool mNextAnimationStateLoop;
    bool mPlayIdleWhenAnimationEnds;
    Ogre::Vector3 mNextAnimationStateDirection;
    Ogre::Vector3 mWalkDirection;
    double mAnimationTime;
};

#endif // BD_MOVABLEGAMEENTITY_H
