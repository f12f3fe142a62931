/*
 * Collects the encrypted files of the corpus manifest into EncryptedEntry values. For each one it
 * copies the file path, the user and owner passwords, the encryption revision R and a fixed set of
 * /Info strings. A field is only taken when it has the expected JSON type.
 */
#include "security/manifest.h"

#include "support/corpus_manifest.h"

namespace tallowin::testing {

namespace {

// Yields nullopt both when the key is absent and when its value is not a string, so a numeric
// password leaves the entry without one.
std::optional<std::string> StringMember(const testing::TJson& object, const std::string& key) {
    const testing::TJson* m = object.Member(key);
    if (m == nullptr || m->kind != testing::TJson::Kind::String) return std::nullopt;
    return m->text;
}

}  // namespace

std::vector<EncryptedEntry> EncryptedCorpusEntries() {
    std::vector<EncryptedEntry> entries;
    for (const testing::TCorpusFile& f : testing::LoadCorpus()) {
        if (!f.encrypted) continue;
        EncryptedEntry entry;
        entry.file = f.file;
        entry.userPassword = StringMember(f.entry, "user_password");
        entry.ownerPassword = StringMember(f.entry, "owner_password");
        if (const testing::TJson* encryption = f.entry.Member("encryption")) {
            // The revision stays 0 when the manifest lacks /encryption or its R member.
            if (const testing::TJson* r = encryption->Member("R")) {
                entry.revision = static_cast<int>(r->number);
            }
        }
        if (const testing::TJson* info = f.entry.Member("info")) {
            // Only these eight keys are copied, in this order, and any that are missing or not
            // strings are skipped.
            for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer",
                                    "CreationDate", "ModDate"})
                if (auto value = StringMember(*info, key)) entry.info.emplace_back(key, *value);
        }
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace tallowin::testing
