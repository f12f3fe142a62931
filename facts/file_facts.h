// The facts of one PDF file as the window and the command-line tool show them, gathered on one
// path: the quick open for the strings, dates, size, page count and encryption (with the full
// loader as fallback for files only it can repair), the full load for the page size and the
// display settings. Both callers map the one record to their own output, so they agree.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallowin::facts {

// Why a file could not be shown.
enum class TFactsFailure {
    None,
    // The password callback gave no password (the user cancelled).
    Cancelled,
    NotFound,
    // The file exists but cannot be opened for reading (reason says why) or is a folder.
    CannotRead,
    Folder,
    // Not a PDF file, or damaged beyond repair.
    NotPdf,
    // A password is needed, or the one given is wrong.
    Password,
    // Encrypted by a security handler other than the standard one (securityHandler names
    // it); "Adobe.PubSec" encrypts for certificates.
    OtherSecurityHandler,
};

inline constexpr const char* kCertificateSecurityHandler = "Adobe.PubSec";

// Viewer preference options 1 to 6 of the engine interface, in that order.
enum TViewerPreference : int32_t {
    kHideToolbar = 0,
    kHideMenubar,
    kHideWindowUI,
    kFitWindow,
    kCenterWindow,
    kDisplayDocTitle,
    kViewerPreferenceCount
};

struct TFileFacts {
    // Texts as the engine gives them (UTF-16).
    std::u16string title, subject, author, keywords, creator, producer, version;
    // PDF dates: as stored when read by the quick reader, normalised by the full loader.
    std::u16string created, modified;
    std::optional<int64_t> fileSize;
    std::optional<int64_t> pages;
    // Security facts 0 (state), 10 (method code) and 13 (RC4 key length in bits, else 0).
    int32_t encryptionState = 0;
    int32_t encryptionCode = 11;
    int32_t keyLength = 0;
    // Points. A failed full load leaves the engine's blank document, whose values these are.
    double pageWidth = 0;
    double pageHeight = 0;
    int32_t pageLayout = 6;
    int32_t pageMode = 0;
    bool preferences[kViewerPreferenceCount] = {};
    // The full load failed: page size and display settings are the blank document's.
    bool fullLoadFailed = false;
    // What the full loader repaired in the file while reading these facts (empty for a sound
    // file, and when the full load failed).
    std::vector<std::u16string> repairs;
    // Signature fields that hold a signature, and a certification's level (1 no changes,
    // 2 forms, 3 forms and annotations; 0 none), as the full load reads them.
    int32_t signatures = 0;
    int32_t certification = 0;
    // Signed in any way a full rewrite would break (usage rights included).
    bool isSigned = false;
    // The standards the file claims to meet ("PDF/A-2B", "PDF/UA-1", "PDF/X-4"), as its
    // metadata names them; empty when it claims none.
    std::vector<std::string> conformance;
};

struct TFactsResult {
    TFactsFailure failure = TFactsFailure::None;
    // CannotRead: the system's reason. OtherSecurityHandler: the handler's name.
    std::string reason;
    // The password that opened the file (the first one, or the last one the callback gave).
    std::u16string password;
    TFileFacts facts;
};

// Asked for a password while the password is what keeps the file shut; nothing ends the
// attempt (TFactsFailure::Cancelled). An empty callback never asks (TFactsFailure::Password).
using TPasswordRequest = std::function<std::optional<std::u16string>(const std::u16string& path)>;

// Never throws for anything inside the file; every failure is in the result. With readEnd
// (>= 0) the file is read as if it ended there: as it was at the revision ending there.
TFactsResult GatherFileFacts(const std::u16string& path, const std::u16string& firstPassword,
                             const TPasswordRequest& askPassword = {}, int64_t readEnd = -1);

}  // namespace tallowin::facts
