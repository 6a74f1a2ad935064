/*
 * Runs the game server in one process with no client, and makes and digests what such a run needs.
 * GameConfig has to exist before a Server starts a game whose seating names factions; startGame
 * then seeds, loads, fills the seats and plays turn zero, and each playTurn advances by one fixed
 * step. generateLevel and addFighters work on level text alone, which the caller writes to a file
 * for startGame to load. stateText turns a map into text with hashText summing up the long parts,
 * so two runs can be compared as strings. Fixed orders carry the repeatability: of random draws,
 * of list walks and of text columns.
 */
#include "HeadlessGame.h"

#include "../support/TestSupport.h"

#include "creatureaction/CreatureAction.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/Skill.h"
#include "game/SkillManager.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "spells/Spell.h"
#include "traps/Trap.h"
#include "utils/ConfigManager.h"
#include "utils/Random.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <sstream>

namespace HeadlessGame
{
namespace
{
//! The server's turn length at 1.4 turns a second.
constexpr double TURN_SECONDS = 1.0 / 1.4;

//! A generator of its own, so that building a level does not move the game's.
class LevelRandom
{
public:
    // An xorshift generator that reaches zero stays there, so the + 1 matters: seed 0 starts from
    // state 1 instead of 0. The multiplication wraps at 32 bits and spreads neighbouring seeds far
    // apart.
    explicit LevelRandom(uint32_t seed) : mState(seed * 2654435761u + 1u) {}
    uint32_t next()
    {
        // The three shifts and their order define the sequence, and every generated level depends
        // on it. From state 1 the steps give 8193, 8193 and then 270369.
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    // The result lies in 0..n-1; after seed 0 the first below(6) is 270369 % 6 = 3. With n at zero
    // or less it returns 0 and draws nothing, so the sequence does not move.
    int32_t below(int32_t n) { return n <= 0 ? 0 : static_cast<int32_t>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t mState;
};

// The three tables share the faction as their first index. generateLevel uses s % 2, so seats 1
// and 3 take row 0 and seats 2 and 4 take row 1; addFighters finds the row again by comparing a
// seat's faction text with FACTIONS[1].
const char* const FACTIONS[2] = {"Barrowfolk", "Emberhost"};
const char* const WORKERS[2] = {"Delver", "Stoker"};
const char* const FIGHTERS[2][5] = {{"Gravewarden", "Fenstalker", "Bonecaster", "Ashslinger", "Barrowwight"},
    {"Cinderblade", "Ashslinger", "Basaltguard", "Emberwitch", "Shade"}};

std::string seatBlock(int32_t id, int32_t faction, int32_t x, int32_t y)
{
    std::ostringstream os;
    // The id doubles as team and colour, which puts each seat on a team of its own even when two
    // seats share a faction.
    os << "[Seat]\nseatId\t" << id << "\nteamId\t" << id << "\nplayer\tAI\nfaction\t" << FACTIONS[faction]
       << "\nstartingX\t" << x << "\nstartingY\t" << y << "\ncolorId\t" << id
       << "\ngold\t3000\ngoldMined\t0\nmana\t1000\n[SkillDone]\nroomTreasury\nroomDormitory\nroomHatchery\n"
          "roomLibrary\nroomTrainingHall\nspellSummonWorker\n[/SkillDone]\n[SkillNotAllowed]\n[/SkillNotAllowed]\n"
          "[SkillPending]\n[/SkillPending]\n[/Seat]\n";
    return os.str();
}

std::string creatureLine(int32_t seatId, const std::string& className, const std::string& name, int32_t x,
    int32_t y)
{
    std::ostringstream os;
    // The mesh name is built from the class name, so an entry in WORKERS or FIGHTERS has to match
    // both a class and its "Creature_<class>.mesh".
    os << seatId << "\t" << name << "\tCreature_" << className << ".mesh\t" << x << "\t" << y << "\t0\t" << className
       << "\t1\t0\tmax\t100\t0\t0\tnone\tnone\tnullSkillType\tnone\t0\n";
    return os.str();
}

//! A rectangle of room tiles as a level's room block.
std::string roomBlock(int32_t type, const std::string& name, int32_t seatId, int32_t x0, int32_t y0, int32_t w,
    int32_t h, const std::string& extra)
{
    // The header ends with the tile count w * h and the loops list exactly that many tiles, column
    // by column. The extra text follows the last tile, inside the block: the portal passes one
    // line of two zeros, the dormitory one line with a single zero.
    std::ostringstream os;
    os << "[Room]\n" << type << "\t" << name << "\t" << seatId << "\t" << w * h << "\n";
    for (int32_t x = x0; x < x0 + w; ++x)
        for (int32_t y = y0; y < y0 + h; ++y)
            os << x << "\t" << y << "\n";
    os << extra << "[/Room]\n";
    return os.str();
}

//! A hash of a list of tiles by position, in the list's order.
std::string tilesHash(TileListView tiles)
{
    // The separators keep positions apart: (1,12) gives "1,12;" and (11,2) gives "11,2;". The same
    // tiles in another order give another hash, so a change in the order of a creature's sight
    // shows in the digest.
    std::string text;
    text.reserve(tiles.size() * 8);
    for (const Tile* tile : tiles)
        text += std::to_string(tile->getX()) + "," + std::to_string(tile->getY()) + ";";
    return hashText(text).substr(0, 8);
}

void appendFloat(std::string& out, double value)
{
    // Seventeen significant digits are enough to tell any two doubles apart, so the digest shows
    // even a difference in the last bit. The longest such text has 24 characters, well within the
    // buffer.
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%.17g", value);
    out += buffer;
}
} // namespace

// ---- Configuration and server ---------------------------------------------------------------

GameConfig::GameConfig()
{
    // The random part of the name gives each GameConfig a folder of its own, so test processes
    // running side by side do not share one. The closing slash is needed because the paths below
    // are made by plain joining.
    mUserFolder = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("bd-headless-%%%%%%%%"))
                      .string() + "/";
    boost::filesystem::create_directories(mUserFolder + "sounds/Relative/Default");
    mConfig = std::make_unique<ConfigManager>(std::string(BD_DATA_DIR) + "config/", mUserFolder + "config.cfg",
        mUserFolder + "sounds/");
    // The game's research costs, whatever tree an earlier test of the process left.
    SkillManager::readSkillPointsFromConfig();
}

GameConfig::~GameConfig()
{
    // The manager goes before its folder, so nothing of it is left that could still use the files.
    // The error_code form of remove_all reports a failure without throwing, as an exception
    // leaving a destructor would end the process.
    mConfig.reset();
    boost::system::error_code error;
    boost::filesystem::remove_all(mUserFolder, error);
}

Server::Server()
{
    setConnected(true);
}

Server::~Server()
{
    // The queue is emptied first, while the map's entities still exist.
    clearNotificationQueue();
    mGameMap->clearAll();
}

bool Server::startGame(const std::string& levelPath, uint32_t seed)
{
    // An empty seating lists no played or idle seat and no faction, so every seat but seat 0 goes
    // to a computer keeper.
    return startGame(levelPath, seed, Seating());
}

bool Server::startGame(const std::string& levelPath, uint32_t seed, const Seating& seating)
{
    auto listed = [](const std::vector<int32_t>& ids, const Seat* seat) {
        return std::find(ids.begin(), ids.end(), seat->getId()) != ids.end();
    };
    // Seeding comes before the load, so that random draws made while loading or setting up seats
    // already belong to the seed.
    Random::setSeed(seed);
    setServerMode(ServerMode::multiPlayer);
    // The state is set by hand to the point where seats are being configured. The set-up call
    // further down is expected to move it on to inGame, which is how success is recognised.
    mServerState = ServerState::seatConfiguration;
    if (!mGameMap->loadLevel(levelPath))
        return false;
    // The defaults come first, and the loop then overrides them. Seat 0, the rogue seat, is passed
    // over and keeps what it has.
    configureSeatsDefault();
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    for (Seat* seat : mGameMap->getSeats())
    {
        if (seat->getId() == 0)
            continue;
        // A seat whose player id is 0 gets a keeper that does nothing.
        const bool withoutComputer = listed(seating.mPlayed, seat) || listed(seating.mIdle, seat);
        seat->mConfigPlayerId = withoutComputer ? 0 : Seat::keeperAITypeToConfigPlayerId(1);
        auto faction = seating.mFactions.find(seat->getId());
        if (faction != seating.mFactions.end())
        {
            // A faction is named by text but stored as its position in the configured list, so the
            // configuration is needed here; the third name, for example, becomes index 2. A
            // seating without factions never reaches this check.
            if (config == nullptr)
                return false;
            const std::vector<std::string>& factions = config->getFactions();
            auto it = std::find(factions.begin(), factions.end(), faction->second);
            if (it == factions.end())
                return false;
            seat->mConfigFactionIndex = static_cast<int32_t>(it - factions.begin());
        }
        // The value -1 means still undecided. These fallbacks run after the seating's choice and
        // so cannot replace it; a seat with no available team keeps its -1.
        if (seat->mConfigFactionIndex == -1)
            seat->mConfigFactionIndex = 0;
        if (seat->mConfigTeamId == -1 && !seat->getAvailableTeamIds().empty())
            seat->mConfigTeamId = seat->getAvailableTeamIds().front();
    }
    // There is no client to pass, hence the null. The call gives no result here, so the state is
    // checked next.
    handleSeatConfigurationSet(nullptr);
    if (mServerState != ServerState::inGame)
        return false;
    for (Seat* seat : mGameMap->getSeats())
    {
        // Players are looked up after the seat set-up, and a seat may still have none. Played
        // seats are turned human before turn zero runs; idle seats are left as they are.
        if (seat->getId() == 0 || seat->getPlayer() == nullptr || !listed(seating.mPlayed, seat))
            continue;
        seat->getPlayer()->setIsHuman(true);
        seat->getPlayer()->setNickname("Keeper " + std::to_string(seat->getId()));
    }
    startGameTurnZero();
    processServerNotifications();
    return true;
}

void Server::playTurn()
{
    // The step is a constant of about 0.714 s rather than a measured time, so a slow machine plays
    // the same game as a fast one. Draining the queue each turn keeps it from growing over a long
    // run.
    doTurn(TURN_SECONDS);
    processServerNotifications();
}

bool Server::sendPacketToPlayer(Player* /*player*/, const BDPacket& /*packet*/)
{
    // Reporting success lets the caller carry on as if the packet had been delivered; the packet
    // itself is dropped.
    return true;
}

// ---- Levels ----------------------------------------------------------------------------------

std::string generateLevel(const LevelPlan& plan)
{
    const int32_t n = plan.mSize;
    // Every random choice draws from this one generator in a fixed order: first the features, then
    // the fighters. An added or removed draw changes everything placed after it.
    LevelRandom random(plan.mSeed);

    // The grid: 'r' rock, 'd' dirt, 'g' gold, 'w' water, 'l' lava, '.' dug floor, '1'..'4' claimed.
    std::vector<std::string> grid(static_cast<size_t>(n), std::string(static_cast<size_t>(n), 'd'));
    // The grid is stored by rows, so y is the outer index. The second helper leaves out the
    // outermost ring, and whatever is dug or claimed through it cannot break the rock frame.
    auto at = [&](int32_t x, int32_t y) -> char& { return grid[static_cast<size_t>(y)][static_cast<size_t>(x)]; };
    auto inside = [&](int32_t x, int32_t y) { return x > 0 && y > 0 && x < n - 1 && y < n - 1; };

    // Gold veins, pools and rock outcrops.
    const int32_t features = n * n / 120;
    for (int32_t i = 0; i < features; ++i)
    {
        // The letters act as weights: two chances in six for gold, two for rock and one each for
        // water and lava. A 64 map gets 4096 / 120 = 34 such features.
        const char kind = "ggwlrr"[random.below(6)];
        int32_t x = random.below(n);
        int32_t y = random.below(n);
        const int32_t length = 3 + random.below(8);
        for (int32_t step = 0; step < length; ++step)
        {
            // Each feature is a random walk of 3 to 10 steps that moves by -1, 0 or 1 on each
            // axis. It may stand still, cross itself or leave the grid and return, so it can cover
            // fewer tiles than it has steps.
            if (inside(x, y))
                at(x, y) = kind;
            x += random.below(3) - 1;
            y += random.below(3) - 1;
        }
    }
    for (int32_t i = 0; i < n; ++i)
        at(i, 0) = at(i, n - 1) = at(0, i) = at(n - 1, i) = 'r';

    // Dungeons: a square of claimed ground around each seat's start, sized for its fighters.
    const uint32_t perSeat = plan.mFightersPerSeat;
    // The side grows by two and stays odd, which keeps a middle tile for the temple. At 13 the
    // estimate is 11 * 11 - 40 = 81, enough for 40 fighters; 50 need 100, so the side becomes 15
    // with 129. The second condition stops the growth before a square outgrows its quarter of the
    // map.
    int32_t side = 13;
    while (static_cast<uint32_t>((side - 2) * (side - 2) - 40) < perSeat * 2 && side < n / 2 - 4)
        side += 2;
    // The centres mirror each other: on a 64 map they lie at 16 and 47 on both axes.
    const int32_t centres[4][2] = {{n / 4, n / 4}, {n - 1 - n / 4, n / 4}, {n / 4, n - 1 - n / 4},
        {n - 1 - n / 4, n - 1 - n / 4}};
    for (int32_t s = 0; s < 4; ++s)
    {
        const int32_t x0 = centres[s][0] - side / 2;
        const int32_t y0 = centres[s][1] - side / 2;
        // Claimed ground overwrites any feature below it. The character '1' + s equals the seat
        // id, which the tile section later turns back into a number.
        for (int32_t x = x0; x < x0 + side; ++x)
            for (int32_t y = y0; y < y0 + side; ++y)
                if (inside(x, y))
                    at(x, y) = static_cast<char>('1' + s);
    }
    if (plan.mContact)
    {
        // Corridors from every dungeon to the middle, and an open hall there.
        const int32_t mid = n / 2;
        for (int32_t s = 0; s < 4; ++s)
        {
            int32_t x = centres[s][0];
            int32_t y = centres[s][1];
            while (x != mid || y != mid)
            {
                // Moving along x and y in separate half steps, and digging after each, makes a
                // staircase whose tiles share edges; a purely diagonal path would only touch at
                // corners. Each pass brings a coordinate nearer the middle, so the loop ends.
                // Claimed tiles are left to their seat.
                x += (x < mid) ? 1 : (x > mid ? -1 : 0);
                if (inside(x, y) && (at(x, y) < '1' || at(x, y) > '4'))
                    at(x, y) = '.';
                y += (y < mid) ? 1 : (y > mid ? -1 : 0);
                if (inside(x, y) && (at(x, y) < '1' || at(x, y) > '4'))
                    at(x, y) = '.';
            }
        }
        // The hall is 9 by 9, for example 28..36 on a 64 map. The fighters placed in the middle
        // below land on 29..35 and so always stand on open floor.
        for (int32_t x = mid - 4; x <= mid + 4; ++x)
            for (int32_t y = mid - 4; y <= mid + 4; ++y)
                if (inside(x, y) && (at(x, y) < '1' || at(x, y) > '4'))
                    at(x, y) = '.';
    }

    std::ostringstream os;
    os << "Barrowdeep_Version:0.7.1  # generated\n\n[Info]\nName\tGenerated_" << n << "\nDescription\tFour "
          "generated dungeons.\nTileSet\tDefault\nMusic\tDeep Halls.ogg\nFightMusic\tClash in the Dark.ogg\n"
          "[/Info]\n\n[Seats]\n";
    for (int32_t s = 0; s < 4; ++s)
        os << seatBlock(s + 1, s % 2, centres[s][0], centres[s][1]);
    os << "[/Seats]\n\n[Goals]\n# goalName\targuments\nKillAllEnemies\tnullptr\nProtectDungeonTemple\tnullptr\n"
          "[/Goals]\n\n[Tiles]\n" << n << " " << n << "\n";
    for (int32_t x = 0; x < n; ++x)
    {
        for (int32_t y = 0; y < n; ++y)
        {
            // Solid tiles are written with fullness 100, the others with 0. A digit falls to the
            // default case and adds a fifth column with the owner, such as 1 for '1'; addFighters
            // finds claimed ground by exactly that column.
            const char c = at(x, y);
            switch (c)
            {
            case 'd': break; // full dirt is the default tile
            case 'r': os << x << "\t" << y << "\t3\t100\n"; break;
            case 'g': os << x << "\t" << y << "\t2\t100\n"; break;
            case 'w': os << x << "\t" << y << "\t4\t0\n"; break;
            case 'l': os << x << "\t" << y << "\t5\t0\n"; break;
            case '.': os << x << "\t" << y << "\t1\t0\n"; break;
            default: os << x << "\t" << y << "\t1\t0\t" << (c - '0') << "\n"; break;
            }
        }
    }
    os << "[/Tiles]\n\n[Rooms]\n";
    for (int32_t s = 0; s < 4; ++s)
    {
        const int32_t id = s + 1;
        // Rooms start one tile in from the square's edge. For seat 1 with side 13 on a 64 map, the
        // square is 10..22, the temple 15..17, the portal 11..13, the treasury 19..21 in x, and
        // the two lower rooms reach down to 21, so none overlap.
        const int32_t x0 = centres[s][0] - side / 2 + 1;
        const int32_t y0 = centres[s][1] - side / 2 + 1;
        const std::string suffix = "_" + std::to_string(id);
        os << roomBlock(1, "DungeonTemple" + suffix, id, centres[s][0] - 1, centres[s][1] - 1, 3, 3, "");
        os << roomBlock(4, "Portal" + suffix, id, x0, y0, 3, 3, "0\t0\n");
        os << roomBlock(3, "Treasury" + suffix, id, x0 + side - 5, y0, 3, 3, "");
        os << roomBlock(2, "Dormitory" + suffix, id, x0, y0 + side - 6, 4, 4, "0\n");
        os << roomBlock(6, "TrainingHall" + suffix, id, x0 + side - 6, y0 + side - 6, 4, 4, "");
    }
    os << "[/Rooms]\n\n[Traps]\n[/Traps]\n\n[Lights]\n[/Lights]\n\n[Creatures]\n";
    // The counter runs on over all seats and over workers and fighters alike, which keeps every
    // creature name unique: seat 1 has Delver1 to Delver4 and its first fighter gets number 5.
    uint32_t counter = 0;
    for (int32_t s = 0; s < 4; ++s)
    {
        const int32_t id = s + 1;
        const int32_t faction = s % 2;
        for (int32_t w = 0; w < 4; ++w)
        {
            const std::string name = std::string(WORKERS[faction]) + std::to_string(++counter);
            os << creatureLine(id, WORKERS[faction], name, centres[s][0] - 2 + w, centres[s][1] + 2);
        }
        // Fighters on the dungeon's free ground (rooms left out), or in the middle hall.
        std::vector<std::pair<int32_t, int32_t>> spots;
        const int32_t x0 = centres[s][0] - side / 2;
        const int32_t y0 = centres[s][1] - side / 2;
        for (int32_t x = x0 + 1; x < x0 + side - 1; ++x)
            for (int32_t y = y0 + 1; y < y0 + side - 1; ++y)
                if (inside(x, y) && std::abs(x - centres[s][0]) > 1 + (y % 2) && std::abs(y - centres[s][1]) > 1)
                    spots.emplace_back(x, y);
        for (uint32_t f = 0; f < perSeat; ++f)
        {
            const std::string className = FIGHTERS[faction][f % 5];
            const std::string name = className + std::to_string(++counter);
            int32_t x = 0;
            int32_t y = 0;
            if (plan.mContact && f % 4 == 0)
            {
                // Each seat has its own 3 by 3 corner of the hall, with one free line between
                // them: on a 64 map seat 1 draws from 29..31 and seat 4 from 33..35 on both axes.
                // With ten fighters per seat, numbers 0, 4 and 8 come here.
                x = n / 2 - 3 + (s % 2) * 4 + random.below(3);
                y = n / 2 - 3 + (s / 2) * 4 + random.below(3);
            }
            else
            {
                // Spots are drawn with repetition, so two fighters may start on the same tile.
                const auto& spot = spots[static_cast<size_t>(random.below(static_cast<int32_t>(spots.size())))];
                x = spot.first;
                y = spot.second;
            }
            os << creatureLine(id, className, name, x, y);
        }
    }
    os << "[/Creatures]\n\n[Spells]\n[/Spells]\n\n[CraftedTraps]\n[/CraftedTraps]\n\n[SkillEntity]\n"
          "[/SkillEntity]\n\n[GiftBoxEntity]\n[/GiftBoxEntity]\n\n[Missiles]\n[/Missiles]\n\n[TreasuryObject]\n"
          "[/TreasuryObject]\n\n[Chickens]\n[/Chickens]\n";
    return os.str();
}

std::string addFighters(const std::string& levelText, uint32_t fightersPerSeat)
{
    // Claimed ground per seat from the tile lines "x y 1 0 seat"; factions from the seat blocks.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> ground(65);
    // Both tables are indexed by seat id, 1 to 64. A faction of -1 means that no faction line was
    // read for the seat, and such a seat gets no fighters.
    std::vector<int32_t> factionOfSeat(65, -1);
    std::istringstream is(levelText);
    std::string line;
    bool inTiles = false;
    int32_t seatId = -1;
    while (std::getline(is, line))
    {
        // Searching backwards from position 0 is a starts-with test, and 7 is the length of the
        // key with its tab. The id is remembered because the faction line that follows does not
        // name its seat.
        if (line.rfind("seatId\t", 0) == 0)
            seatId = std::atoi(line.c_str() + 7);
        else if (line.rfind("faction\t", 0) == 0 && seatId > 0 && seatId < 65)
            factionOfSeat[static_cast<size_t>(seatId)] = line.substr(8) == FACTIONS[1] ? 1 : 0;
        else if (line == "[Tiles]")
            inTiles = true;
        else if (line == "[/Tiles]")
            inTiles = false;
        else if (inTiles)
        {
            int32_t x = 0, y = 0, type = 0, seat = 0;
            double fullness = 0.0;
            // All five columns must be read: an unowned tile gives four and the size line two, so
            // both are passed over. Owned tiles that are not fully dug are left out as well.
            if (std::sscanf(line.c_str(), "%d %d %d %lf %d", &x, &y, &type, &fullness, &seat) == 5 && type == 1
                && fullness == 0.0 && seat > 0 && seat < 65)
                ground[static_cast<size_t>(seat)].emplace_back(x, y);
        }
    }
    std::string creatures;
    uint32_t counter = 0;
    for (size_t seat = 1; seat < ground.size(); ++seat)
    {
        if (ground[seat].empty() || factionOfSeat[seat] < 0)
            continue;
        const int32_t faction = factionOfSeat[seat];
        for (uint32_t f = 0; f < fightersPerSeat; ++f)
        {
            const std::string className = FIGHTERS[faction][f % 5];
            // A stride of 7 spreads the fighters without random draws: with 20 tiles the picks are
            // 0, 7, 14, 1, 8 and so on. The "Bench" prefix keeps the new names apart from
            // generated ones like Delver1.
            const auto& spot = ground[seat][(f * 7) % ground[seat].size()];
            creatures += creatureLine(static_cast<int32_t>(seat), className, "Bench" + className
                + std::to_string(++counter), spot.first, spot.second);
        }
    }
    std::string out = levelText;
    // The new lines go in after the creatures already listed, so those keep their order. A text
    // without the closing tag comes back unchanged.
    const size_t end = out.find("[/Creatures]");
    if (end != std::string::npos)
        out.insert(end, creatures);
    return out;
}

// ---- Digest ------------------------------------------------------------------------------------

std::string stateText(const GameMap& map, bool withTiles)
{
    std::string out;
    out.reserve(1 << 16);
    out += "turn " + std::to_string(map.getTurnNumber()) + "\n";

    // This list and the ones below are written in the map's own order, without sorting. A
    // different order of seats or creatures therefore changes the digest even when their values
    // agree.
    for (const Seat* seat : map.getSeats())
    {
        out += "seat " + std::to_string(seat->getId()) + " gold " + std::to_string(seat->mGold) + " max "
            + std::to_string(seat->mGoldMax) + " mined " + std::to_string(seat->getGoldMined()) + " mana ";
        appendFloat(out, seat->mMana);
        out += " claimed " + std::to_string(seat->mNumClaimedTiles) + " fighters "
            + std::to_string(seat->mNumCreaturesFighters) + "/" + std::to_string(seat->mNumCreaturesFightersMax)
            + " workers " + std::to_string(seat->mNumCreaturesWorkers) + " research "
            + std::to_string(seat->getResearchPoints()) + " current "
            + std::to_string(seat->getCurrentSkill() != nullptr ? static_cast<int32_t>(seat->getCurrentSkill()->getType())
                                                               : -1)
            + " done";
        for (SkillType skill : seat->getSkillDone())
            out += " " + std::to_string(static_cast<int32_t>(skill));
        out += "\n";
    }

    for (const Creature* creature : map.getCreatures())
    {
        const Ogre::Vector3& position = creature->getPosition();
        out += "creature " + creature->getName() + " seat "
            + std::to_string(creature->getSeat() != nullptr ? creature->getSeat()->getId() : -1) + " at ";
        appendFloat(out, position.x);
        out += " ";
        appendFloat(out, position.y);
        out += " ";
        appendFloat(out, position.z);
        out += " hp ";
        appendFloat(out, creature->getHpRaw());
        out += " level " + std::to_string(creature->getLevel()) + " xp ";
        appendFloat(out, creature->getExp());
        out += " wake ";
        appendFloat(out, creature->getWakefulness());
        out += " hunger ";
        appendFloat(out, creature->getHunger());
        // The sight part reads as tiles / enemies / allies / reachable allies, followed by a short
        // hash of the seen tiles in their order.
        out += " gold " + std::to_string(creature->getGoldCarried()) + " ko "
            + std::to_string(creature->getKoTurnCounter()) + " mood "
            + std::to_string(static_cast<int32_t>(creature->getMoodLevel())) + " sees "
            + std::to_string(creature->getVisibleTiles().size()) + "/"
            + std::to_string(creature->getVisibleEnemyCount()) + "/"
            + std::to_string(creature->getVisibleAllyCount()) + "/"
            + std::to_string(creature->getReachableAllyCount()) + " " + tilesHash(creature->getVisibleTiles())
            + " home "
            + (creature->getHomeTile() != nullptr ? Tile::displayAsString(creature->getHomeTile()) : "none")
            + " actions";
        for (const auto& action : creature->getActions())
            out += " " + CreatureAction::typeToString(action->getType());
        out += "\n";
    }

    for (const Room* room : map.getRooms())
    {
        out += "room " + room->getName() + " type " + std::to_string(static_cast<uint32_t>(room->getType()))
            + " seat " + std::to_string(room->getSeat() != nullptr ? room->getSeat()->getId() : -1) + " tiles "
            + std::to_string(room->numCoveredTiles()) + "/" + std::to_string(room->getCoveredTilesDestroyed().size())
            + " gold " + std::to_string(room->getTotalGold()) + "\n";
    }
    for (const Trap* trap : map.getTraps())
    {
        out += "trap " + trap->getName() + " seat "
            + std::to_string(trap->getSeat() != nullptr ? trap->getSeat()->getId() : -1) + " tiles "
            + std::to_string(trap->numCoveredTiles()) + "\n";
    }
    for (const Spell* spell : map.getSpells())
    {
        out += "spell " + spell->getName() + " type " + std::to_string(static_cast<uint32_t>(spell->getSpellType()))
            + "\n";
    }
    for (const RenderedMovableEntity* entity : map.getRenderedMovableEntities())
    {
        const Ogre::Vector3& position = entity->getPosition();
        out += "entity " + entity->getName() + " ";
        appendFloat(out, position.x);
        out += " ";
        appendFloat(out, position.y);
        out += "\n";
    }

    // Tiles: type, fullness, owner, claim and the covering building, row by row.
    std::string tiles;
    tiles.reserve(static_cast<size_t>(map.getMapSizeX() * map.getMapSizeY()) * 8);
    std::string rows;
    for (int32_t y = 0; y < map.getMapSizeY(); ++y)
    {
        std::string row;
        for (int32_t x = 0; x < map.getMapSizeX(); ++x)
        {
            const Tile* tile = map.getTile(x, y);
            if (tile == nullptr)
            {
                row += "-";
                continue;
            }
            // A tile reads type:fullness:owner:claim, with -1 for no owner. The building's name,
            // an "m" for each player who marked the tile and a "v" with the id of each seat that
            // sees it follow when present, such as "v1v2".
            row += std::to_string(static_cast<int32_t>(tile->getType()));
            row += ":";
            appendFloat(row, tile->getFullness());
            row += ":" + std::to_string(tile->getSeat() != nullptr ? tile->getSeat()->getId() : -1) + ":";
            appendFloat(row, tile->getClaimedPercentage());
            if (tile->getCoveringBuilding() != nullptr)
                row += ":" + tile->getCoveringBuilding()->getName();
            for (const Seat* seat : map.getSeats())
                row += (seat->getPlayer() != nullptr && tile->getMarkedForDigging(seat->getPlayer())) ? "m" : "";
            // The seats that see the tile, in the order they came to see it.
            for (const Seat* seat : tile->getSeatsWithVision())
                row += "v" + std::to_string(seat->getId());
            row += " ";
        }
        if (withTiles)
            rows += "row " + std::to_string(y) + " " + row + "\n";
        // The hashed text is built whether or not rows are wanted, so the hash line is the same in
        // both modes and a short digest can be checked against a long one.
        tiles += row;
    }
    out += "tiles " + hashText(tiles) + "\n";
    out += rows;
    return out;
}

std::string hashText(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    // Reading bytes as unsigned keeps values from 128 up from turning negative and flipping the
    // upper bits of the hash. The XOR comes before the multiplication, as FNV-1a demands, and the
    // product wraps at 64 bits.
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char buffer[20];
    // Leading zeros are kept, so the result always has 16 digits; tilesHash relies on that when it
    // takes the first eight.
    std::snprintf(buffer, sizeof(buffer), "%016" PRIx64, hash);
    return buffer;
}
} // namespace HeadlessGame
