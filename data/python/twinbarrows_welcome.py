# Twin Barrows, five seconds into the game: the barrow's spirits speak in the console.
print("The barrow spirits whisper: a seam of gold runs between the two keepers.")
