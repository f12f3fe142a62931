// Independent readers for what the metadata code writes: python3's ElementTree for packets,
// pikepdf for saved files, qpdf for encrypted fixtures.
#pragma once

#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin::testing {

using TRun = RunResult;

// The packet as python3's ElementTree reads it, one line per property of each
// rdf:Description ("<n> dc:title Alt Report [x-default]", "<n> pdf:Producer = P",
// "<n> @rdf:about=uuid", an empty rdf:about left out); "ERROR ..." when it does not parse as an
// x:xmpmeta packet.
std::string ElementTreeListing(const std::string& packet);

}  // namespace tallowin::testing
