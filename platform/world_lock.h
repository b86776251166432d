// One writer at a time. A program that writes the world holds an open file
// description lock (fcntl F_OFD_SETLK, a write lock on the whole file) on the
// lock file ZKT07.LCK in the world's folder for its whole run, and writes its
// name and process number into it. The kernel drops the lock when the
// program ends, however it ends, so a killed writer never blocks the next.
#pragma once
#include <optional>
#include <string>

namespace platform {

constexpr const char* kLockFile = "ZKT07.LCK";

// Takes the lock of the world in folder ("" is the current one) for the run.
// When another writer holds it, ends the program with kExitWorldHeld, naming
// that writer, before anything is changed. Where the lock file cannot be made
// or written (a folder or a file we may not write), says so in a note and
// goes on without the lock. With the lock taken, sets back the dates a killed
// run left and removes its half-made files (restore_left_dates). A folder
// without an update file holds no world to protect (the program stops at its
// file check), so no lock file is left there, unless the run makes the world
// (WorldKind::Made).
enum class WorldKind { Existing, Made };
void hold_world(const std::string& folder, const char* program, WorldKind kind = WorldKind::Existing);

// For programs that only read: who writes the world now, e.g.
// "gvedit (process 4242)", or "another program" when the lock file does not
// say; nullopt when nobody does. Never waits and never takes the lock.
std::optional<std::string> world_writer(const std::string& folder);

// Gives the lock back (the end of the run does that too); for tests.
void release_world();

}  // namespace platform
