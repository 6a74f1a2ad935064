#ifndef BD_SMALLSPIDERENTITY_H
#define BD_SMALLSPIDERENTITY_H

#include "entities/RenderedMovableEntity.h"

#include <cstdint>
#include <string>

class BDPacket;
class GameMap;
class Seat;

//! Decoration of the crypt: scuttles inside it and vanishes when its time is up.
class SmallSpiderEntity : public RenderedMovableEntity
{
public:
    SmallSpiderEntity(GameMap* gameMap, const std::string& baseName, int32_t nbTurnsToLive);
    //! For loading from a packet.
    explicit SmallSpiderEntity(GameMap* gameMap);

    GameEntityType getObjectType() const override;

    bool canSlap(Seat* seat) override;
    void slap() override;
    void doUpkeep() override;
    void correctDestination(Ogre::Vector2& destination) override;

    int32_t getNbTurnsToLive() const { return mNbTurnsToLive; }
    bool isSlapped() const { return mIsSlapped; }

    static SmallSpiderEntity* getSmallSpiderEntityFromPacket(GameMap* gameMap, BDPacket& is);

private:
    int32_t mNbTurnsToLive;
    bool mIsSlapped;

    void removeAndQueue();
};

#endif // BD_SMALLSPIDERENTITY_H
