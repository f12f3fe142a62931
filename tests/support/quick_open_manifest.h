// What the quick open must answer for each file of the shared corpus. Used by the engine's
// corpus test and by the command-line tool's corpus test.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/corpus_manifest.h"

namespace tallowin::testing {

// The information keys the manifest lists, with their quick-open key numbers.
inline const std::vector<std::pair<std::string, int32_t>>& InfoKeys() {
    // The vector is built once, on the first call, and returned by reference, so every caller
    // walks the same six pairs in this order.
    static const std::vector<std::pair<std::string, int32_t>> keys = {
        {"Author", 2},   {"Title", 3},   {"Subject", 4},
        {"Keywords", 5}, {"Creator", 6}, {"Producer", 7}};
    return keys;
}

// Key 30 for an encrypted file: the method code the manifest's encryption record implies.
inline std::string ExpectedMethodCode(const TCorpusFile& f) {
    // With no "encryption" member there is no method code, and the result is the empty string.
    const TJson* e = f.entry.Member("encryption");
    if (e == nullptr) return "";
    // A missing member counts as 0, and a stored number is cut to int; so a record without "bits"
    // falls through to "14" below.
    auto number = [&](const char* key) {
        const TJson* m = e->Member(key);
        return m != nullptr ? static_cast<int>(m->number) : 0;
    };
    // AES counts when either the stream or the string method contains "aes" anywhere; a stream
    // method with "aes" and a string method without it still gives true.
    const bool aes = e->String("stream").find("aes") != std::string::npos ||
                     e->String("string").find("aes") != std::string::npos;
    // V 5 is checked before AES: R 6 gives "15" and any other R gives "13", whatever the method
    // names say.
    if (number("V") == 5) return number("R") == 6 ? "15" : "13";
    // Below V 5, any mention of AES gives "12" whatever the bit count.
    if (aes) return "12";
    // Otherwise only the bit count decides: 40 gives "7", 128 gives "8", and any other value,
    // including a missing one read as 0, gives "14".
    const int bits = number("bits");
    return bits == 40 ? "7" : bits == 128 ? "8" : "14";
}

// Where the quick open answers differently from the peer reader, for a reason our reading
// rules fix. The peer repairs damaged files its own way; the quick reader never rebuilds a
// damaged cross-reference table and reads only what the table and the roots give.
enum class TCorpusException { Open, PageCount, OpensDespitePeerError };

// Maps a corpus file, keyed by the same string as TCorpusFile::file, to the one kind of
// disagreement allowed for it and the reason. Map keys are unique, so each file carries exactly
// one kind. The map is built once and shared by reference.
inline const std::map<std::string, std::pair<TCorpusException, const char*>>& CorpusExceptions() {
    using E = TCorpusException;
    // Reasons shared by several entries are held once as pointers to literals, and the map's
    // values point at them.
    static const char* const kNoRebuild =
        "no usable header, startxref value or cross-reference chain; the quick reader does not "
        "rebuild a damaged table (409)";
    static const char* const kIdentity =
        "/StmF and /StrF name Identity: the quick reader takes only StdCF crypt filters, so no "
        "password is accepted (404)";
    static const char* const kOnlyRoots =
        "the quick reader reads only the cross-reference data and the page tree root's /Count; "
        "the damage the peer trips over lies elsewhere";
    // Keys must match the manifest's file string exactly; a fixture with a changed path no longer
    // matches its entry here.
    static const std::map<std::string, std::pair<TCorpusException, const char*>> exceptions = {
        {"pypdf/unreadablemetadata.pdf", {E::Open, kNoRebuild}},
        {"qpdf/append-page-content-damaged.pdf", {E::Open, kNoRebuild}},
        {"qpdf/append-xref-loop.pdf", {E::Open, kNoRebuild}},
        {"qpdf/bad-direct-root.pdf", {E::Open, kNoRebuild}},
        {"qpdf/bad2.pdf", {E::Open, kNoRebuild}},
        {"qpdf/bad33.pdf", {E::Open, kNoRebuild}},
        {"qpdf/bad38.pdf", {E::Open, kNoRebuild}},
        {"qpdf/c-check-warn-in.pdf", {E::Open, kNoRebuild}},
        {"qpdf/fuzz-16214.pdf", {E::Open, kNoRebuild}},
        {"qpdf/global_damaged.pdf", {E::Open, kNoRebuild}},
        {"qpdf/inspect.pdf", {E::Open, kNoRebuild}},
        {"qpdf/issue-106.pdf", {E::Open, kNoRebuild}},
        {"qpdf/issue-117.pdf", {E::Open, kNoRebuild}},
        {"qpdf/issue-143.pdf", {E::Open, kNoRebuild}},
        {"qpdf/issue-149.pdf", {E::Open, kNoRebuild}},
        {"qpdf/leading-junk.pdf",
         {E::Open,
          "junk before %PDF- but the table is still found, so the offsets are not retried from "
          "the header; reads 14 bytes early cut the /Encrypt dictionary (404)"}},
        {"qpdf/bad-encryption-length.pdf",
         {E::Open,
          "/Length is misspelt, so V 2 R 3 counts as 40-bit RC4 and the 128-bit key "
          "fails (404)"}},
        {"qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf", {E::Open, kIdentity}},
        {"qpdf/nontrivial-crypt-filter.pdf", {E::Open, kIdentity}},
        {"qpdf/unfilterable-with-crypt.pdf", {E::Open, kIdentity}},
        {"qpdf/bad-xref.pdf", {E::PageCount, "damaged table entries are skipped, not repaired"}},
        {"qpdf/bad5.pdf", {E::PageCount, "damaged table entries are skipped, not repaired"}},
        {"qpdf/bad11.pdf",
         {E::PageCount, "/Prev is not a number, so the chain ends after the newest section"}},
        {"qpdf/bad35.pdf", {E::PageCount, "the object stream's /Type is not ObjStm"}},
        {"qpdf/bad40.pdf",
         {E::PageCount, "the object stream's offset table names another object at the index"}},
        {"qpdf/object-stream-self-ref.pdf",
         {E::PageCount, "the object stream's offset table names another object at the index"}},
        {"qpdf/indirect-r-arg.pdf",
         {E::PageCount, "the catalog holds \"1 0 R 0 R\", which the parser rejects"}},
        {"qpdf/pages-is-page.pdf", {E::PageCount, "/Pages names a page, not a page tree root"}},
        {"qpdf/bad16.pdf", {E::OpensDespitePeerError, kOnlyRoots}},
        {"qpdf/deep-pages.pdf", {E::OpensDespitePeerError, kOnlyRoots}},
        {"qpdf/issue-100.pdf", {E::OpensDespitePeerError, kOnlyRoots}},
        {"qpdf/issue-141b.pdf", {E::OpensDespitePeerError, kOnlyRoots}},
        {"qpdf/issue-99b.pdf", {E::OpensDespitePeerError, kOnlyRoots}},
        {"qpdf/minimal-linearize-pass1.pdf", {E::OpensDespitePeerError, kOnlyRoots}},
        {"qpdf/pages-loop.pdf", {E::OpensDespitePeerError, kOnlyRoots}},
        {"qpdf/recover-xref-stream.pdf", {E::OpensDespitePeerError, kOnlyRoots}},
    };
    return exceptions;
}

// True only when the file is listed and listed under this kind, so a file listed under one kind
// answers false for the other two.
inline bool IsException(const TCorpusFile& f, TCorpusException kind) {
    // Both lookups use the same static map, so comparing the iterator with its end() is valid.
    auto it = CorpusExceptions().find(f.file);
    return it != CorpusExceptions().end() && it->second.first == kind;
}

}  // namespace tallowin::testing
