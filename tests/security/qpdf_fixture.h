// Encrypted fixtures made by an independent tool: qpdf writes (or rewrites) a file with a
// classic cross-reference table, and the helper reads its trailer /ID and /Encrypt
// dictionary as text that our parser turns into values.
#pragma once

#include <string>
#include <vector>

#include "engine/objects/structure.h"
#include "support/tool_runner.h"

namespace tallowin::testing {

// Runs qpdf with the given arguments (no shell: written to an argument file). True on exit
// status 0 or 3 (warnings).
bool RunQpdf(const std::vector<std::string>& args);

// A path in the process's scratch folder.
std::string ScratchPath(const std::string& name);

struct EncryptFixture {
    bool ok = false;
    std::string error;
    TPDFDictionary* trailer = nullptr;
    TPDFObject* encrypt = nullptr;  // the /Encrypt value, a reference resolvable in pool
    std::string fileId;
    TPDFIndRef* info = nullptr;  // the trailer's /Info reference, when it has one
};

// Reads a file with a classic table (as qpdf writes it without object streams): the last
// trailer, its /ID and the /Encrypt object, parsed into pool. References resolve by scanning
// for "N G obj".
EncryptFixture ReadEncryptionOf(const std::string& path, TPDFStructure& pool);

// Indirect object `number` of a file with its stream data as stored, or nullptr when it is
// not a stream written with a direct /Length.
TPDFStream* ReadStreamObject(const std::string& path, int32_t number, TPDFStructure& pool);

// Rewrites an encrypted source with qpdf, keeping its encryption, so that ReadEncryptionOf can
// read it whatever its cross-reference form; then reads it.
EncryptFixture ExtractEncryption(const std::string& source, const std::string& password,
                                 const std::string& scratchName, TPDFStructure& pool);

}  // namespace tallowin::testing
