// The edits every face makes to a file: set information strings, or strip the document
// information and XMP metadata; then save, in place or to another file. The engine writes a
// temporary file beside the target and renames it over the target, so a failed save leaves
// every file as it was, and a file that does not load is never replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "facts/file_facts.h"
#include "facts/save_choice.h"

namespace tallowin::facts {

// The strings a user sets, in the order the window sets its fields: the name a face gives
// each (JSON member, option --NAME, Python keyword), its SetInformation key and its entry.
struct TStringField {
    const char* name;
    int32_t key;
    // The information entry ("Title").
    const char* infoKey;
};
inline constexpr size_t kStringFieldCount = 6;
extern const TStringField kStringFields[kStringFieldCount];

// A value for each string to set (UTF-16); a missing one keeps the file's value.
struct TStringEdits {
    std::optional<std::u16string> values[kStringFieldCount];
};

struct TEditResult {
    // Why the file could not be loaded (failure None when it was); never Cancelled.
    TFactsFailure failure = TFactsFailure::None;
    // CannotRead: the system's reason. OtherSecurityHandler: the handler's name.
    std::string reason;
    // The target could not be written, or the save was refused (a signed file); saveReason
    // says why, readOnly when the target has no write permission.
    bool saveFailed = false;
    std::string saveReason;
    bool readOnly = false;
    // Said beside a save that went ahead: what stays readable, what broke (save_choice.h),
    // a standard the file claims that the edit breaks or that did not hold before.
    std::string note;
    // Said beside a save that went ahead, no warning: what a strip kept for the standards the
    // file claims.
    std::string said;
    // The XMP packet could not be read and was left as it was; the strings were saved.
    bool xmpKept = false;
    // An edit was refused before anything was written (document_fields.h): saveFailed is
    // set and saveReason gives the first refusal.
    bool invalidEdit = false;
};

// target: the file to write; empty writes the file in place. request chooses how a signed
// file is saved (save_choice.h). Never throws.
TEditResult SetStrings(const std::u16string& path, const std::u16string& target,
                       const std::u16string& password, const TStringEdits& edits,
                       const TSaveRequest& request = {});
TEditResult StripMetadata(const std::u16string& path, const std::u16string& target,
                          const std::u16string& password, TSaveRequest request = {});

// Why the engine refused to open a file, from its error code after a failed load or quick
// open: Password, OtherSecurityHandler (reason: the handler's name), NotPdf, or what the file
// system says (unreadable_file.h). An unknown code gives NotPdf with the code as reason.
TFactsFailure ClassifyOpenFailure(const std::u16string& path, int32_t errorCode,
                                  std::string& reason);

}  // namespace tallowin::facts
