#ifndef BD_STATEPROBE_H
#define BD_STATEPROBE_H

#include <cstdint>
#include <string>

//! Lets the game's end-to-end tests read the state a player cannot easily read off the
//! screen. Off unless the environment variable BD_PROBE_DIR names a folder; then the client
//! writes "client.txt" (screen, widgets, local player) and the local server "server.txt"
//! (turn, seats, tiles, rooms, traps, creatures) into it a few times a second. Each file is
//! replaced whole (written aside, then renamed), so a reader never sees half of one.
namespace StateProbe
{
//! The probe folder with a trailing "/", or "" when the probe is off.
const std::string& directory();
//! True at most every periodMs for the given clock slot (0 client, 1 server).
bool due(int slot, int periodMs);
//! The game window's native handle (an X window id), written into the client probe so that
//! a test drives that window and no other.
void setWindowHandle(uint64_t handle);
uint64_t windowHandle();
//! Replaces the file of that name in the probe folder with the text.
void write(const std::string& fileName, const std::string& text);
}

#endif // BD_STATEPROBE_H
