#ifndef BD_BASEAI_H
#define BD_BASEAI_H

class GameMap;
class Player;

//! A computer keeper: plays the seat of its player on the server map, one turn at a time.
class BaseAI
{
public:
    BaseAI(GameMap& gameMap, Player& player) : mGameMap(gameMap), mPlayer(player) {}
    virtual ~BaseAI() = default;
    BaseAI(const BaseAI&) = delete;
    BaseAI& operator=(const BaseAI&) = delete;

    //! One turn; the seconds since the previous one. The result tells whether it could play.
    virtual bool doTurn(double timeSinceLastTurn) = 0;

    Player& getPlayer() const { return mPlayer; }

protected:
    GameMap& mGameMap;
    Player& mPlayer;
};

#endif // BD_BASEAI_H
