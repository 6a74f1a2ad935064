#ifndef BD_PLAYER_H
#define BD_PLAYER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class BDPacket;
class GameEntity;
enum class GameEntityType : int32_t;
class GameMap;
class Seat;
class Tile;

//! Spell kinds (the spells' own header holds the values); 0 to 10.
enum class SpellType : uint32_t;
//! Creature action kinds (the actions' own header holds the values); 0 to 23.
enum class CreatureActionType : uint32_t;

//! What a keeper can cycle through with a key.
enum class PlayerEventType : int32_t
{
    nullType = 0,
    fight = 1
};

//! One event of a player: what happened, where, and (server) for how long it stays.
class PlayerEvent
{
public:
    PlayerEvent() = default;
    PlayerEvent(PlayerEventType type, Tile* tile, float timeRemain) :
        mType(type), mTile(tile), mTimeRemain(timeRemain)
    {
    }

    PlayerEventType getType() const { return mType; }
    Tile* getTile() const { return mTile; }
    float getTimeRemain() const { return mTimeRemain; }
    void setTimeRemain(float timeRemain) { mTimeRemain = timeRemain; }

    //! A new event read from a playerEvents entry; null when the kind cannot be read.
    static PlayerEvent* getPlayerEventFromPacket(GameMap* gameMap, BDPacket& packet);
    bool importFromPacket(GameMap* gameMap, BDPacket& packet);
    void exportToPacket(GameMap* gameMap, BDPacket& packet) const;

private:
    PlayerEventType mType = PlayerEventType::nullType;
    Tile* mTile = nullptr;
    float mTimeRemain = 0.0f;
};

//! The participant bound to one seat: a human at a client, a computer keeper, or the rogue
//! seat's inactive player. Owned by its GameMap.
class Player
{
public:
    static constexpr uint32_t NB_SPELL_TYPES = 11;
    static constexpr uint32_t NB_CREATURE_ACTION_TYPES = 24;
    //! Game speed, the same on server and client.
    static constexpr double TURNS_PER_SECOND = 1.4;
    //! The server numbers human players from here on; the ids below are the seat lobby's
    //! "no player" and its computer keepers, whose players have id 0.
    static constexpr int32_t FIRST_HUMAN_ID = 3;
    //! Whether a player of that id is a human (what a client knows of the others).
    static bool isHumanId(int32_t id) { return id >= FIRST_HUMAN_ID; }

    Player(GameMap* gameMap, int32_t id);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int32_t getId() const { return mId; }
    void setId(int32_t id) { mId = id; }
    GameMap* getGameMap() const { return mGameMap; }
    Seat* getSeat() const { return mSeat; }
    //! Only Seat::setPlayer binds the two.
    void setSeat(Seat* seat) { mSeat = seat; }
    const std::string& getNickname() const { return mNickname; }
    void setNickname(const std::string& nickname) { mNickname = nickname; }
    bool getIsHuman() const { return mIsHuman; }
    void setIsHuman(bool isHuman) { mIsHuman = isHuman; }
    bool getHasLost() const { return mHasLost; }

    // Keeper hand (index 0 is the entity picked up last).
    uint32_t numObjectsInHand() const { return static_cast<uint32_t>(mObjectsInHand.size()); }
    const std::vector<GameEntity*>& getObjectsInHand() const { return mObjectsInHand; }
    void pickUpEntity(GameEntity* entity);
    bool isDropHandPossible(Tile* tile, uint32_t index) const;
    void dropHand(Tile* tile, uint32_t index);
    //! Step -1 turns the order left, any other step right; nothing with fewer than two. The
    //! order is the window's own: a drop names the entity it drops (writeDroppedEntity).
    void rotateHand(int32_t step);
    //! Where this hand holds the entity of that kind and name; false when it holds none.
    bool findInHand(GameEntityType type, const std::string& name, uint32_t& index) const;
    //! What a drop (askHandDrop, entityDropped) names after its tile: the entity's kind and name.
    static void writeDroppedEntity(BDPacket& packet, const GameEntity& entity);
    //! The index in this hand of the entity a drop names after its tile. A drop that names none
    //! (older clients, older replays) drops the first. False, with the reason, when the name
    //! cannot be read or this hand does not hold that entity.
    bool readDroppedEntity(BDPacket& packet, uint32_t& index, std::string& refusal) const;
    void addEntityToHand(GameEntity* entity);
    //! Takes the entity out of the hand (it leaves the map); false when it was not held.
    bool removeEntityFromHand(const GameEntity* entity);

    // Spell cool-downs (turns, and the seconds of the running turn for display).
    uint32_t getSpellCooldownTurns(SpellType spellType) const;
    void setSpellCooldownTurns(SpellType spellType, uint32_t turns);
    void decreaseSpellCooldownTurns();
    void decreaseSpellCooldowns(float timeSinceLastFrame);
    float getSpellCooldownSmoothTime(SpellType spellType) const;
    //! The fraction of the spell's configured cool-down still to run, in [0, 1]; 0 when none
    //! runs or the spell has no cool-down.
    float getSpellCooldownSmooth(SpellType spellType) const;

    // Workers searching for each kind of job.
    void notifyWorkerAction(GameEntity* creature, CreatureActionType actionType);
    void notifyWorkerStopsAction(GameEntity* creature, CreatureActionType actionType);
    uint32_t getWorkerCountForAction(CreatureActionType actionType) const;
    //! The order in which an idle worker of this player tries its jobs.
    std::vector<CreatureActionType> getWorkerPreferredActions(GameEntity* creature) const;

    // Notices (server).
    void notifyNoBed(GameEntity* creature);
    void notifyNoFood(GameEntity* creature);
    void notifyNoTreasuryAvailable();
    void notifyEmptySkillQueue();
    void notifyDefeat();
    void notifyTeamFighting(Player* player, Tile* tile);

    // Events.
    void fireEvents();
    //! Client: replaces (and deletes) the event list; takes the given events over.
    void updateEvents(const std::vector<PlayerEvent*>& events);
    //! The next event after index, cyclically (index updated); null when there is none.
    const PlayerEvent* getNextEvent(uint32_t& index) const;
    const std::vector<PlayerEvent*>& getEvents() const { return mEvents; }

    void markTilesForDigging(bool isDigSet, const std::vector<Tile*>& tiles, bool sendNow);

    //! Once per server turn, with the seconds since the previous one.
    void upkeepPlayer(double timeSinceLastTurn);

    float getNoSkillInQueueTime() const { return mNoSkillInQueueTime; }
    float getNoWorkerTime() const { return mNoWorkerTime; }
    float getNoTreasuryAvailableTime() const { return mNoTreasuryAvailableTime; }
    float getCreatureNoBedTime() const { return mCreatureNoBedTime; }
    float getCreatureNoFoodTime() const { return mCreatureNoFoodTime; }

private:
    bool isServerMap() const;
    int32_t seatId() const;
    //! Queues a chatServer line to this player.
    void sendChat(const std::string& text, int32_t eventMessageType);
    bool checkSpellIndex(SpellType spellType) const;
    bool checkActionIndex(CreatureActionType actionType) const;

    int32_t mId;
    GameMap* mGameMap;
    Seat* mSeat;
    std::string mNickname;
    std::vector<GameEntity*> mObjectsInHand;
    bool mIsHuman;
    float mNoSkillInQueueTime;
    float mNoWorkerTime;
    float mNoTreasuryAvailableTime;
    float mCreatureNoBedTime;
    float mCreatureNoFoodTime;
    bool mHasLost;
    std::vector<PlayerEvent*> mEvents;
    std::vector<std::pair<uint32_t, float>> mSpellsCooldown;
    std::vector<uint32_t> mWorkersActions;
};

#endif // BD_PLAYER_H
