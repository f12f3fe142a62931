// libFuzzer target: a file the loaded document answers the quick open's keys for must be one
// the quick reader opens, and every key the document gives must be the quick reader's own.
// The facts path reads such a file once, trusting exactly this.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/api/document_quick_keys.h"
#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"

namespace {

// One path per process, built once, so parallel fuzzing processes do not overwrite each other's
// input file.
const std::string& InputPath() {
    static const std::string path =
        "/tmp/tallowin-fuzz-document-quick-keys-" + std::to_string(getpid()) + ".pdf";
    return path;
}

void Same(const std::u16string& fromDocument, const std::u16string& fromQuick) {
    if (fromDocument != fromQuick) __builtin_trap();
}

// Turns a number into the decimal UTF-16 text it is compared with, 1024 becoming u"1024". The
// digits and sign are ASCII, so widening each char is exact.
std::u16string Number(int64_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallowin;
    const std::string& path = InputPath();
    // Both readers open by path, so the input bytes are written to a file first; an empty input
    // leaves an empty file.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    // The path holds only ASCII, so widening each char gives its UTF-16 form.
    const std::u16string widePath(path.begin(), path.end());

    TPDFLibrary full;
    if (full.LoadFromFileForReading(widePath, u"") != 1) return 0;
    const auto keys = SelectedDocumentQuickKeys(full);
    // Only a document that yields the quick keys is tested; otherwise the input is skipped.
    if (!keys) return 0;
    TPDFLibrary quick;
    const int32_t handle = quick.QuickOpenFile(widePath, u"");
    // A file the full load answered the keys for must open quickly without error, else the run
    // traps.
    if (handle == 0 || quick.ErrorCode() != kErrorNone) __builtin_trap();
    const auto key = [&](int32_t number) { return quick.QuickGetInformation(handle, number); };
    Same(keys->title, key(QuickKey::kTitle));
    Same(keys->subject, key(QuickKey::kSubject));
    Same(keys->author, key(QuickKey::kAuthor));
    Same(keys->keywords, key(QuickKey::kKeywords));
    Same(keys->creator, key(QuickKey::kCreator));
    Same(keys->producer, key(QuickKey::kProducer));
    Same(keys->creationDate, key(QuickKey::kCreationDate));
    Same(keys->modDate, key(QuickKey::kModDate));
    Same(keys->version, key(QuickKey::kVersion));
    Same(Number(keys->fileSize), key(QuickKey::kFileSize));
    Same(Number(keys->pageCount), key(QuickKey::kPageCount));
    Same(Number(keys->encrypted), key(QuickKey::kEncrypted));
    Same(Number(keys->methodCode), key(QuickKey::kEncryptionMethod));
    Same(Number(keys->keyLength), key(QuickKey::kKeyLength));
    quick.QuickCloseFile(handle);
    return 0;
}
