// The encrypted entries of the shared corpus manifest, as the security tests use them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/corpus_manifest.h"

namespace tallowin::testing {

struct EncryptedEntry {
    std::string file;                         // path below the corpus folder
    std::optional<std::string> userPassword;  // UTF-8
    std::optional<std::string> ownerPassword;
    int revision = 0;
    // The /Info strings the independent reader decoded (UTF-8), by key.
    std::vector<std::pair<std::string, std::string>> info;
};

// Empty when the corpus is missing.
std::vector<EncryptedEntry> EncryptedCorpusEntries();

}  // namespace tallowin::testing
