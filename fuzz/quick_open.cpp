// libFuzzer target: a quick open of a file holding the input, then every key. The scan that
// leaves a page tree root's kids out, which reads a large root in pieces, must find the same
// end of the input read as an array in two pieces as in one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/api/pdf_library.h"
#include "engine/quick/reference_array_scan.h"

namespace {

// One file per fuzzing process, rewritten for every input.
const std::string& InputPath() {
    static const std::string path =
        "/tmp/tallowin-fuzz-quick-open-" + std::to_string(getpid()) + ".pdf";
    return path;
}

void CheckScanInPieces(std::string_view text) {
    if (text.empty()) return;
    const size_t whole = tallowin::ReferenceArrayEnd(text, 0);
    const size_t split = 1 + static_cast<unsigned char>(text[0]) % text.size();
    tallowin::TReferenceArrayScan scan;
    size_t end = 0;
    size_t taken = scan.Feed(text.substr(1, split - 1));
    if (taken != std::string_view::npos) {
        end = 1 + taken;
    } else if (!scan.Refused()) {
        taken = scan.Feed(text.substr(split));
        if (taken != std::string_view::npos) end = split + taken;
    }
    if (end != whole) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = InputPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    CheckScanInPieces(std::string_view(reinterpret_cast<const char*>(data), size));

    tallowin::TPDFLibrary library;
    const std::u16string widePath(path.begin(), path.end());
    // Try the empty password and one typical user password.
    for (const std::u16string password : {u"", u"user"}) {
        const int32_t handle = library.QuickOpenFile(widePath, password);
        for (int32_t key = -1; key <= 44; ++key) library.QuickGetInformation(handle, key);
        library.QuickCloseFile(handle);
    }
    return 0;
}
