// A save to a new file gives it the mode creat would (0666 less the umask), and reading the
// umask changes it for nobody: threads that save or create files meanwhile (the Python module
// saves with the interpreter lock released) all get the mode the umask gives.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "save_child.h"

namespace {

// umask() can only read the mask by setting another. This program's umask holds the other
// one for a moment, as a busy machine may, so that a save that reads the mask this way shows
// what other threads then get.
std::atomic<bool> slowUmask{false};

}  // namespace

extern "C" mode_t umask(mode_t mask) noexcept {
    const auto previous = static_cast<mode_t>(syscall(SYS_umask, mask));
    if (slowUmask.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return previous;
}

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::OnePageFile;
using testing::Wide;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 07777;
}

TEST(NewFileMode, ThreadsThatSaveOrCreateFilesAllGetTheUmasksMode) {
    testing::ScratchFolder scratch;
    const fs::path source = scratch.Write("source.pdf", OnePageFile("", "/Title (Old)"));
    const mode_t previous = static_cast<mode_t>(syscall(SYS_umask, 027));
    slowUmask = true;
    constexpr int kThreads = 3;
    constexpr int kSaves = 15;
    std::atomic<bool> saving{true};
    std::vector<std::string> wrongModes[kThreads + 1];
    std::vector<std::thread> savers;
    for (int t = 0; t < kThreads; ++t) {
        savers.emplace_back([&, t] {
            for (int i = 0; i < kSaves; ++i) {
                const fs::path target = scratch / ("saved-" + std::to_string(t) + "-" +
                                                   std::to_string(i) + ".pdf");
                TPDFLibrary library;
                if (library.LoadFromFile(Wide(source), u"") != 1 ||
                    library.SaveToFile(Wide(target)) != 1) {
                    wrongModes[t].push_back(target.filename().string() + " not saved");
                } else if (ModeOf(target) != 0640) {
                    wrongModes[t].push_back(target.filename().string());
                }
            }
        });
    }
    // Another part of the program creating files meanwhile.
    std::thread creator([&] {
        for (int i = 0; saving.load(); ++i) {
            const fs::path created = scratch / ("created-" + std::to_string(i));
            const int handle = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (handle >= 0) close(handle);
            if (ModeOf(created) != 0640) wrongModes[kThreads].push_back(created.filename().string());
            fs::remove(created);
        }
    });
    for (std::thread& saver : savers) saver.join();
    saving = false;
    creator.join();
    slowUmask = false;
    syscall(SYS_umask, previous);
    for (const auto& wrong : wrongModes) EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
}  // namespace tallowin
