// A field store over records instead of files: what each "file" holds and the password that
// opens it, and every save asked for.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/field_store.h"
#include "facts/utf_text.h"

namespace tallowin::testing {

using namespace tallowin::app;

// One stored "file": the fields Read hands out and the password Read demands. An empty password
// opens with an empty first password.
struct TRecordFile {
    TDocumentFields fields;
    std::u16string password;
};

// The arguments of one Save call, kept for comparison.
struct TRecordedSave {
    std::u16string path;
    std::u16string password;
    TFieldEdits edits;
    TSaveRequest request;
};

class TRecordFieldStore : public TFieldStore {
  public:
    // Counts every call, even for a missing path, which fails with NotFound. The first password is
    // tried, then the callback is asked until one matches. Without a callback the read fails with
    // Password, and an empty answer fails it with Cancelled. A successful read returns the
    // matching password and the record's fields.
    TFieldsResult Read(const std::u16string& path, const std::u16string& firstPassword,
                       const TPasswordRequest& askPassword) override {
        ++reads;
        TFieldsResult result;
        const auto found = files.find(path);
        if (found == files.end()) {
            result.failure = TFactsFailure::NotFound;
            return result;
        }
        std::u16string password = firstPassword;
        triedPasswords[path].push_back(password);
        while (password != found->second.password) {
            if (!askPassword) {
                result.failure = TFactsFailure::Password;
                return result;
            }
            const auto next = askPassword(path);
            if (!next) {
                result.failure = TFactsFailure::Cancelled;
                return result;
            }
            password = *next;
            triedPasswords[path].push_back(password);
        }
        result.password = password;
        result.fields = found->second.fields;
        return result;
    }
    // Records every call before deciding its outcome, so failed saves are listed too. A canned
    // result for the path wins and leaves the record alone; otherwise any afterSave fields replace
    // the record's fields.
    TEditResult Save(const std::u16string& path, const std::u16string& password,
                     const TFieldEdits& edits, const TSaveRequest& request) override {
        saves.push_back({path, password, edits, request});
        const auto result = saveResults.find(path);
        if (result != saveResults.end()) return result->second;
        if (const auto after = afterSave.find(path); after != afterSave.end())
            files[path].fields = after->second;
        return {};
    }

    THiddenFacts ReadHidden(const std::u16string& path, const std::u16string&) override {
        THiddenFacts result;
        if (const auto found = hidden.find(path); found != hidden.end()) result.places = found->second;
        return result;
    }
    // Shares saveResults with Save: a canned result there becomes the strip's edit result and
    // changes nothing. Otherwise the record's fields and hidden places are emptied and keptByStrip
    // is reported.
    facts::THiddenStripResult StripHidden(const std::u16string& path, const std::u16string&,
                                          const TSaveRequest& request) override {
        hiddenStrips.push_back(request);
        facts::THiddenStripResult result;
        if (const auto found = saveResults.find(path); found != saveResults.end()) {
            result.edit = found->second;
            return result;
        }
        files[path].fields = {};
        hidden[path].clear();
        result.kept = keptByStrip;
        return result;
    }

    std::map<std::u16string, TRecordFile> files;
    // The hidden places of each file, what a strip of them reports kept, and each strip asked for.
    std::map<std::u16string, std::vector<THiddenPlace>> hidden;
    std::vector<std::string> keptByStrip;
    std::vector<TSaveRequest> hiddenStrips;
    // What a file holds once saved.
    std::map<std::u16string, TDocumentFields> afterSave;
    std::map<std::u16string, TEditResult> saveResults;
    std::vector<TRecordedSave> saves;
    // Every password tried per path, in order, starting with the first one passed in.
    std::map<std::u16string, std::vector<std::u16string>> triedPasswords;
    int reads = 0;
};

// The edits as lines, easy to compare: "SetInfo Title=A", "SetXmp dc:title[de]=B|C",
// "RemoveXmp dc:rights", "ns pfx=URI".
inline std::vector<std::string> EditLines(const TFieldEdits& edits) {
    std::vector<std::string> lines;
    // Indexed by the edit kind's integer value, so this order must follow the kind's enumerators.
    const char* kinds[] = {"SetInfo", "RemoveInfo", "SetXmp", "AddXmp", "RemoveXmp"};
    for (const TFieldEdit& edit : edits.edits) {
        std::string line = std::string(kinds[static_cast<int>(edit.kind)]) + " " + edit.name;
        if (!edit.language.empty()) line += "[" + edit.language + "]";
        // The first value follows "=", later ones follow "|", and an edit with no values gets
        // neither.
        for (size_t i = 0; i < edit.values.size(); ++i) {
            line += i == 0 ? '=' : '|';
            line += ToUtf8(edit.values[i]);
        }
        lines.push_back(line);
    }
    // Namespace declarations always come after every edit, whatever order they were added in.
    for (const TXmpNamespace& declared : edits.namespaces)
        lines.push_back("ns " + declared.prefix + "=" + declared.uri);
    return lines;
}

}  // namespace tallowin::testing
