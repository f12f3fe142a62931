#include "facts/file_facts.h"

#include <sys/stat.h>

#include "engine/api/document_facts.h"
#include "facts/archival_rules.h"
#include "engine/api/document_quick_keys.h"
#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"
#include "engine/api/security_handler_name.h"
#include "engine/api/text_codec.h"
#include "facts/display_texts.h"
#include "facts/unreadable_file.h"
#include "facts/utf_text.h"

namespace tallowin::facts {

namespace {

// Closes the quick handle however gathering ends.
class TQuickHandleCloser {
  public:
    TQuickHandleCloser(TPDFLibrary& library, int32_t& handle)
        : library_(library), handle_(handle) {}
    ~TQuickHandleCloser() {
        if (handle_ != 0) library_.QuickCloseFile(handle_);
    }
    TQuickHandleCloser(const TQuickHandleCloser&) = delete;
    TQuickHandleCloser& operator=(const TQuickHandleCloser&) = delete;

  private:
    TPDFLibrary& library_;
    int32_t& handle_;
};

std::optional<int64_t> IntegerOf(const std::u16string& text) {
    return ParseInteger(ToUtf8(text));
}

int32_t Int32Of(const std::u16string& text, int32_t fallback) {
    const auto value = IntegerOf(text);
    return value && *value >= INT32_MIN && *value <= INT32_MAX ? static_cast<int32_t>(*value)
                                                               : fallback;
}

void FillFromQuickHandle(TPDFLibrary& quick, int32_t handle, TFileFacts& facts) {
    const auto key = [&](int32_t number) { return quick.QuickGetInformation(handle, number); };
    facts.title = key(QuickKey::kTitle);
    facts.subject = key(QuickKey::kSubject);
    facts.author = key(QuickKey::kAuthor);
    facts.keywords = key(QuickKey::kKeywords);
    facts.creator = key(QuickKey::kCreator);
    facts.producer = key(QuickKey::kProducer);
    facts.version = key(QuickKey::kVersion);
    facts.created = key(QuickKey::kCreationDate);
    facts.modified = key(QuickKey::kModDate);
    // The full 64-bit size, so files of 2 GiB and more show their true size.
    facts.fileSize = IntegerOf(key(QuickKey::kFileSize));
    facts.pages = IntegerOf(key(QuickKey::kPageCount));
    facts.encryptionState = Int32Of(key(QuickKey::kEncrypted), 0) == 1 ? 1 : 0;
    facts.encryptionCode = Int32Of(key(QuickKey::kEncryptionMethod), -1);
    facts.keyLength = Int32Of(key(QuickKey::kKeyLength), 0);
}

// The facts of a file only the full loader reads: strings and dates through GetInformation
// (the dates therefore normalised), the size from the file system.
void FillFromDocument(TPDFLibrary& full, const std::u16string& path, TFileFacts& facts) {
    facts.title = full.GetInformation(InformationKey::kTitle);
    facts.subject = full.GetInformation(InformationKey::kSubject);
    facts.author = full.GetInformation(InformationKey::kAuthor);
    facts.keywords = full.GetInformation(InformationKey::kKeywords);
    facts.creator = full.GetInformation(InformationKey::kCreator);
    facts.producer = full.GetInformation(InformationKey::kProducer);
    facts.version = full.GetInformation(InformationKey::kVersion);
    facts.created = full.GetInformation(InformationKey::kCreationDate);
    facts.modified = full.GetInformation(InformationKey::kModDate);
    struct stat info {};
    if (::stat(PathToUtf8(path).c_str(), &info) == 0) facts.fileSize = info.st_size;
    const TDocumentFacts document = SelectedDocumentFacts(full);
    facts.pages = document.pageCount;
    facts.encryptionState = document.encryptionState == 1 ? 1 : 0;
    facts.encryptionCode = document.encryptionMethodCode;
    facts.keyLength = document.keyLength;
}

// The keys as FillFromQuickHandle reads them from a quick handle.
void FillFromQuickKeys(const TDocumentQuickKeys& keys, TFileFacts& facts) {
    facts.title = keys.title;
    facts.subject = keys.subject;
    facts.author = keys.author;
    facts.keywords = keys.keywords;
    facts.creator = keys.creator;
    facts.producer = keys.producer;
    facts.version = keys.version;
    facts.created = keys.creationDate;
    facts.modified = keys.modDate;
    facts.fileSize = keys.fileSize;
    facts.pages = keys.pageCount;
    facts.encryptionState = keys.encrypted == 1 ? 1 : 0;
    facts.encryptionCode = keys.methodCode;
    facts.keyLength = keys.keyLength;
}

void FillDisplaySettings(TPDFLibrary& full, TFileFacts& facts) {
    facts.pageWidth = full.PageWidth();
    facts.pageHeight = full.PageHeight();
    facts.pageLayout = full.GetPageLayout();
    facts.pageMode = full.GetPageMode();
    for (int32_t i = 0; i < kViewerPreferenceCount; ++i)
        facts.preferences[i] = full.GetViewerPreference(i + 1) == 1;
}

// What the full load adds to the quick open's facts, read in this order: objects are read
// when first needed and their repairs join then, so the order decides what the list holds.
void FillFromFullLoad(TPDFLibrary& full, TFileFacts& facts) {
    FillDisplaySettings(full, facts);
    facts.repairs = full.GetRepairs();
    const TDocumentFacts document = SelectedDocumentFacts(full);
    facts.signatures = document.signatures;
    facts.certification = document.certification;
    facts.isSigned = document.Signed();
    facts.conformance = ReadClaims(full).Labels();
}

}  // namespace

TFactsResult GatherFileFacts(const std::u16string& path, const std::u16string& firstPassword,
                             const TPasswordRequest& askPassword, int64_t readEnd) {
    TFactsResult result;
    // One engine instance serves the quick open and the full load (each instance starts with
    // a blank document, which costs more than reading a small file). Page sizes stay in
    // points: the blank document that answers after a failed load then reports 612 x 792
    // like any loaded Letter page would.
    TPDFLibrary library;
    library.SetReadEnd(readEnd);
    TPDFLibrary& quick = library;
    TPDFLibrary& full = library;

    // The full load comes first: when the loaded document holds the objects the quick reader
    // would read, it answers the quick open's keys too and the file is read once. Otherwise
    // its facts stand for a quick open with the same password.
    std::optional<TFileFacts> loaded;
    const bool firstLoadFailed = full.LoadFromFileForReading(path, firstPassword) != 1;
    if (!firstLoadFailed) {
        loaded.emplace();
        FillFromFullLoad(full, *loaded);
        if (const auto keys = SelectedDocumentQuickKeys(full)) {
            FillFromQuickKeys(*keys, *loaded);
            result.password = firstPassword;
            result.facts = std::move(*loaded);
            return result;
        }
    }

    int32_t handle = 0;
    TQuickHandleCloser closer(quick, handle);

    std::u16string password = firstPassword;
    bool useFullLoader = false;
    for (;;) {
        int32_t error = kErrorNone;
        if (!useFullLoader) {
            handle = quick.QuickOpenFile(path, password);
            if (handle != 0) break;
            error = quick.ErrorCode();
            // The quick reader gives up on damaged structure; the full loader can rebuild it.
            if (error == kErrorNoStructure ||
                (error == kErrorNotLoadable && OpensForReading(path))) {
                useFullLoader = true;
                continue;
            }
        } else {
            // Loaded again: the facts of this path read the document in an order of their own.
            if (full.LoadFromFile(path, password) == 1) break;
            error = full.ErrorCode();
        }
        if (error != kErrorPassword) {
            result.failure = ClassifyUnreadable(path, result.reason);
            return result;
        }
        // No password opens a file encrypted by another security handler: say what it is.
        if (std::string handler = SecurityHandlerName(path);
            !handler.empty() && handler != "Standard") {
            result.failure = TFactsFailure::OtherSecurityHandler;
            result.reason = std::move(handler);
            return result;
        }
        if (!askPassword) {
            result.failure = TFactsFailure::Password;
            return result;
        }
        const auto typed = askPassword(path);
        if (!typed) {
            result.failure = TFactsFailure::Cancelled;
            return result;
        }
        password = *typed;
    }
    result.password = password;

    if (useFullLoader) {
        FillFromDocument(full, path, result.facts);
        FillFromFullLoad(full, result.facts);
        return result;
    }
    // The quick reader reports no repairs: the full load reads every file, so its findings
    // serve both paths.
    if (loaded && password == firstPassword) {
        result.facts = std::move(*loaded);
    } else if (!(firstLoadFailed && password == firstPassword) &&
               full.LoadFromFile(path, password) == 1) {
        FillFromFullLoad(full, result.facts);
    } else {
        // A failed load leaves the blank document selected; its values are shown then.
        result.facts.fullLoadFailed = true;
        FillDisplaySettings(full, result.facts);
    }
    FillFromQuickHandle(quick, handle, result.facts);
    return result;
}

}  // namespace tallowin::facts
