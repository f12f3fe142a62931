/*
 * Parses the corpus manifest, one JSON object per line, into TCorpusFile records using a small
 * recursive-descent JSON reader. TJsonReader keeps a cursor i_ into text it borrows by reference,
 * plus an ok_ flag that any failed step clears and nothing sets again until Read. Value looks at
 * the next non-blank character and recurses for arrays and objects, while Take, StringBody and
 * Hex4 move the cursor forward. Read then requires that only blanks remain. LoadCorpus runs each
 * manifest line through the reader and picks fields by name with Member, String and Has.
 */
#include "support/corpus_manifest.h"

#include <fstream>

#include "engine/objects/utf_codec.h"

namespace tallowin::testing {

// Looks the key up in this value's members map. For a value that is not an object the map is
// empty, so every key gives nullptr.
const TJson* TJson::Member(const std::string& key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

// Goes through Member, so a missing key and a key holding a number, bool, null, array or object
// both give the fallback.
std::string TJson::String(const std::string& key, const std::string& fallback) const {
    const TJson* m = Member(key);
    return m != nullptr && m->kind == Kind::String ? m->text : fallback;
}

// Blanks after the value are skipped before the end check, so "{} " passes while "{} x" or two
// values on one line fail, because i_ stops short of the end.
bool TJsonReader::Read(TJson& value) {
    ok_ = true;
    value = Value(0);
    Blank();
    return ok_ && i_ == s_.size();
}

// Only space, tab, newline and carriage return are skipped; any other character ends the run.
void TJsonReader::Blank() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
        ++i_;
}

// Skips blanks first, so punctuation may have spaces around it. On a mismatch the cursor stays on
// the unmatched character.
bool TJsonReader::Take(char c) {
    Blank();
    if (i_ < s_.size() && s_[i_] == c) {
        ++i_;
        return true;
    }
    return false;
}

uint32_t TJsonReader::Hex4() {
    if (i_ + 4 > s_.size()) return ok_ = false, 0;
    const uint32_t v = static_cast<uint32_t>(std::stoul(s_.substr(i_, 4), nullptr, 16));
    i_ += 4;
    return v;
}

// Expects the cursor just past an opening quote. It copies characters up to the closing quote,
// decoding escapes, and the increment at the end steps over that quote.
std::string TJsonReader::StringBody() {
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
        char c = s_[i_++];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character ends the string.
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
    ++i_;
    return out;
}

TJson TJsonReader::Value(int depth) {
    TJson v;
    Blank();
    // Read starts at depth 0, and each array or object level adds one, so nesting deeper than 64
    // levels fails.
    if (depth > 64 || i_ >= s_.size()) return ok_ = false, v;
    const char c = s_[i_];
    if (c == '{') {
        ++i_;
        v.kind = TJson::Kind::Object;
        if (Take('}')) return v;
        do {
            // Object keys must be quoted strings; a bare key clears ok_.
            if (!Take('"')) return ok_ = false, v;
            std::string key = StringBody();
            if (!Take(':')) return ok_ = false, v;
            // With a duplicate key, the later value replaces the earlier one.
            v.members[key] = Value(depth + 1);
        } while (Take(','));
        if (!Take('}')) ok_ = false;
    } else if (c == '[') {
        ++i_;
        v.kind = TJson::Kind::Array;
        if (Take(']')) return v;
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
        // stod reads from at most the next 40 characters, and used says how far to advance. For
        // "12.5e3," it advances 6, leaving the comma for Take.
        size_t used = 0;
        v.kind = TJson::Kind::Number;
        v.number = std::stod(s_.substr(i_, 40), &used);
        i_ += used;
    }
    return v;
}

std::string CorpusDir() {
    return TALLOWIN_CORPUS_DIR;
}

std::vector<TCorpusFile> LoadCorpus() {
    std::vector<TCorpusFile> files;
    // A missing manifest leaves the stream failed, so the loop never runs and the result is empty.
    std::ifstream manifest(CorpusDir() + "/manifest.jsonl");
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty()) continue;
        TCorpusFile f;
        // Blank lines and lines that are not exactly one JSON value are skipped silently.
        if (!TJsonReader(line).Read(f.entry)) continue;
        f.file = f.entry.String("file");
        f.path = CorpusDir() + "/" + f.file;
        // Presence alone decides: any peer_error value, even null or false, marks the file as not
        // opened.
        f.peerOpened = !f.entry.Has("peer_error");
        f.peerCheckOk = f.entry.String("peer_check") == "ok";
        const TJson* encrypted = f.entry.Member("encrypted");
        // Only a JSON true counts. A missing member, or one of any other kind, keeps boolean at
        // false.
        f.encrypted = encrypted != nullptr && encrypted->boolean;
        // Presence picks the key. A user_password member that is not a string still wins and
        // yields empty text.
        f.openPassword = f.entry.Has("user_password") ? f.entry.String("user_password")
                                                      : f.entry.String("owner_password");
        // Kept separately because ownerPassword is "" both when the key is absent and when it
        // holds an empty string.
        f.hasOwnerPassword = f.entry.Has("owner_password");
        f.ownerPassword = f.entry.String("owner_password");
        files.push_back(std::move(f));
    }
    return files;
}

}  // namespace tallowin::testing
