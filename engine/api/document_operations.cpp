// The document operations of an engine instance: the blank document made at creation, loading,
// saving, the information entries, the page size and the display settings of the selected
// document. Every operation catches what the document model raises, so nothing leaves here.
#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "engine/api/caught_exception.h"
#include "engine/api/library_codes.h"
#include "engine/api/library_impl.h"
#include "engine/document/page_tree.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/text_string.h"
#include "engine/structure/byte_source.h"
#include "engine/writer/document_writer.h"

namespace tallowin {

namespace {

// Names the engine in the blank document's Producer and Creator.
constexpr const char16_t* kEngineIdentification = u"Tallowin PDF engine 0.1";

// Entry names of the information keys 0..10; key 0 (the version) has none.
constexpr std::array<const char*, 11> kInformationKeys = {
    "",         "Author",       "Title",   "Subject",    "Keywords",     "Creator",
    "Producer", "CreationDate", "ModDate", "dc:subject", "xmpMM:subject"};

constexpr int32_t kKeyCreationDate = InformationKey::kCreationDate;
constexpr int32_t kKeyModDate = InformationKey::kModDate;
constexpr int32_t kLastReadableKey = InformationKey::kModDate;
constexpr int32_t kLastKey = InformationKey::kXMPMMSubject;

bool IsKnownVersion(const std::u16string& text) {
    for (const char16_t* version :
         {u"1.0", u"1.1", u"1.2", u"1.3", u"1.4", u"1.5", u"1.6", u"1.7", u"2.0"}) {
        if (text == version) return true;
    }
    return false;
}

// A date entry padded to the full 23 characters ("D:" yyyymmddhhmmss and a zone), or nothing
// when it cannot be made that long.
std::optional<std::u16string> NormalisedDate(std::u16string text) {
    if (text.compare(0, 2, u"D:") != 0) text.insert(0, u"D:");
    static const std::u16string kPadding = u"0101000000-00'00'";
    if (text.size() > 5 && text.size() < 23) text += kPadding.substr(text.size() - 6);
    if (text.size() != 23) return std::nullopt;
    return text;
}

// The entry's text; dates normalised (nothing when that fails). Reads only.
std::optional<std::u16string> InformationText(TPDFDocument& document, int32_t key) {
    if (key == 0) return AsciiToUnicode(document.Version);
    if (key < 1 || key > kLastReadableKey) return std::u16string();
    std::u16string text = document.GetInfoText(kInformationKeys[key]);
    if (key == kKeyCreationDate || key == kKeyModDate) return NormalisedDate(std::move(text));
    return text;
}

}  // namespace

// ---- creation ----------------------------------------------------------------------------

void TPDFLibrary::Impl::AddAndSelect(std::unique_ptr<TPDFDocument> document) {
    TPDFDocument* added = document.get();
    documents.push_back(std::move(document));
    handles.HandleOf(added, THandleKind::Document);
    selectedDocument = added;
}

void TPDFLibrary::Impl::CreateBlankDocument() {
    auto document = std::make_unique<TPDFDocument>();
    document->ParseMode = parseMode;
    blankToFill = document.get();
    AddAndSelect(std::move(document));
}

TPDFDocument& TPDFLibrary::Impl::Selected() {
    if (selectedDocument != blankToFill) return *selectedDocument;
    TPDFDocument& document = *blankToFill;
    blankToFill = nullptr;
    try {
        document.NewDocument();
        const std::u16string now = AsciiToUnicode(CurrentPdfDate());
        document.SetInfoText("Producer", kEngineIdentification);
        document.SetInfoText("Creator", kEngineIdentification);
        document.SetInfoText("CreationDate", now);
        document.SetInfoText("ModDate", now);
    } catch (...) {
        NoteCaughtException();
        // Out of memory while building a one-page document: the instance still has a
        // document to select, however bare.
    }
    try {
        if (document.PageTree() != nullptr) document.PageTree()->SelectPage(1);
    } catch (...) {
        NoteCaughtException();
    }
    return document;
}

// ---- loading and saving --------------------------------------------------------------------

int32_t TPDFLibrary::LoadFromFile(const std::u16string& path, const std::u16string& password) {
    return impl_->Load(path, password, false);
}

int32_t TPDFLibrary::LoadFromFileForReading(const std::u16string& path,
                                            const std::u16string& password) {
    return impl_->Load(path, password, true);
}

int32_t TPDFLibrary::Impl::Load(const std::u16string& path, const std::u16string& password,
                                bool forReading) {
    errorCode = 0;
    int32_t result = 0;
    try {
        // No look at the path first: opening it is the test (a missing file, a folder or a
        // pipe does not load), and a second lookup is a good part of reading a small file.
        auto document = std::make_unique<TPDFDocument>();
        document->ParseMode = parseMode;
        document->ForReading = forReading;
        // The document keeps the file open and reads what it needs from it; an earlier
        // revision is the same file seen up to that revision's end.
        int32_t loaded = kLoadNotPdf;
        if (readEnd < 0) {
            loaded = document->LoadFromPath(path, password);
        } else if (std::shared_ptr<TPDFByteSource> file = TPDFFileSource::Open(PathToUtf8(path))) {
            loaded = document->LoadFromSource(
                std::make_shared<TPDFBoundedSource>(std::move(file), readEnd), password);
        }
        if (loaded == kLoadOk) {
            document->FileName = path;
            AddAndSelect(std::move(document));
            result = 1;
        } else {
            errorCode = loaded == kLoadBadPassword ? kErrorPassword : kErrorNotLoadable;
        }
    } catch (...) {
        NoteCaughtException();
        errorCode = kErrorNotLoadable;
        result = 0;
    }
    if (result == 0 && errorCode == 0) errorCode = kErrorNotLoadable;
    return result;
}

void TPDFLibrary::Impl::StampModificationDate(TPDFDocument& document) {
    if (explicitModDate.count(&document) == 0) {
        document.SetInfoText("ModDate", AsciiToUnicode(CurrentPdfDate()));
    }
}

int32_t TPDFLibrary::SaveToFile(const std::u16string& path) {
    Impl& impl = *impl_;
    impl.errorCode = 0;
    impl.saveError = {};
    try {
        TPDFDocument& document = impl.Selected();
        impl.StampModificationDate(document);
        // The writer puts a temporary file in the target's folder and renames it over the
        // target only when complete, so a failure leaves an existing target as it was.
        const std::unique_ptr<TLockWatch> watch = impl.LockWatchFor(path);
        if (SaveDocumentToFile(document, path, impl.saveError, !impl.overwriteReadOnly,
                               watch.get()))
            return 1;
    } catch (...) {
        NoteCaughtException();
        impl.saveError = SystemSaveError(ENOMEM);
    }
    impl.errorCode = kErrorSaveFailed;
    return 0;
}

// The interface's codes are the writer's reasons.
constexpr bool SameReason(int32_t code, TSaveFailure reason) {
    return code == static_cast<int32_t>(reason);
}
static_assert(SameReason(SaveFailureReason::kNone, TSaveFailure::None) &&
              SameReason(SaveFailureReason::kSystem, TSaveFailure::System) &&
              SameReason(SaveFailureReason::kNotRegularFile, TSaveFailure::NotRegularFile) &&
              SameReason(SaveFailureReason::kDanglingLink, TSaveFailure::DanglingLink) &&
              SameReason(SaveFailureReason::kReadOnly, TSaveFailure::ReadOnly) &&
              SameReason(SaveFailureReason::kChangedSinceRead, TSaveFailure::ChangedSinceRead) &&
              SameReason(SaveFailureReason::kChangedWhileSaving,
                         TSaveFailure::ChangedWhileSaving) &&
              SameReason(SaveFailureReason::kTooLarge, TSaveFailure::TooLarge) &&
              SameReason(SaveFailureReason::kInterrupted, TSaveFailure::Interrupted) &&
              SameReason(SaveFailureReason::kNotWritten, TSaveFailure::NotWritten) &&
              SameReason(SaveFailureReason::kNoChainToExtend, TSaveFailure::NoChainToExtend) &&
              SameReason(SaveFailureReason::kCancelled, TSaveFailure::Cancelled) &&
              SameReason(SaveFailureReason::kNotReadBack, TSaveFailure::NotReadBack));

int32_t TPDFLibrary::SaveFailure() const {
    return static_cast<int32_t>(impl_->saveError.reason);
}

std::u16string TPDFLibrary::SaveFailureText() const {
    return Utf8ToUnicode(tallowin::SaveFailureText(impl_->saveError));
}

void TPDFLibrary::SetOverwriteReadOnly(bool overwrite) {
    impl_->overwriteReadOnly = overwrite;
}

void TPDFLibrary::SetSaveWatcher(TSaveWatcher* watcher) {
    impl_->saveWatcher = watcher;
}

std::unique_ptr<TLockWatch> TPDFLibrary::Impl::LockWatchFor(const std::u16string& path) const {
    TSaveWatcher* watcher = saveWatcher;
    if (watcher == nullptr) return nullptr;
    auto watch = std::make_unique<TLockWatch>();
    watch->waiting = [watcher, path] { watcher->WaitingForOtherSave(path); };
    watch->cancelled = [watcher] { return watcher->CancelWait(); };
    watch->unavailable = [watcher, path](int error) { watcher->LockUnavailable(path, error); };
    return watch;
}

// ---- information entries ---------------------------------------------------------------------

std::u16string TPDFLibrary::GetInformation(int32_t key) {
    Impl& impl = *impl_;
    impl.errorCode = 0;
    try {
        std::optional<std::u16string> text = InformationText(impl.Selected(), key);
        if (text) return *text;
    } catch (...) {
        NoteCaughtException();
        // Reading is tolerant: what cannot be read is missing.
        if (key != kKeyCreationDate && key != kKeyModDate) return std::u16string();
    }
    impl.errorCode = kErrorBadDate;
    return std::u16string();
}

int32_t TPDFLibrary::SetInformation(int32_t key, const std::u16string& text) {
    Impl& impl = *impl_;
    impl.errorCode = 0;
    if (key < 0 || key > kLastKey) {
        impl.errorCode = kErrorKeyRange;
        return 0;
    }
    try {
        TPDFDocument& document = impl.Selected();
        if (key == 0) {
            if (IsKnownVersion(text)) document.SetVersion(UnicodeToUtf8(text));
        } else {
            document.SetInfoText(kInformationKeys[key], text);
            if (key == kKeyModDate) impl.explicitModDate.insert(&document);
        }
        if (key > kLastReadableKey) return 1;
        // Read back as GetInformation would, without making the date check an error of
        // the setter: a date stored in a shorter form reports 0 but stays stored.
        const std::optional<std::u16string> stored = InformationText(document, key);
        return stored && *stored == text ? 1 : 0;
    } catch (...) {
        NoteCaughtException();
        return 0;
    }
}

// ---- page geometry and selection ------------------------------------------------------------

int32_t TPDFLibrary::SetLengthUnit(int32_t unit) {
    double factor = 1.0;
    if (unit == 1) factor = 25.4 / 72.0;
    if (unit == 2) factor = 1.0 / 72.0;
    impl_->Selected().LengthUnitFactor = factor;
    return 1;
}

double TPDFLibrary::PageWidth() {
    try {
        TPDFDocument& document = impl_->Selected();
        if (document.PageTree() == nullptr) return 0;
        return document.PageTree()->MediaWidth() * document.LengthUnitFactor;
    } catch (...) {
        NoteCaughtException();
        return 0;
    }
}

double TPDFLibrary::PageHeight() {
    try {
        TPDFDocument& document = impl_->Selected();
        if (document.PageTree() == nullptr) return 0;
        return document.PageTree()->MediaHeight() * document.LengthUnitFactor;
    } catch (...) {
        NoteCaughtException();
        return 0;
    }
}

int32_t TPDFLibrary::SelectDocument(int32_t handle) {
    Impl& impl = *impl_;
    auto* document = impl.handles.TypedObject<TPDFDocument>(handle, THandleKind::Document);
    if (document == nullptr) return 0;
    impl.selectedDocument = document;
    return 1;
}

int32_t TPDFLibrary::SelectPage(int32_t page) {
    try {
        TPDFPageTree* tree = impl_->Selected().PageTree();
        if (tree == nullptr) return 0;
        tree->SelectPage(page);
        return tree->SelectedNumber() == page ? 1 : 0;
    } catch (...) {
        NoteCaughtException();
        return 0;
    }
}

// ---- display settings ---------------------------------------------------------------------

int32_t TPDFLibrary::GetPageLayout() {
    try {
        return impl_->Selected().ReadPageLayout() & 0x7F;
    } catch (...) {
        NoteCaughtException();
        return 6;
    }
}

int32_t TPDFLibrary::GetPageMode() {
    try {
        return impl_->Selected().ReadPageMode() & 0x7F;
    } catch (...) {
        NoteCaughtException();
        return 0;
    }
}

int32_t TPDFLibrary::GetViewerPreference(int32_t option) {
    try {
        return impl_->Selected().ViewerPreferenceOption(option);
    } catch (...) {
        NoteCaughtException();
        return 0;
    }
}

}  // namespace tallowin
