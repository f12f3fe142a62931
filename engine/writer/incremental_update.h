// An update appended to a file (an incremental update): the objects edited or added since
// loading, a cross-reference section of the kind the file's last one is (a table, or a
// stream) listing only them, and a trailer that links to the file's last section through
// /Prev. The file's own bytes stay as they are, so signatures over them stay valid.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin {

class TPDFDocument;

enum class TIncrementalUpdateResult {
    Built,
    // No cross-reference section stands where the file's last "startxref" says: there is no
    // chain of the file's own to extend.
    NoChainToExtend,
    // Memory ran out or a value could not be written.
    Failed,
};

// The bytes to append to the document's source; the update's positions count as the file's
// own do (from its header). Nothing in the document changes but the values written, which
// are put back as they were. No edit since loading gives no update (empty).
TIncrementalUpdateResult BuildIncrementalUpdate(TPDFDocument& document, std::string& update);

}  // namespace tallowin
