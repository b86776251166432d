// Files rewritten in place keep their date and time, even when the program is
// killed between a write and the setting back of the date. Before the first
// write, the old stamps go to an intent file beside the file, flushed to the
// disk; once the date is set back the intent file is removed. A writer that
// starts in the folder sets back the date of every file whose intent file a
// run that did not end has left, and says so.
#pragma once
#include <string>

#include "platform/dosfile.h"
#include "platform/program.h"

namespace platform {

// The files the tools rewrite in place (the update file, the player file and
// the six game data files): the only ones whose dates an intent file left in
// a folder sets back.
constexpr const char* kRewrittenInPlace[] = {"QFHUPDAT.DAT", "QFHUSERS.DAT", "QFHITEMS.dat", "QFHKNMSR.dat",
                                             "QFHSPELS.dat", "QFHRACE.dat",  "QFHclass.dat", "QFHShopS.dat"};

// "QFHUPDAT.DAT" -> "QFHUPDAT.DAT.gvdate"
constexpr const char* kIntentSuffix = ".gvdate";
std::string intent_file_name(const std::string& name);

struct InPlaceWrite {
  FileStamp stamp;          // as it was before the first write
  bool intent_kept = false; // the intent file is on the disk
};

// Reads the file's stamp and writes its intent file. An intent file that
// cannot be written (a folder we may not write) is told once per file and
// run, and the rewrite goes on without it.
InPlaceWrite begin_in_place(DosFile& file);
// After the writes: flushes the data, sets the stamp back, flushes again and
// removes the intent file. A date that cannot be set back (a file of another
// user) is told (a note, and the text returned for the screen), never
// raised: the data is in the file. A flush that fails is raised (101) once
// the rest is done, since the data may then not be on the disk (Linux may
// drop the pages a failed flush could not write). "" when all was done.
[[nodiscard]] std::string end_in_place(DosFile& file, const InPlaceWrite& write);
// "QFHUPDAT.DAT: the data may not be on the disk (flush: Input/output
// error)": the error of a flush that failed after a rewrite's writes, short
// enough for the editor's message row (the journal's rewrites say the same).
std::string not_on_disk(const DosFile& file, const RunError& flush_failed);

// After a write that failed: where the file's date changed (something was
// written), flushes what was written and sets the date back; removes the
// intent file. What fails here is noted, never raised: the write's own
// error is the one to report.
void end_failed_in_place(DosFile& file, const InPlaceWrite& write);

// Sets back the dates recorded by the intent files of the folder's files
// rewritten in place ("" is the current folder) and removes them, and
// removes temporary files of replacements a killed run left; each is told in
// a note. An intent file is used only when it is a plain file of one link,
// and only for the file its name leads to now (a link followed) when that is
// the file it recorded. Returns the dates set back.
int restore_left_dates(const std::string& folder);

}  // namespace platform
