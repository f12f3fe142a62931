// The shared corpus's manifest (one JSON object per line, written by an independent reader),
// read with a small JSON reader, and what the quick open must answer for each file. Used by
// the engine's corpus test and by the command-line tool's corpus test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tallowin::testing {

// A parsed JSON value as a tagged union: only the fields matching kind carry meaning, and a null
// leaves every field at its default. Objects use std::map, so members iterate in key order.
struct TJson {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<TJson> items;
    std::map<std::string, TJson> members;

    // Returns a pointer into members, valid while this value lives unchanged; nullptr when the key
    // is absent, and also for any value that is not an object, since its members map is empty.
    const TJson* Member(const std::string& key) const {
        auto it = members.find(key);
        return it == members.end() ? nullptr : &it->second;
    }
    // Falls back both when the key is absent and when it holds a non-string, so {"file": 3} yields
    // the fallback just as a missing "file" does.
    std::string String(const std::string& key, const std::string& fallback = "") const {
        const TJson* m = Member(key);
        return m != nullptr && m->kind == Kind::String ? m->text : fallback;
    }
    // True even when the member holds null or a non-string, cases in which String would still
    // return the fallback.
    bool Has(const std::string& key) const { return Member(key) != nullptr; }
};

// Recursive-descent parser over one JSON text. It keeps a reference to the input, so the string
// must outlive the reader, and the position is never reset, so each reader serves one Read.
class TJsonReader {
  public:
    explicit TJsonReader(const std::string& text) : s_(text) {}
    // Parses one value and then allows only whitespace after it; text such as "{} x" fills value
    // but makes Read return false.
    bool Read(TJson& value) {
        ok_ = true;
        value = Value(0);
        Blank();
        return ok_ && i_ == s_.size();
    }

  private:
    // Skips the four JSON whitespace characters and nothing else.
    void Blank() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    // Skips whitespace before checking, so callers need not call Blank first; on a mismatch the
    // position stays just past that whitespace.
    bool Take(char c) {
        Blank();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Encodes one code point as one to four UTF-8 bytes; for example 0xE9 takes the two-byte
    // branch: 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
    static void AppendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    uint32_t Hex4() {
        if (i_ + 4 > s_.size()) return ok_ = false, 0;
        const uint32_t v = static_cast<uint32_t>(std::stoul(s_.substr(i_, 4), nullptr, 16));
        i_ += 4;
        return v;
    }
    std::string StringBody() {
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the very last character ends the body.
            if (i_ >= s_.size()) break;
            c = s_[i_++];
            switch (c) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    uint32_t cp = Hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(i_, 2, "\\u") == 0) {
                        i_ += 2;
                        const uint32_t low = Hex4();
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    out += c;
            }
        }
        // Steps over the closing quote.
        ++i_;
        return out;
    }
    // Parses the value at the current position; depth counts nesting, and more than 64 levels
    // fails rather than recursing further. Errors only clear ok_, and the partly built value is
    // still returned, so callers must go by Read's result.
    TJson Value(int depth) {
        TJson v;
        Blank();
        if (depth > 64 || i_ >= s_.size()) return ok_ = false, v;
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.kind = TJson::Kind::Object;
            // Take skips whitespace, so "{ }" is also an empty object.
            if (Take('}')) return v;
            do {
                if (!Take('"')) return ok_ = false, v;
                std::string key = StringBody();
                if (!Take(':')) return ok_ = false, v;
                // A repeated key overwrites the value read before it.
                v.members[key] = Value(depth + 1);
            } while (Take(','));
            if (!Take('}')) ok_ = false;
        } else if (c == '[') {
            ++i_;
            v.kind = TJson::Kind::Array;
            if (Take(']')) return v;
            // An empty element, as in "[1,]", fails inside Value and clears ok_.
            do v.items.push_back(Value(depth + 1));
            while (Take(','));
            if (!Take(']')) ok_ = false;
        } else if (c == '"') {
            ++i_;
            v.kind = TJson::Kind::String;
            v.text = StringBody();
        } else if (s_.compare(i_, 4, "true") == 0 || s_.compare(i_, 5, "false") == 0) {
            v.kind = TJson::Kind::Bool;
            v.boolean = c == 't';
            i_ += v.boolean ? 4 : 5;
        } else if (s_.compare(i_, 4, "null") == 0) {
            i_ += 4;
        } else {
            // Anything else is taken as a number: stod sees at most 40 characters and reports
            // through used how many formed the number, so "12," advances by two and leaves the
            // comma.
            size_t used = 0;
            v.kind = TJson::Kind::Number;
            v.number = std::stod(s_.substr(i_, 40), &used);
            i_ += used;
        }
        return v;
    }

    // Borrowed input text; see the class comment about its lifetime.
    const std::string& s_;
    size_t i_ = 0;
    // Cleared by any failed step and never set back within one Read.
    bool ok_ = true;
};

// One manifest line together with the facts the tests draw from it.
struct TCorpusFile {
    // The whole parsed line, kept for members read later such as size, info, header, root_count
    // and encryption.
    TJson entry;
    std::string file;  // below the corpus folder
    std::string path;  // absolute
    // True when the line has no "peer_error" key, whatever that key holds.
    bool peerOpened = false;
    bool peerCheckOk = false;
    bool encrypted = false;
    std::string openPassword;  // the user password, else the owner password, else empty
    bool hasOwnerPassword = false;
    std::string ownerPassword;
};

inline std::string CorpusDir() {
    // TALLOWIN_CORPUS_DIR must be defined as a string literal at compile time.
    return TALLOWIN_CORPUS_DIR;
}

// Empty when the manifest is missing (the caller skips loudly).
inline std::vector<TCorpusFile> LoadCorpus() {
    std::vector<TCorpusFile> files;
    // If the manifest cannot be opened the stream is already failed, getline returns false at once
    // and the result is empty.
    std::ifstream manifest(CorpusDir() + "/manifest.jsonl");
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty()) continue;
        TCorpusFile f;
        // Lines that do not parse as JSON are dropped without notice.
        if (!TJsonReader(line).Read(f.entry)) continue;
        f.file = f.entry.String("file");
        f.path = CorpusDir() + "/" + f.file;
        f.peerOpened = !f.entry.Has("peer_error");
        f.peerCheckOk = f.entry.String("peer_check") == "ok";
        const TJson* encrypted = f.entry.Member("encrypted");
        // Only a JSON true marks the file encrypted; a non-Bool member keeps boolean at false.
        f.encrypted = encrypted != nullptr && encrypted->boolean;
        // Presence decides: a "user_password" key wins even when it is not a string, and then
        // String yields empty instead of the owner password.
        f.openPassword = f.entry.Has("user_password") ? f.entry.String("user_password")
                                                      : f.entry.String("owner_password");
        f.hasOwnerPassword = f.entry.Has("owner_password");
        f.ownerPassword = f.entry.String("owner_password");
        files.push_back(std::move(f));
    }
    return files;
}

// The information keys the manifest lists, with their quick-open key numbers.
inline const std::vector<std::pair<std::string, int32_t>>& InfoKeys() {
    // Built once, on the first call.
    static const std::vector<std::pair<std::string, int32_t>> keys = {
        {"Author", 2},   {"Title", 3},   {"Subject", 4},
        {"Keywords", 5}, {"Creator", 6}, {"Producer", 7}};
    return keys;
}

// Key 30 for an encrypted file: the method code the manifest's encryption record implies.
inline std::string ExpectedMethodCode(const TCorpusFile& f) {
    const TJson* e = f.entry.Member("encryption");
    if (e == nullptr) return "";
    // A missing member counts as 0; numbers are truncated toward zero.
    auto number = [&](const char* key) {
        const TJson* m = e->Member(key);
        return m != nullptr ? static_cast<int>(m->number) : 0;
    };
    const bool aes = e->String("stream").find("aes") != std::string::npos ||
                     e->String("string").find("aes") != std::string::npos;
    // The checks run in order: V 5 wins over everything, then AES in either filter name, then key
    // length; V 4 with stream "AESV2" gives "12", V 2 with bits 128 gives "8", and no bits member
    // gives "14".
    if (number("V") == 5) return number("R") == 6 ? "15" : "13";
    if (aes) return "12";
    const int bits = number("bits");
    return bits == 40 ? "7" : bits == 128 ? "8" : "14";
}

// Where the quick open answers differently from the peer reader, for a reason our reading
// rules fix. The peer repairs damaged files its own way; the quick reader never rebuilds a
// damaged cross-reference table and reads only what the table and the roots give.
enum class TCorpusException { Open, PageCount, OpensDespitePeerError };

// Keyed by the path below the corpus folder, the same form as TCorpusFile::file; each entry holds
// the kind of difference and the reason it is expected.
inline const std::map<std::string, std::pair<TCorpusException, const char*>>& CorpusExceptions() {
    using E = TCorpusException;
    static const char* const kNoRebuild =
        "no usable header, startxref value or cross-reference chain; the quick reader does not "
        "rebuild a damaged table (409)";
    static const char* const kIdentity =
        "/StmF and /StrF name Identity: the quick reader takes only StdCF crypt filters, so no "
        "password is accepted (404)";
    static const char* const kOnlyRoots =
        "the quick reader reads only the cross-reference data and the page tree root's /Count; "
        "the damage the peer trips over lies elsewhere";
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

// A file listed under another kind counts as no exception for this one.
inline bool IsException(const TCorpusFile& f, TCorpusException kind) {
    auto it = CorpusExceptions().find(f.file);
    return it != CorpusExceptions().end() && it->second.first == kind;
}

}  // namespace tallowin::testing
