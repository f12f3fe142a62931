// Files for the engine instance's document tests: small documents built in code, written to a
// scratch folder, and encrypted copies made by qpdf.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/file_stream.h"
#include "support/file_bytes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin::testing {

namespace fs = std::filesystem;

inline std::u16string Wide(const fs::path& path) {
    return PathFromUtf8(path.string());
}

// A one-page document: catalog 1 with extra entries, pages 2, page 3 with the media box,
// information dictionary 4 with the given entries.
inline std::string OnePageFile(const std::string& catalogExtra = "",
                               const std::string& information = "",
                               const std::string& mediaBox = "[0 0 595.276 841.89]",
                               const std::vector<std::pair<int, std::string>>& more = {}) {
    std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " >>"},
        {4, "<< " + information + " >>"},
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return testing::FileWith(objects,
                             " /Info 4 0 R /ID [<0123456789abcdef0123456789abcdef>"
                             " <0123456789abcdef0123456789abcdef>]");
}

}  // namespace tallowin::testing
