// The last step of every save that writes a new file and renames it over its target: under
// the target's lock, the source is checked once more and the new file put in place, so that
// two saves of one file cannot both pass the check. The caller holds the lock through
// whatever it still reads of the result, so no other save comes in between.
#pragma once

#include "engine/writer/save_failure.h"

namespace tallowin {

class TPDFAtomicFile;
class TPDFDocument;
class TTargetLock;
struct TLockWatch;

bool CommitUnderLock(TPDFDocument& document, TPDFAtomicFile& file, TTargetLock& lock,
                     const TLockWatch* watch, TSaveError& error);

}  // namespace tallowin
