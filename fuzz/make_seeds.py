#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into OUT/<target>/: messages built as the tests build
them (big-endian integers, strings as a uint32 byte count and their bytes), framed for each
target, the shipped levels of up to 16 KB (a bigger one takes seconds a run under the
sanitizers) and the fixtures' levels and saved games, the shipped configuration and user
settings in the targets' input forms. The replay target also takes the replay fixtures
(scripts/fuzz.sh).
Usage: make_seeds.py OUT"""

import os
import struct
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VERSION = "Barrowdeep V 0.7.1"


def i32(*values):
    return b"".join(struct.pack(">i", v) for v in values)


def u32(*values):
    return b"".join(struct.pack(">I", v) for v in values)


def i64(value):
    return struct.pack(">q", value)


def f64(value):
    return struct.pack("<d", value)


def f32(value):
    return struct.pack("<f", value)


def boolean(value):
    return b"\x01" if value else b"\x00"


def string(text):
    data = text.encode("utf-8")
    return u32(len(data)) + data


def records(messages):
    """The fuzz targets' record form: a big-endian uint16 size, then the bytes."""
    return b"".join(struct.pack(">H", len(m)) + m for m in messages)


# ---- client requests (type numbers of ClientNotificationType) ----
HELLO, LEVEL_OK, SET_NICK, READY, SEATS_SET, SEATS_REFRESH, CHAT = range(7)
PICK_UP, HAND_DROP, MARK_TILES, BUILD_ROOM, SELL_ROOM, BUILD_TRAP, SELL_TRAP, ACK_TURN = range(7, 15)
CREATURE_INFOS, TILE_INFOS, PICKUP_WORKER, PICKUP_FIGHTER, SLAP, CAST_SPELL, SKILL_TREE = range(15, 22)
PLAYER_SETTINGS, SAVE_MAP, CONSOLE, TILE_REVEALED = range(22, 26)
EDITOR_CHANGE_TILE, EDITOR_CHANGE_TILES, EDITOR_CREATE_CONTAINER = 27, 28, 29
EDITOR_REVEAL_TILES, EDITOR_CREATE_WORKER, EDITOR_CREATE_FIGHTER, EDITOR_MAP_LIGHT = 40, 43, 44, 45
EDITOR_MOVE_COPY, EDITOR_PLACE_COPY, EDITOR_COPY_ROOM, EDITOR_REVEAL_ROOMS = 31, 32, 33, 41


def tiles(*coords):
    return u32(len(coords)) + b"".join(i32(x, y) for x, y in coords)


def handshake(nick):
    return [i32(HELLO) + string(VERSION), i32(LEVEL_OK), i32(SET_NICK) + string(nick), i32(READY)]


def seat_refresh(seats):
    # seat id, faction index, player id, team id for each seat
    return i32(SEATS_REFRESH) + b"".join(i32(*s) for s in seats)


def seat_refresh_flagged(seats):
    # As the lobby sends it: the seat id, then each value after a flag (-1: flag off).
    body = i32(SEATS_REFRESH)
    for seat_id, *values in seats:
        body += i32(seat_id)
        for value in values:
            body += boolean(value != -1) + (i32(value) if value != -1 else b"")
    return body


GAME_REQUESTS = [
    i32(ACK_TURN) + i64(0),
    i32(CHAT) + string("hello"),
    i32(MARK_TILES) + i32(6, 10, 8, 12) + boolean(True),
    i32(BUILD_ROOM) + u32(1) + tiles((6, 10), (7, 10), (6, 11), (7, 11)),
    i32(SELL_ROOM) + tiles((6, 10)),
    i32(BUILD_TRAP) + u32(1) + tiles((8, 10)),
    i32(SELL_TRAP) + tiles((8, 10)),
    i32(ACK_TURN) + i64(1),
    i32(CREATURE_INFOS) + string("Worker1") + boolean(True),
    i32(TILE_INFOS) + i32(5, 11) + boolean(True),
    i32(PICKUP_WORKER),
    i32(HAND_DROP) + i32(5, 12),
    i32(PICK_UP) + i32(1) + string("Worker1"),
    i32(HAND_DROP) + i32(5, 12) + i32(1) + string("Worker1"),  # the drop naming what it drops
    i32(SLAP) + i32(1) + string("Worker1"),
    i32(CAST_SPELL) + u32(1) + tiles((5, 11)),
    i32(SKILL_TREE) + u32(2) + i32(1, 2),
    i32(PLAYER_SETTINGS) + boolean(True),
    i32(TILE_REVEALED) + i32(4, 4),
    i32(SAVE_MAP) + string("fuzz.level") + boolean(False),
    i32(CONSOLE) + u32(2) + string("help") + string("list"),
    i32(ACK_TURN) + i64(2),
    i32(SEATS_SET),  # the host's start again in the game: a repeat
]

EDITOR_REQUESTS = [
    i32(EDITOR_CHANGE_TILE) + i32(3, 3) + i32(2, 100, 0),
    i32(EDITOR_CHANGE_TILES) + i32(3, 3, 6, 6) + i32(1, 0, 1),
    i32(EDITOR_CREATE_CONTAINER) + i32(4, 4, 5, 5, 5, 5, 8, 8),
    i32(EDITOR_REVEAL_TILES),
    i32(EDITOR_CREATE_WORKER) + i32(1),
    i32(EDITOR_CREATE_FIGHTER) + i32(1) + string("Goblin"),
    i32(EDITOR_MAP_LIGHT),
    i32(ACK_TURN) + i64(0),
]


def lobby_record(connection, body, raw=False):
    return bytes([connection | (0x80 if raw else 0)]) + body


def outlast_record(connection):
    """The connection's way into the lobby (or its wait for a seat in the lobby) takes longer
    than the server allows."""
    return bytes([connection | 0x40])


def arrival_record(address):
    """A new connection arrives from the address (1 to 4), admitted as the listener admits one."""
    return bytes([0xC0 | (address - 1)])


# ---- server messages (type numbers of ServerNotificationType) ----
LOAD_LEVEL, PICK_NICK, ADD_PLAYERS, REMOVE_PLAYERS, START_GAME = 0, 1, 2, 3, 4
CLIENT_ACCEPTED, CLIENT_REJECTED, SEATS_REFRESH_S, PLAYER_CONFIG = 7, 8, 9, 10
CHAT_S, CHAT_SERVER, TURN_STARTED = 11, 12, 13
ENTITY_DROPPED = 17
REFRESH_SEAT, MARK_TILES_S, REFRESH_TILES, PLAYER_EVENTS, DISPLAY_TEXT = 26, 39, 40, 50, 51
SERVER_MESSAGE_TYPES = 53


def seat(seat_id, team, player="Human", faction="Keeper", x=2, y=2):
    body = i32(seat_id, team) + string(player) + string(faction) + i32(x, y) + string(str(seat_id))
    body += i32(1000, 5000) + f64(100.0) + f64(1.0) + u32(0) + i32(0, 10, 0) + boolean(False)
    body += u32(*([0] * 17)) + i32(0) + f32(0.0)
    body += u32(1) + i32(team) + u32(0)
    return body


def load_level(size_x=7, size_y=5, start1=(2, 2), start2=(5, 3)):
    body = i32(LOAD_LEVEL) + string(VERSION) + i32(size_x, size_y) + string("Fuzz cave")
    body += string("A small cave") + string("Track1") + string("FightTrack") + string("Default")
    body += i32(3) + seat(0, 0, "Inactive") + seat(1, 1, x=start1[0], y=start1[1])
    body += seat(2, 2, "AI", x=start2[0], y=start2[1])
    body += i32(0, 0)
    # gold, rock, gem, water, lava
    body += i32(2, 1, 1, 2, 1) + i32(1, 0, 4) + i32(0) + i32(1, 6, 0) + i32(0)
    return body


def seat_update():
    return i32(1000, 5000) + f64(100.0) + f64(1.0) + u32(3) + i32(0, 10, 1) + boolean(True) + u32(0) + i32(0) + f32(0.5)


SERVER_SESSION = [
    i32(CHAT_SERVER) + string("Welcome") + i32(0),
    load_level(),
    i32(PICK_NICK) + i32(1),
    i32(PLAYER_CONFIG),
    i32(ADD_PLAYERS) + u32(2) + string("Fuzzer") + i32(3) + string("Other") + i32(4),
    i32(SEATS_REFRESH_S) + i32(1, 0, 3, 1) + i32(2, 0, 4, 2),
    i32(CLIENT_ACCEPTED) + f64(1.4) + i32(2) + string("Fuzzer") + i32(3, 1, 1) + string("Other") + i32(4, 2, 2),
    i32(START_GAME) + i32(1, 1),
    i32(TURN_STARTED) + i64(0),
    i32(REFRESH_SEAT) + seat_update() + string("Dig gold"),
    i32(CHAT) + string("Other") + string("hi") + i32(2),
    i32(MARK_TILES_S) + boolean(True) + tiles((1, 1), (2, 1)),
    i32(TURN_STARTED) + i64(1),
    i32(DISPLAY_TEXT) + string("text"),
    i32(REMOVE_PLAYERS) + u32(1) + i32(4),
    i32(TURN_STARTED) + i64(2),
]


# Seats whose starts lie far outside the map (where a camera placed from them would overflow),
# each in turn the client's own seat 1, then the session's ordinary start.
FAR_STARTS = [(-2147483646, -2147483646), (2147483647, 0)]


def far_start_sessions():
    for n, (own, other) in enumerate((FAR_STARTS, FAR_STARTS[::-1])):
        level = load_level(start1=own, start2=other)
        yield n, [level if m == SERVER_SESSION[1] else m for m in SERVER_SESSION]


def far_start_level():
    """The small fixture level with its second seat's start just outside its 8x6 map."""
    with open(os.path.join(TOP, "tests", "fixtures", "levels", "small.level"), "rb") as f:
        text = f.read()
    start = b"startingX\t6\nstartingY\t4"
    assert start in text
    return text.replace(start, b"startingX\t8\nstartingY\t4")


# ---- numbers the game cannot use: each floating-point field of a server message in turn ----
# A message is a list of parts: bytes, or a float field (Num) that the seeds replace by NaN,
# +inf or -inf one at a time.
class Num:
    def __init__(self, value, double=False):
        self.value = value
        self.double = double

    def pack(self, value):
        return f64(value) if self.double else f32(value)


def f(*values):
    return [Num(v) for v in values]


def d(*values):
    return [Num(v, True) for v in values]


def render(parts, field=None, value=None):
    """The message's bytes, its float field number `field` (counted from 0) holding value."""
    out = b""
    n = 0
    for part in parts:
        if isinstance(part, Num):
            out += part.pack(value if n == field else part.value)
            n += 1
        else:
            out += part
    return out


def num_fields(parts):
    return sum(1 for part in parts if isinstance(part, Num))


ADD_ENTITY, ENTITIES_REFRESH, TELEPORTED, WALK_PATH, ANIMATION, ORIENT, OPACITY = 22, 24, 18, 14, 15, 25, 27
RELEASE_CARRIED, ROUNDED_POSITION, REVEAL_TILES = 45, 38, 42
CREATURE, MAP_LIGHT, BUILDING_OBJECT, MISSILE, ROCK_LAVA = 1, 5, 7, 12, 17


def entity_parts(name, mesh, x, y, steps=()):
    """A movable entity's fields: seat, name, mesh, position, no effect; its animation, walk
    direction, animation time and walk."""
    parts = [i32(-1) + string(name) + string(mesh)] + f(x, y, 0.0) + [u32(0)]
    parts += [string("") + boolean(False)] + f(1.0, 0.0, 0.0) + d(0.5) + [i32(len(steps))]
    for sx, sy in steps:
        parts += f(sx, sy)
    return parts


def rendered_parts():
    return f(1.0, 0.0) + [boolean(False)]


def added(kind, parts):
    return [i32(ADD_ENTITY) + u32(1) + i32(kind)] + parts


def object_added(name, x, y, steps=()):
    return added(BUILDING_OBJECT, entity_parts(name, "Lamp", x, y, steps) + rendered_parts())


CREATURE_DOUBLES = 13  # experience, hit points and their most, rates, needs, speeds, defences


def creature_added(name, x, y):
    parts = entity_parts(name, "", x, y, [(x + 1.0, y)]) + [string("Cinderblade") + u32(1)]
    parts += d(*([1.0] * CREATURE_DOUBLES)) + [u32(0, 0)] + d(1.0) + [string("none") + string("none")]
    return added(CREATURE, parts)


def light_added(name, x, y):
    return added(MAP_LIGHT, [string(name)] + f(x, y, 3.75) + f(1.0, 0.5, 0.5, 1.0, 1.0, 1.0, 10.0, 1.0, 0.0, 0.0))


def missile_added(name, x, y):
    return added(MISSILE, [u32(0)] + entity_parts(name, "Cannonball", x, y) + rendered_parts() + d(2.0))


def lava_rock_added(name, x, y):
    return added(ROCK_LAVA, entity_parts(name, "LavaRock", x, y) + rendered_parts() + [i32(2, 2)]
                 + f(0.05, 0.04, 9.0) + [boolean(False)])


def creature_refreshed(name):
    # No effect; its level, seat, health and mood marks, speeds and prison.
    head = i32(ENTITIES_REFRESH) + u32(1) + i32(CREATURE) + string(name) + u32(0) + u32(2) + i32(1) + u32(1, 0)
    return [head] + d(1.0, 0.0, 0.0, 1.0) + [i32(-1)]


def seat_parts(seat_id, team, player="Human", faction="Keeper", x=2, y=2):
    parts = [i32(seat_id, team) + string(player) + string(faction) + i32(x, y) + string(str(seat_id))
             + i32(1000, 5000)] + d(100.0, 1.0)
    parts += [u32(0) + i32(0, 10, 0) + boolean(False) + u32(*([0] * 17)) + i32(0)] + f(0.0)
    return parts + [u32(1) + i32(team) + u32(0)]


def creature_definition_parts():
    parts = [string("Fighter") + string("Fighter") + string("Fighter.mesh") + string("Bed.mesh") + i32(1, 1, 1, 1)]
    parts += d(0.0, -1.0) + d(10.0, 2.0, 0.1, 0.1, 0.1) + [i32(15, 0)] + d(10.0, 2.1, 0.35, 0.06)
    parts += d(1.0, 0.0, 0.0) + d(0.02, 0.0, 0.0) + d(3.0, 0.2, 1.5, 0.1, 1.5, 0.1) + [i32(1, 0, 0)] + d(1.0)
    parts += [i32(0) + string("Default") + string("") + string("")]
    parts += [b"".join(string(family) for family in ("Pickup", "Drop", "Attack", "Die", "Slap"))]
    return parts + d(*([100.0] * 29))


def load_level_parts():
    parts = [i32(LOAD_LEVEL) + string(VERSION) + i32(7, 5) + string("Fuzz cave") + string("A small cave")
             + string("Track1") + string("FightTrack") + string("Default") + i32(3)]
    parts += seat_parts(0, 0, "Inactive") + seat_parts(1, 1) + seat_parts(2, 2, "AI", x=5, y=3)
    parts += [i32(1)] + creature_definition_parts()
    parts += [i32(1) + string("Sword") + string("") + string("Sword.mesh")] + d(1.0, 0.0, 0.0, 0.0, 0.0, 0.0)
    return parts + [i32(0, 0, 0, 0, 0)]


def nonfinite_messages():
    """(name, parts, what comes before it, what follows it) of every server message with a
    floating-point field."""
    level = SERVER_SESSION[1]
    started = SERVER_SESSION[:SERVER_SESSION.index(i32(START_GAME) + i32(1, 1)) + 1]
    lamp = render(object_added("Lamp", 2.0, 2.0))
    fighter = render(creature_added("Fighter1", 3.0, 2.0))
    in_game = started + [lamp, fighter]
    turn = [i32(TURN_STARTED) + i64(1)]
    seat_update = [i32(1000, 5000)] + d(100.0, 1.0) + [u32(3) + i32(0, 10, 1) + boolean(True) + u32(0) + i32(0)] + f(0.5)
    accepted_tail = i32(2) + string("Fuzzer") + i32(3, 1, 1) + string("Other") + i32(4, 2, 2)
    messages = [
        ("load_level", load_level_parts(), SERVER_SESSION[:1], SERVER_SESSION[2:]),
        ("client_accepted", [i32(CLIENT_ACCEPTED)] + d(1.4) + [accepted_tail], SERVER_SESSION[:6], SERVER_SESSION[7:]),
    ]
    return messages + [(name, parts, in_game, turn) for name, parts in [
        ("object_added", object_added("Stranger", 4.0, 3.0, [(5.0, 3.0)])),
        ("creature_added", creature_added("Stranger", 4.0, 3.0)),
        ("light_added", light_added("Stranger", 4.0, 3.0)),
        ("missile_added", missile_added("Stranger", 4.0, 3.0)),
        ("lava_rock_added", lava_rock_added("Stranger", 4.0, 3.0)),
        ("creature_refreshed", creature_refreshed("Fighter1")),
        ("teleported", [i32(TELEPORTED) + string("Lamp")] + f(3.0, 3.0, 0.0)),
        ("walk_path", [i32(WALK_PATH) + boolean(True) + string("Lamp") + string("Walk") + string("Idle")
                       + boolean(True) + boolean(True) + u32(2)] + f(3.0, 2.0, 3.0, 3.0)),
        ("animation", [i32(ANIMATION) + string("Lamp") + string("Attack1") + boolean(False) + boolean(True)
                       + boolean(True)] + f(1.0, 0.0, 0.0)),
        ("orient", [i32(ORIENT) + string("Lamp")] + f(0.0, 1.0, 0.0)),
        ("opacity", [i32(OPACITY) + string("Lamp")] + f(0.5)),
        ("released", [i32(RELEASE_CARRIED) + string("Fighter1") + i32(BUILDING_OBJECT) + string("Lamp")]
         + f(2.0, 3.0, 0.0)),
        ("seat_refreshed", [i32(REFRESH_SEAT)] + seat_update + [string("Dig gold")]),
        ("copy_placed", [i32(ROUNDED_POSITION)] + f(2.0, 2.0, 0.5, 0.5)),
        ("tiles_revealed", [i32(REVEAL_TILES) + u32(1) + i32(1, 1) + u32(1)] + d(100.0) + [i32(1) + u32(0)]),
    ]]


NOT_FINITE = (("nan", float("nan")), ("inf", float("inf")), ("minus_inf", float("-inf")))


def replay(messages):
    return b"".join(struct.pack("<ii", 10 * n, len(m)) + m for n, m in enumerate(messages))


def framed(messages):
    return b"".join(u32(len(m)) + m for m in messages)


def write(out, target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


LEVEL_SEED_LIMIT = 16 * 1024


def level_seeds(out):
    folders = ["data/levels/skirmish", "data/levels/multiplayer", "tests/fixtures/levels", "tests/fixtures/saves"]
    for folder in folders:
        path = os.path.join(TOP, folder)
        for name in sorted(os.listdir(path)):
            if name.endswith(".level") and os.path.getsize(os.path.join(path, name)) <= LEVEL_SEED_LIMIT:
                with open(os.path.join(path, name), "rb") as f:
                    write(out, "level", os.path.basename(folder) + "_" + name, f.read())


def main():
    out = sys.argv[1]
    level_seeds(out)
    write(out, "level", "far_start.level", far_start_level())
    # The hand-shake alone, the lobby with two players, every mode, a raw piece of framing.
    for mode in range(4):
        write(out, "server_lobby", "handshake_mode%d" % mode,
              bytes([mode, 0]) + records([lobby_record(0, m) for m in handshake("Keeper")]))
    two = [lobby_record(0, m) for m in handshake("Keeper")] + [lobby_record(1, m) for m in handshake("Other")]
    two += [lobby_record(0, seat_refresh([(1, 0, 3, 1), (2, 0, 4, 2)])), lobby_record(1, i32(CHAT) + string("hi")),
            lobby_record(0, i32(SEATS_SET))] + [lobby_record(0, m) for m in GAME_REQUESTS[:3]]
    write(out, "server_lobby", "two_players", bytes([1, 1]) + records(two))
    write(out, "server_lobby", "raw_framing", bytes([0, 0]) + records([lobby_record(0, u32(0xFFFFFF) + b"x", True)]))
    # The lobby from strangers: connection 0 is the host and 1 a guest (both joined first),
    # 2 never says hello. The stranger and the guest try to set the seats and start; the
    # host then starts, and the others send game and editor requests.
    guest_on_host_seat = seat_refresh_flagged([(1, 0, 4, 1), (2, 0, 3, 2)])
    strangers = [lobby_record(2, m) for m in (guest_on_host_seat, i32(SEATS_SET), i32(CHAT) + string("hi"),
                                               i32(ACK_TURN) + i64(0), i32(EDITOR_MAP_LIGHT), i32(READY))]
    strangers += [lobby_record(1, m) for m in (guest_on_host_seat, i32(SEATS_SET), i32(READY))]
    strangers += [lobby_record(0, m) for m in (seat_refresh_flagged([(1, 0, 3, 1), (2, 0, 4, 2)]), i32(SEATS_SET))]
    strangers += [lobby_record(1, m) for m in GAME_REQUESTS[:3]] + [lobby_record(2, m) for m in GAME_REQUESTS[:3]]
    write(out, "server_lobby", "strangers", bytes([1, 2 | (2 << 2)]) + records(strangers))
    # A guest alone with the host, and a host out of turn: hello again in the lobby.
    write(out, "server_lobby", "guest_and_host", bytes([1, 1 | (2 << 2)]) + records(
        [lobby_record(1, m) for m in (guest_on_host_seat, i32(SEATS_SET))]
        + [lobby_record(0, i32(HELLO) + string(VERSION)), lobby_record(1, i32(SEATS_SET))]))
    # The host in the lobby, a connection parked after its nickname and one after hello: each
    # step's time runs out (the host's too, who is past them); the host then starts.
    parked = [lobby_record(1, m) for m in handshake("Parked")[:3]] + [lobby_record(2, handshake("Halfway")[0])]
    parked += [outlast_record(c) for c in (1, 2, 0)] + [lobby_record(0, i32(SEATS_SET))]
    write(out, "server_lobby", "parked_timed_out", bytes([1, 3 | (1 << 2)]) + records(parked))
    # A stranger's refused messages before its hand-shake, then its way in, too slow.
    stranger = [lobby_record(2, m) for m in (i32(MARK_TILES) + i32(1, 1, 2, 2) + boolean(True), i32(SEATS_SET))]
    stranger += [lobby_record(2, m) for m in handshake("Slow")] + [outlast_record(2), lobby_record(0, i32(SEATS_SET))]
    write(out, "server_lobby", "stranger_refused_then_slow", bytes([1, 3 | (1 << 2)]) + records(stranger))

    # The places fill: the host is in the lobby; one address walks three connections into the
    # lobby, one holds three idle, one three parked after hello, and a fourth comes (the whole
    # lobby is full: the worst standing connection gives it its place), then one too many of
    # the first. The lobby members wait too long for a seat; the host starts: who holds no
    # seat is closed.
    places = [arrival_record(a) for a in (1, 1, 1, 2, 2, 2, 3, 3, 3)]
    places += [lobby_record(c, m) for c in (1, 2, 3) for m in handshake("Walker%d" % c)]
    places += [lobby_record(c, i32(HELLO) + string(VERSION)) for c in (7, 8, 9)]
    places += [arrival_record(4), arrival_record(4), arrival_record(1)]
    places += [lobby_record(10, i32(HELLO) + string(VERSION))] + [outlast_record(c) for c in (2, 3)]
    places += [lobby_record(0, i32(SEATS_SET)), lobby_record(1, i32(CHAT) + string("still here?"))]
    write(out, "server_lobby", "places_full", bytes([1, 1 << 2]) + records(places))
    # The host gives its own seat to the guest, then the guest's to the third: the guest, left
    # without a seat, is closed; the third's wait for a seat is over; the host starts.
    given = [lobby_record(0, seat_refresh_flagged([(1, 0, 4, 1), (2, 0, 2, 2)])),
             lobby_record(0, seat_refresh_flagged([(1, 0, 5, 1), (2, 0, 2, 2)])),
             lobby_record(1, i32(CHAT) + string("mine?")), outlast_record(2), lobby_record(0, i32(SEATS_SET))]
    write(out, "server_lobby", "seat_given_away", bytes([1, 2 | (3 << 2)]) + records(given))

    # Nicknames the server refuses (each closes its connection), then one it takes; and a
    # guest's chat: a line longer than a chat box, then more lines than the chat's pace lets pass.
    def nick_bytes(data):
        return [i32(HELLO) + string(VERSION), i32(LEVEL_OK), i32(SET_NICK) + u32(len(data)) + data, i32(READY)]
    zero_width = "\u200b\u200c\ufeff".encode("utf-8")
    for name, nicks in (("bad_nicknames", [b"", b"Mal\xc3", b"Keeper"]),
                        ("bad_nicknames_controls", [b"Mal\x07", b"a" * 33, b"Mal\xc2\x85"]),
                        ("blank_nicknames", [b" ", b"   ", zero_width]),
                        # A name that reads as another's (case, blanks at its ends, a zero-width
                        # character inside), then one taken trimmed.
                        ("taken_nicknames", [b"Keeper", b" KEEPER\xe2\x80\x8b", b"Kee\xe2\x80\x8bper"]),
                        ("trimmed_nicknames", ["\u00a0Keeper ".encode("utf-8"), b"  keeper  ", b"Mal\xe2\x80\xa8"]),
                        # No letter to see, text turned around or tagged, a pile of accents.
                        ("unseen_nicknames", [t.encode("utf-8") for t in ("\u0301" * 5, "\uffff", "\u202eHost")]),
                        ("unseen_nicknames_more",
                         [t.encode("utf-8") for t in ("\ue000", "Mal\U000e0001\U000e0067", "a" + "\u0301" * 7)]),
                        # One name in other cases and other ways of writing its accents.
                        ("caseless_nicknames", [t.encode("utf-8") for t in ("\u00e8ve", "\u00c8ve", "E\u0300VE")]),
                        ("caseless_nicknames_dz", [t.encode("utf-8") for t in ("\u01c6x", "\u01c4x", "\u01c5X")])):
        write(out, "server_lobby", name, bytes([1, 2]) + records(
            [lobby_record(n, m) for n, nick in enumerate(nicks) for m in nick_bytes(nick)]))
    # Chat text with line breaks, a NUL, bad bytes, separators, and lines of nothing to see.
    def chat_bytes(data):
        return i32(CHAT) + u32(len(data)) + data
    dirty = [b"one\r\ntwo", b"before\x00after", b"bad \xff\xc3 bytes", b"tab\there\x7f\xc2\x85",
             "line\u2028para\u2029end".encode("utf-8"), b"\r\n\t", zero_width, b""]
    # What turns a line around, tags it, or piles on it, and lines left with nothing to show.
    dirty += [t.encode("utf-8") for t in (
        "\u202eHost: gg", "gg\U000e0001\U000e0067\U000e007f", "a\uffffb\ufdd0", "e" + "\u0301" * 255,
        "\u200b" * 255 + "x", "\U0001f468\u200d\u200d\U0001f469", "\u0301\u0301", "\u200b\u202e\u0301")]
    write(out, "server_lobby", "chat_dirty", bytes([1, 2 | (2 << 2)]) + records(
        [lobby_record(1, chat_bytes(d)) for d in dirty] + [lobby_record(0, chat_bytes(d)) for d in dirty[:2]]))
    write(out, "server_game", "chat_dirty", b"\x00" + records([chat_bytes(d) for d in dirty]))
    write(out, "server_lobby", "chat_flood", bytes([1, 2 | (2 << 2)]) + records(
        [lobby_record(1, i32(CHAT) + string("x" * 300))] + [lobby_record(1, i32(CHAT) + string("spam"))] * 12
        + [lobby_record(0, i32(CHAT) + string("calm down"))]))
    # Stats of more creatures and tiles than a player follows, then some ended.
    subscriptions = [i32(TILE_INFOS) + i32(x, y) + boolean(True) for x in range(5) for y in range(5)]
    subscriptions += [i32(CREATURE_INFOS) + string("Worker%d" % n) + boolean(True) for n in range(20)]
    subscriptions += [i32(TILE_INFOS) + i32(4, 4) + boolean(False), i32(TILE_INFOS) + i32(0, 0) + boolean(False),
                      i32(ACK_TURN) + i64(0), i32(ACK_TURN) + i64(1)]
    write(out, "server_game", "subscriptions", b"\x00" + records(subscriptions))

    write(out, "server_game", "skirmish", b"\x00" + records(GAME_REQUESTS))
    for n, request in enumerate(GAME_REQUESTS):
        write(out, "server_game", "request%02d" % n, b"\x00" + records([i32(ACK_TURN) + i64(0), request]))
    write(out, "server_game", "editor", b"\x01" + records(EDITOR_REQUESTS))
    # The editor's copy asked to stand, move or be placed far beyond the map (where the offset
    # added to a tile's place no longer fits in 32 bits), then revealed and pasted.
    write(out, "server_game", "editor_far_copy", b"\x01" + records([
        i32(EDITOR_CREATE_CONTAINER) + i32(3, 3, 2147483647, 0, 0, 0, 2, 2),
        i32(EDITOR_REVEAL_TILES) + u32(0, 0),
        i32(EDITOR_CREATE_CONTAINER) + i32(3, 3, 2, 2, 0, 0, 2, 2),
        i32(EDITOR_MOVE_COPY) + i32(2147483647, 0),
        i32(EDITOR_MOVE_COPY) + i32(2000000000, 0),
        i32(EDITOR_PLACE_COPY) + f32(3.0e9) + f32(1.0) + f32(0.0) + f32(0.0),
        i32(EDITOR_PLACE_COPY) + f32(float("inf")) + f32(1.0) + f32(0.0) + f32(0.0),
        i32(EDITOR_REVEAL_TILES) + u32(0, 0),
        i32(EDITOR_REVEAL_ROOMS) + u32(0, 0, 100, 100),
        i32(EDITOR_COPY_ROOM),
    ]))
    # Acknowledgements of turns never sent, then of the one sent.
    write(out, "server_game", "other_turns", b"\x00" + records(
        [i32(ACK_TURN) + i64(v) for v in (1 << 62, -1, -(1 << 63), 5, 0)]))

    write(out, "client_messages", "session", records(SERVER_SESSION))
    # A game started, then one message of each type (a second start among them): the fields of
    # the session's message of that type, or none.
    started = SERVER_SESSION[:SERVER_SESSION.index(i32(START_GAME) + i32(1, 1)) + 1]
    fields = {struct.unpack(">i", m[:4])[0]: m for m in SERVER_SESSION}
    for kind in range(SERVER_MESSAGE_TYPES):
        write(out, "client_messages", "started_then_%02d" % kind, records(started + [fields.get(kind, i32(kind))]))
    # Drops naming the entity after the tile, one of no entity, one whose name is cut short.
    write(out, "client_messages", "started_then_named_drops", records(started + [
        i32(ENTITY_DROPPED) + i32(1, 1, 1, 1) + string("Worker1"),
        i32(ENTITY_DROPPED) + i32(1, 2, 1, 8) + string("Nobody"),
        i32(ENTITY_DROPPED) + i32(1, 2, 1, 1) + u32(4000)]))
    # The server refuses the nickname: its reason, then nothing more.
    write(out, "client_messages", "nickname_refused",
          records([load_level(), i32(PICK_NICK) + i32(2), i32(CHAT_SERVER) + string("Nickname refused: it is empty.") + i32(0)]))
    write(out, "replay", "session.bdr", replay(SERVER_SESSION))
    for n, session in far_start_sessions():
        write(out, "client_messages", "far_starts_%d" % n, records(session))
        write(out, "replay", "far_starts_%d.bdr" % n, replay(session))
    # Each floating-point field of each server message in turn NaN, +inf or -inf, after what the
    # message needs first and before what follows it: live and as a replay.
    for name, parts, before, after in nonfinite_messages():
        for field in range(num_fields(parts)):
            for value_name, value in NOT_FINITE:
                session = before + [render(parts, field, value)] + after
                seed = "nonfinite_%s_%02d_%s" % (name, field, value_name)
                write(out, "client_messages", seed, records(session))
                write(out, "replay", seed + ".bdr", replay(session))
    write(out, "framing", "session", b"\x09" + framed(SERVER_SESSION[:4] + GAME_REQUESTS[:4]))
    write(out, "framing", "one_byte_pieces", b"\x00" + framed(GAME_REQUESTS[:3]))
    write(out, "framing", "handshake_bound", b"\x01" + framed([i32(HELLO) + string(VERSION)]) + u32(5000) + b"h" * 64)
    write(out, "framing", "player_bound", b"\x02" + framed([i32(CHAT) + string("x" * 3000)]) + u32(2 << 20))
    write(out, "framing", "own_client_bound", b"\x03" + framed([i32(CHAT) + string("x" * 3000)]) + u32((16 << 20) + 1))

    # Send queue steps: 0 queue, 1 write out, 2 the peer reads, 3 the peer closes, 4 read.
    write(out, "send_queue", "read_as_sent",
          records([b"\x00" + i32(13) + i64(1), b"\x01", b"\x02\x01", b"\x00" + b"m" * 300, b"\x01", b"\x02\x02"]))
    write(out, "send_queue", "reads_nothing", records([b"\x00" + b"c" * 1000] * 12 + [b"\x01"] + [b"\x00" + b"c" * 1000] * 4))
    write(out, "send_queue", "peer_leaves",
          records([b"\x00" + b"t" * 40, b"\x01", b"\x03", b"\x00" + b"u" * 40, b"\x01", b"\x04", b"\x00" + b"v" * 8]))

    config = os.path.join(TOP, "data", "config")
    names = sorted(n for n in os.listdir(config) if n.endswith(".cfg"))
    for index, name in enumerate(names):
        with open(os.path.join(config, name), "rb") as f:
            write(out, "config", name, bytes([index]) + f.read())

    write(out, "user_settings", "config.cfg",
          b"[Configuration]\n[Audio]\nMusic Volume\t0.5\nKeeperVoice\tDefault\n[/Audio]\n[Video]\n"
          b"Renderer\tOpenGL Rendering Subsystem\nVideo Mode\t1280 x 720\nFull Screen\tNo\nVSync\tYes\n"
          b"[/Video]\n[Input]\nKeyboard Grab\tNo\n[/Input]\n[Game]\nNickname\tKeeper\nMinimapType\t1\n[/Game]\n"
          b"[/Configuration]\n")

    games = "0.7.1;uuid_01;Keeper;10.0.0.2;32222;A game;Come_1in\n0.6.0;old;x;1.2.3.4;1;l;d\n"
    write(out, "master_server", "list",
          ("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: %d\r\n\r\n%s" % (len(games), games)).encode())
    write(out, "master_server", "list_chunked",
          ("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n%x\r\n%s\r\n0\r\n\r\n" % (len(games), games)).encode())
    write(out, "master_server", "announce", b"HTTP/1.0 200 OK\n\nuuid=3f2a\n")
    write(out, "master_server", "refused", b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")


if __name__ == "__main__":
    main()
