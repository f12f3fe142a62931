// Creation, error code and the quick-open operations of an engine instance. The document
// operations live in document_operations.cpp.
#include "engine/api/pdf_library.h"

#include <algorithm>

#include "engine/api/caught_exception.h"
#include "engine/api/library_codes.h"
#include "engine/api/library_impl.h"
#include "engine/api/quick_information.h"
#include "engine/document/xmp_metadata.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/string_list.h"
#include "engine/objects/text_string.h"
#include "engine/quick/smart_pdf_facts.h"
#include "engine/quick/smart_pdf_reader.h"

namespace tallowin {

// A new instance holds one blank document, selected, with page 1 selected
// (document_operations.cpp).
TPDFLibrary::TPDFLibrary() : impl_(std::make_unique<Impl>()) {
    impl_->CreateBlankDocument();
}

// Defaulted here, where Impl is a complete type, because unique_ptr<Impl> needs the full type to
// delete it.
TPDFLibrary::~TPDFLibrary() = default;

void TPDFLibrary::SetReadEnd(int64_t end) {
    // Every negative end collapses to -1, the read-whole-file marker, so later checks only test
    // end < 0.
    impl_->readEnd = end < 0 ? -1 : end;
}

int32_t TPDFLibrary::ErrorCode() const {
    return impl_->errorCode;
}

bool TPDFLibrary::XMPMetadataKept() const {
    // Asks the currently selected document, so the answer follows SelectDocument; a document with
    // no XMP object reads as not kept.
    const TPDFDocument& document = impl_->Selected();
    return document.XMP && document.XMP->PacketKept();
}

bool TPDFLibrary::Impl::CloseQuickInformation(int32_t handle) {
    // The handle must resolve to a QuickInformation string list; an empty slot or another kind of
    // handle returns false and changes nothing.
    auto* list = handles.TypedObject<TPDFStringList>(handle, THandleKind::QuickInformation);
    if (list == nullptr) return false;
    // The slot is emptied before the owning list is erased, so the handle table never refers to a
    // destroyed list.
    handles.EmptySlot(handle);
    for (auto it = quickInformationLists.begin(); it != quickInformationLists.end(); ++it) {
        if (it->get() == list) {
            quickInformationLists.erase(it);
            break;
        }
    }
    return true;
}

int32_t TPDFLibrary::QuickOpenFile(const std::u16string& path, const std::u16string& password) {
    Impl& impl = *impl_;
    // Cleared first, so a success leaves 0 and each failing path sets one code.
    impl.errorCode = 0;
    int32_t handle = 0;
    try {
        if (!WideFileExists(path)) {
            impl.errorCode = kErrorNotLoadable;
            return 0;
        }
        // Read only, others may read but not write while the facts are gathered; the file
        // is closed when the stream goes out of scope, on every path.
        TPDFWideFileStream stream(path, kFileModeReadShareRead);
        const int64_t fileSize =
            impl.readEnd < 0 ? stream.Size() : std::min(stream.Size(), impl.readEnd);
        TSmartPDFReader reader(&stream, impl.readEnd);
        if (reader.OpenFailure != 0) {
            impl.errorCode = kErrorNoStructure;
            return 0;
        }
        TSmartPDFFacts facts(&reader, false, std::u16string());
        // EncryptionState 0 opens without a password, 1 needs a password that CheckPassword
        // accepts, and any other state is refused as a password error.
        const bool accepted = facts.EncryptionState == 0 ||
                              (facts.EncryptionState == 1 && facts.CheckPassword(password));
        if (!accepted) {
            impl.errorCode = kErrorPassword;
            return 0;
        }
        facts.SetPassword(password);
        facts.ReadRoots();
        facts.ReadFormFields();
        auto list = std::make_unique<TPDFStringList>();
        TPDFStringList* entries = list.get();
        // Ownership moves to the instance and the handle is made before any key is appended, so
        // the keys gathered before a throw stay reachable.
        impl.quickInformationLists.push_back(std::move(list));
        handle = impl.handles.HandleOf(entries, THandleKind::QuickInformation);
        AppendQuickInformation(facts, WideFullPath(path), fileSize, *entries);
    } catch (...) {
        NoteCaughtException();
        // Whatever went wrong inside the file: a handle made so far keeps the keys it has.
        impl.errorCode = kErrorNotLoadable;
    }
    // 0 means failure; a nonzero handle may still come with kErrorNotLoadable when gathering threw
    // part way.
    return handle;
}

std::vector<std::u16string> TPDFLibrary::GetRepairs() const {
    std::vector<std::u16string> repairs;
    try {
        for (const std::string& sentence : impl_->Selected().Repairs.Sentences())
            repairs.push_back(Utf8ToUnicode(sentence));
    } catch (...) {
        NoteCaughtException();
        // A failure part way returns no sentences rather than a partial list.
        repairs.clear();
    }
    return repairs;
}

std::u16string TPDFLibrary::QuickGetInformation(int32_t handle, int32_t key) {
    const auto* list =
        impl_->handles.TypedObject<TPDFStringList>(handle, THandleKind::QuickInformation);
    // A bad handle or a key out of range gives an empty text, the same as a key whose value is
    // empty.
    if (list == nullptr || key < 0 || key >= list->Count()) return std::u16string();
    try {
        return Utf8ToUnicode(list->Strings(key));
    } catch (...) {
        NoteCaughtException();
        return std::u16string();
    }
}

int32_t TPDFLibrary::QuickCloseFile(int32_t handle) {
    // 1 when a quick-open handle was closed, 0 for any handle that was not one.
    return impl_->CloseQuickInformation(handle) ? 1 : 0;
}

}  // namespace tallowin
