// What the tests of saves under faults share: a source large enough that a save of it has
// stages in between, and a child process to save in, so that signals, limits and probes stay
// there.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"
#include "support/library_fixture.h"

namespace tallowin::testing {

// A one-page file with a 2 MB stream of bytes that differ from their neighbours, so that
// misplaced bytes show.
inline std::string LargeFile() {
    std::string data(2 << 20, '\0');
    uint32_t state = 7;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    return OnePageFile("", "/Title (Old)", "[0 0 595.276 841.89]",
                       {{5, "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                                "\nendstream"}});
}

// Runs body in a child process; its exit code, or 128 + the signal that ended it.
inline int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Loads source, sets the title (and a fixed modification date, so that two saves of it give
// the same bytes) and saves to target; the SaveFailure code, 0 after a save.
inline int SaveWithTitle(const std::filesystem::path& source, const std::filesystem::path& target,
                         const std::u16string& title) {
    TPDFLibrary library;
    if (library.LoadFromFile(Wide(source), u"") != 1) return 100;
    library.SetInformation(InformationKey::kTitle, title);
    library.SetInformation(InformationKey::kModDate, u"D:20200101000000Z");
    return library.SaveToFile(Wide(target)) == 1 ? 0 : library.SaveFailure();
}

inline std::set<std::string> EntryNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace tallowin::testing
