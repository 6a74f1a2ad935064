# Twin Barrows: the first creature to reach the east edge of the western dungeon.
print("A creature of the western keeper stands at the edge of the gold seam.")
