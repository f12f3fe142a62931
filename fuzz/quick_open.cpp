// libFuzzer target: a quick open of a file holding the input, then every key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/api/pdf_library.h"

namespace {

// One file per fuzzing process, rewritten for every input.
const std::string& InputPath() {
    static const std::string path =
        "/tmp/tallowin-fuzz-quick-open-" + std::to_string(getpid()) + ".pdf";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = InputPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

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
