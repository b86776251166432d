// One writer at a time. A program that writes the world holds, for its whole
// run, an exclusive flock lock on the world's folder and one on its update
// file QFHUPDAT.DAT (the file the name leads to, a link followed). Neither
// needs a file of its own: nothing is made, written or left behind, nothing
// can be deleted, replaced or pointed elsewhere to step around the lock, and
// flock needs no write access, so whoever may use the world can take it. The
// folder's lock holds where the update file does not exist yet or is replaced
// meanwhile; the update file's where it is reached through a link from
// another folder. The kernel drops both when the program ends, however it
// ends, so a killed writer never blocks the next. Who holds them is read from
// /proc/locks (the holder's process number, then its name from /proc).
#pragma once
#include <optional>
#include <string>

namespace platform {

// Takes the lock of the world in folder ("" is the current one) for the run,
// before anything is changed. When another writer holds it, ends the program
// with kExitWorldHeld, naming that writer; where the lock cannot be taken
// (the update file cannot be opened, the file system takes no lock, the
// update file is replaced again and again), ends it with kExitNoLock, the
// reason and what to do. A file system that cannot lock folders leaves the
// update file's lock alone to hold, where the update file exists. An update
// file that is not a plain file is refused (access denied), as the file
// layer refuses it. With the lock taken, sets back the dates a killed run
// left and removes its half-made files (restore_left_dates). A folder without
// an update file holds no world (the program stops at its file check): only
// the folder is locked there, and no date is set back, unless the run makes
// the world (WorldKind::Made). `program` names the writer in its messages.
enum class WorldKind { Existing, Made };
void hold_world(const std::string& folder, const char* program, WorldKind kind = WorldKind::Existing);

// For programs that only read: who writes the world now, e.g.
// "gvedit (process 4242)", or "another program" when its process cannot be
// named; nullopt when nobody does. Never waits, and never takes or makes
// anything that could make a writer fail: it reads /proc/locks.
[[nodiscard]] std::optional<std::string> world_writer(const std::string& folder);

// Gives the lock back (the end of the run does that too); for tests.
void release_world();

}  // namespace platform
