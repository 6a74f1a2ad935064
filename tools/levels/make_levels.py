#!/usr/bin/env python3
"""Writes the shipped levels that are laid out by rule rather than by hand into
data/levels/ (skirmish and multiplayer). Each keeper gets the same dungeon: claimed ground
with a temple, a treasury, a portal, a light and three workers, a gold seam close by (on
The Great Deep, whose scattered gold lies far off, seams on all four sides) and dirt around
it to dig. Between the dungeons lie gold, gem fields, rock outcrops and pools
of water and lava, placed by a seeded generator so that the files come out the same on
every run.

Usage: tools/levels/make_levels.py [data folder]   (default: the repository's data/)
"""

import os
import random
import sys

VERSION_KEY = "Barrowdeep_Version:0.7.1"
WORKER = {"Barrowfolk": "Delver", "Emberhost": "Stoker"}
DIRT, GOLD, ROCK, WATER, LAVA, GEM = 1, 2, 3, 4, 5, 6
SKILLS_KNOWN = ["roomTreasury", "roomDormitory", "roomHatchery", "roomLibrary", "spellSummonWorker"]


class Seat:
    def __init__(self, seat_id, player, faction, teams, x, y, colour=None):
        self.id = seat_id
        self.player = player
        self.faction = faction
        self.teams = teams
        # (x, y) is the middle of the dungeon's claimed rectangle (11 by 7 tiles).
        self.x = x
        self.y = y
        self.colour = colour if colour is not None else seat_id

    def worker_class(self):
        return WORKER.get(self.faction, "Delver")


class Level:
    def __init__(self, name, description, width, height, seats, seed):
        self.name = name
        self.description = description
        self.width = width
        self.height = height
        self.seats = seats
        self.random = random.Random(seed)
        # (x, y) -> (type, fullness, seat id or None); cells not listed are full dirt.
        self.tiles = {}
        self.rooms = []
        self.lights = []
        self.creatures = []
        self.reserved = set()

    # ---- tiles ----------------------------------------------------------------------

    def inside(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height

    def set_tile(self, x, y, tile_type, fullness, seat=None, force=False):
        if not self.inside(x, y):
            return
        if not force and (x, y) in self.reserved:
            return
        self.tiles[(x, y)] = (tile_type, fullness, seat)

    def border(self):
        for x in range(self.width):
            for y in (0, self.height - 1):
                self.set_tile(x, y, ROCK, 100, force=True)
        for y in range(self.height):
            for x in (0, self.width - 1):
                self.set_tile(x, y, ROCK, 100, force=True)

    def blob(self, cx, cy, size, tile_type, fullness):
        """A lump of about size tiles grown at random from (cx, cy)."""
        cells = [(cx, cy)]
        grown = {(cx, cy)}
        while len(grown) < size and cells:
            x, y = self.random.choice(cells)
            dx, dy = self.random.choice([(1, 0), (-1, 0), (0, 1), (0, -1)])
            n = (x + dx, y + dy)
            if not self.inside(n[0], n[1]) or n in grown:
                continue
            if n[0] in (0, self.width - 1) or n[1] in (0, self.height - 1):
                continue
            grown.add(n)
            cells.append(n)
        for x, y in grown:
            self.set_tile(x, y, tile_type, fullness)

    def river(self, points, tile_type, width, gaps):
        """A winding band of water or lava through the points; every gaps-th step is left dry
        so that creatures can cross without bridges."""
        step = 0
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            n = max(abs(x1 - x0), abs(y1 - y0))
            for i in range(n + 1):
                x = x0 + (x1 - x0) * i // max(n, 1)
                y = y0 + (y1 - y0) * i // max(n, 1)
                step += 1
                if gaps and step % gaps < 2:
                    continue
                for w in range(width):
                    if abs(x1 - x0) >= abs(y1 - y0):
                        self.set_tile(x, y + w, tile_type, 0)
                    else:
                        self.set_tile(x + w, y, tile_type, 0)

    def far_from_dungeons(self, x, y, distance):
        return all(abs(x - s.x) > distance or abs(y - s.y) > distance for s in self.seats)

    def scatter(self, count, size_range, tile_type, fullness, keep_away):
        placed = 0
        tries = 0
        while placed < count and tries < count * 50:
            tries += 1
            x = self.random.randrange(2, self.width - 2)
            y = self.random.randrange(2, self.height - 2)
            if not self.far_from_dungeons(x, y, keep_away):
                continue
            self.blob(x, y, self.random.randint(*size_range), tile_type, fullness)
            placed += 1

    # ---- dungeons -------------------------------------------------------------------

    def dungeon(self, seat):
        left, top = seat.x - 5, seat.y - 3
        # Free dirt around the dungeon so that its workers can start digging at once.
        for x in range(left - 3, left + 14):
            for y in range(top - 3, top + 10):
                if self.inside(x, y) and 0 < x < self.width - 1 and 0 < y < self.height - 1:
                    self.tiles.pop((x, y), None)
                    self.reserved.add((x, y))
        for x in range(left, left + 11):
            for y in range(top, top + 7):
                self.set_tile(x, y, DIRT, 0, seat.id, force=True)
        temple = [(x, y) for x in range(left + 1, left + 4) for y in range(seat.y - 1, seat.y + 2)]
        treasury = [(x, y) for x in range(left + 5, left + 7) for y in range(seat.y + 2, seat.y + 4)]
        portal = [(x, y) for x in range(left + 7, left + 10) for y in range(seat.y - 1, seat.y + 2)]
        self.rooms.append((1, "DungeonTemple_%d" % seat.id, seat.id, temple, False))
        self.rooms.append((3, "Treasury_%d" % seat.id, seat.id, treasury, False))
        self.rooms.append((4, "Portal_%d" % seat.id, seat.id, portal, True))
        self.lights.append((left + 2, seat.y))
        worker = seat.worker_class()
        for i, (x, y) in enumerate([(left + 1, top), (left + 3, top), (left + 5, top + 1)]):
            self.creatures.append((seat.id, "%s%d" % (worker, seat.id * 10 + i + 1), worker, x, y))
        # A gold seam two tiles beyond the dungeon's far wall.
        for x in range(left + 3, left + 8):
            self.set_tile(x, top - 3, GOLD, 100, force=True)

    def gold_seams(self, seat):
        """Gold seams two tiles thick on all four sides of the dungeon, two tiles of dirt away,
        for a map whose scattered gold lies far from the dungeons: the keeper can pay for its
        first large rooms, a library above all, before its portal has filled every place."""
        left, top = seat.x - 5, seat.y - 3
        cells = [(x, y) for x in range(left + 3, left + 8) for y in (top - 4, top - 3, top + 9, top + 10)]
        cells += [(x, y) for x in (left - 4, left - 3, left + 13, left + 14) for y in range(top + 1, top + 6)]
        for x, y in cells:
            self.set_tile(x, y, GOLD, 100, force=True)
            self.reserved.add((x, y))

    def starting_position(self, seat):
        return seat.x - 3, seat.y

    # ---- output ---------------------------------------------------------------------

    def text(self):
        self.border()
        out = [VERSION_KEY + "  # The version of Barrowdeep which created this file (for compatibility reasons).", ""]
        out += ["[Info]", "Name\t" + self.name, "Description\t" + self.description, "TileSet\tDefault",
                "Music\tDeep Halls.ogg", "FightMusic\tClash in the Dark.ogg", "[/Info]", "", "[Seats]"]
        for seat in self.seats:
            sx, sy = self.starting_position(seat)
            out += ["[Seat]", "seatId\t%d" % seat.id, "teamId\t" + "/".join(str(t) for t in seat.teams),
                    "player\t" + seat.player, "faction\t" + seat.faction, "startingX\t%d" % sx,
                    "startingY\t%d" % sy, "colorId\t%d" % seat.colour, "gold\t3000", "goldMined\t0",
                    "mana\t1000", "[SkillDone]"] + SKILLS_KNOWN + ["[/SkillDone]", "[SkillNotAllowed]",
                    "[/SkillNotAllowed]", "[SkillPending]", "[/SkillPending]", "[/Seat]"]
        out += ["[/Seats]", "", "[Goals]", "# goalName\targuments", "KillAllEnemies\tnullptr",
                "ProtectDungeonTemple\tnullptr", "[/Goals]", "", "[Tiles]", "# Map Size",
                "%d # MapSizeX" % self.width, "%d # MapSizeY" % self.height,
                "# posX\tposY\ttype\tfullness\tseatId"]
        for (x, y) in sorted(self.tiles):
            tile_type, fullness, seat = self.tiles[(x, y)]
            line = "%d\t%d\t%d\t%d" % (x, y, tile_type, fullness)
            if seat is not None:
                line += "\t%d" % seat
            out.append(line)
        out += ["[/Tiles]", "", "[Rooms]", "# typeRoom\tname\tseatId\tnumTiles\t\tSubsequent Lines: tileX\ttileY"]
        for room_type, name, seat_id, cells, is_portal in self.rooms:
            out += ["[Room]", "%d\t%s\t%d\t%d" % (room_type, name, seat_id, len(cells))]
            out += ["%d\t%d" % c for c in cells]
            if is_portal:
                # Claim points left, and the portal's creature allowance: the 5 more fighters
                # that a portal set up in the game lets its keeper have.
                out.append("0\t5")
            out.append("[/Room]")
        out += ["[/Rooms]", "", "[Traps]", "[/Traps]", "", "[Lights]"]
        out += ["%d\t%d\t3\t0.6\t0.45\t0.3\t0\t0\t0\t12\t1\t0.1\t0.01" % l for l in self.lights]
        out += ["[/Lights]", "", "[Creatures]"]
        for seat_id, name, cls, x, y in self.creatures:
            out.append("%d\t%s\tCreature_%s.mesh\t%d\t%d\t0\t%s\t1\t0\tmax\t100\t0\t0\tnone\tnone\tnullSkillType\tnone\t0"
                       % (seat_id, name, cls, x, y, cls))
        out += ["[/Creatures]", ""]
        for section in ["Spells", "CraftedTraps", "SkillEntity", "GiftBoxEntity", "Missiles", "TreasuryObject",
                        "Chickens"]:
            out += ["[%s]" % section, "[/%s]" % section, ""]
        return "\n".join(out)


def ember_rift():
    seats = [Seat(1, "Human", "Barrowfolk", [1], 10, 8), Seat(2, "AI", "Emberhost", [2], 37, 27)]
    level = Level("Ember Rift", "A river of lava splits the barrow in two; a few cooled crossings join the halves.",
                  48, 36, seats, 11)
    for seat in seats:
        level.dungeon(seat)
    level.river([(1, 20), (12, 17), (24, 19), (36, 15), (47, 14)], LAVA, 2, 9)
    level.scatter(10, (4, 9), GOLD, 100, 8)
    level.scatter(8, (5, 12), ROCK, 100, 8)
    level.scatter(2, (4, 6), GEM, 100, 10)
    return level


def three_crowns():
    seats = [Seat(1, "Human", "Choice", [1], 12, 8), Seat(2, "Choice", "Emberhost", [2], 51, 8),
             Seat(3, "Choice", "Barrowfolk", [3], 32, 46)]
    level = Level("Three Crowns", "Three keepers claim the corners of an old kingdom; a gem field lies at its heart.",
                  64, 56, seats, 23)
    for seat in seats:
        level.dungeon(seat)
    level.blob(32, 27, 18, GEM, 100)
    level.scatter(16, (4, 10), GOLD, 100, 9)
    level.scatter(12, (5, 14), ROCK, 100, 9)
    level.scatter(3, (6, 12), WATER, 0, 10)
    level.scatter(2, (4, 8), LAVA, 0, 10)
    return level


def great_deep():
    seats = [Seat(1, "Human", "Barrowfolk", [1], 40, 40), Seat(2, "AI", "Emberhost", [2], 215, 40),
             Seat(3, "AI", "Emberhost", [3], 40, 215), Seat(4, "AI", "Barrowfolk", [4], 215, 215)]
    level = Level("The Great Deep",
                  "A vast underworld for long games: four keepers far apart, seams of gold and gems, "
                  "underground lakes and a lava chasm at the centre.", 256, 256, seats, 256)
    for seat in seats:
        level.dungeon(seat)
        level.gold_seams(seat)
    level.river([(96, 128), (112, 118), (128, 128), (144, 138), (160, 128)], LAVA, 3, 13)
    level.river([(128, 60), (128, 100)], WATER, 2, 0)
    level.river([(128, 156), (128, 196)], WATER, 2, 0)
    level.scatter(140, (4, 12), GOLD, 100, 14)
    level.scatter(110, (6, 20), ROCK, 100, 14)
    level.scatter(18, (4, 9), GEM, 100, 20)
    level.scatter(16, (10, 30), WATER, 0, 20)
    level.scatter(10, (6, 16), LAVA, 0, 20)
    return level


def sunken_crossing():
    seats = [Seat(1, "Human", "Barrowfolk", [1], 10, 15), Seat(2, "Human", "Emberhost", [2], 45, 15)]
    level = Level("Sunken Crossing", "Two keepers face each other across a drowned hall; only narrow causeways cross "
                  "the water.", 56, 30, seats, 37)
    for seat in seats:
        level.dungeon(seat)
    level.river([(27, 1), (26, 10), (28, 19), (27, 29)], WATER, 3, 7)
    level.scatter(8, (4, 8), GOLD, 100, 7)
    level.scatter(6, (4, 10), ROCK, 100, 7)
    return level


def six_halls():
    positions = [(14, 10), (48, 10), (82, 10), (14, 53), (48, 53), (82, 53)]
    factions = ["Barrowfolk", "Emberhost", "Barrowfolk", "Emberhost", "Barrowfolk", "Emberhost"]
    seats = [Seat(i + 1, "Human" if i < 2 else "Choice", factions[i], [1, 2, 3], x, y)
             for i, (x, y) in enumerate(positions)]
    level = Level("Six Halls", "Six keepers in two rows of halls; choose teams and fight for the gold of the long "
                  "gallery between them.", 96, 64, seats, 61)
    for seat in seats:
        level.dungeon(seat)
    level.river([(1, 32), (30, 31), (66, 33), (95, 32)], WATER, 2, 8)
    level.scatter(24, (4, 10), GOLD, 100, 9)
    level.scatter(16, (5, 12), ROCK, 100, 9)
    level.scatter(4, (4, 8), GEM, 100, 12)
    level.scatter(3, (4, 8), LAVA, 0, 12)
    return level


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "data")
    levels = [("skirmish/EmberRift.level", ember_rift()), ("skirmish/ThreeCrowns.level", three_crowns()),
              ("skirmish/TheGreatDeep.level", great_deep()), ("multiplayer/SunkenCrossing.level", sunken_crossing()),
              ("multiplayer/SixHalls.level", six_halls())]
    for path, level in levels:
        with open(os.path.join(data, "levels", path), "w", encoding="utf-8", newline="\n") as f:
            f.write(level.text())


if __name__ == "__main__":
    main()
