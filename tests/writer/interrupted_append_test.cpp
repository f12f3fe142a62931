// An update appended in place under faults: a stop signal waits until the update is complete,
// a failed write cuts the file back to its old bytes, a second save of one file fails rather
// than undo the first, and a read-only file is not written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "engine/writer/save_stage.h"
#include "save_child.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::InChild;
using testing::ReadFileBytes;
using testing::Wide;
using testing::WriteFileBytes;

// The signal the probe sends as the append begins, while the save holds such signals.
int probeSignal = 0;

void ActWhileAppending(TSaveStage stage) {
    if (stage == TSaveStage::OverwritingTarget && probeSignal != 0) raise(probeSignal);
}

// Appends a new title to file in this process; the SaveFailure code, 0 after a save.
int AppendTitle(const fs::path& file, const std::u16string& title, int64_t sizeLimit = 0) {
    TPDFLibrary library;
    if (library.LoadFromFile(Wide(file), u"") != 1) return 100;
    library.SetInformation(InformationKey::kTitle, title);
    if (sizeLimit > 0) {
        const rlimit limit{static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    return library.SaveIncrementalToFile(Wide(file)) == 1 ? 0 : library.SaveFailure();
}

std::u16string TitleOf(const fs::path& file) {
    TPDFLibrary library;
    if (library.LoadFromFile(Wide(file), u"") != 1) return u"(not loadable)";
    return library.GetInformation(InformationKey::kTitle);
}

TEST(InterruptedAppend, ASignalWaitsUntilTheUpdateIsWhole) {
    testing::ScratchFolder scratch;
    const fs::path file = scratch / "file.pdf";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        WriteFileBytes(file, testing::LargeFile());
        const std::string before = ReadFileBytes(file);
        probeSignal = signal;
        const int exit = InChild([&] {
            SetSaveStageProbe(ActWhileAppending);
            return AppendTitle(file, u"Appended");
        });
        EXPECT_EQ(exit, 128 + signal);
        const std::string after = ReadFileBytes(file);
        EXPECT_GT(after.size(), before.size());
        EXPECT_EQ(after.compare(0, before.size(), before), 0);
        EXPECT_EQ(TitleOf(file), u"Appended");
    }
    probeSignal = 0;
}

TEST(InterruptedAppend, AFailedWriteLeavesTheOldBytes) {
    testing::ScratchFolder scratch;
    const fs::path file = scratch / "file.pdf";
    WriteFileBytes(file, testing::LargeFile());
    const std::string before = ReadFileBytes(file);
    const auto limit = static_cast<int64_t>(before.size()) + 100;
    const int exit = InChild([&] { return AppendTitle(file, std::u16string(5000, u'x'), limit); });
    EXPECT_EQ(exit, SaveFailureReason::kSystem);
    EXPECT_EQ(ReadFileBytes(file), before);
}

TEST(InterruptedAppend, TwoSavesOfOneFileLoseNeither) {
    testing::ScratchFolder scratch;
    const fs::path file = scratch / "file.pdf";
    WriteFileBytes(file, testing::LargeFile());
    TPDFLibrary first;
    TPDFLibrary second;
    ASSERT_EQ(first.LoadFromFile(Wide(file), u""), 1);
    ASSERT_EQ(second.LoadFromFile(Wide(file), u""), 1);
    first.SetInformation(InformationKey::kTitle, u"First");
    second.SetInformation(InformationKey::kAuthor, u"Second");
    ASSERT_EQ(first.SaveIncrementalToFile(Wide(file)), 1);
    const std::string afterFirst = ReadFileBytes(file);
    EXPECT_EQ(second.SaveIncrementalToFile(Wide(file)), 0);
    EXPECT_EQ(second.SaveFailure(), SaveFailureReason::kChangedSinceRead);
    EXPECT_EQ(ReadFileBytes(file), afterFirst);
    EXPECT_EQ(TitleOf(file), u"First");
}

TEST(InterruptedAppendAsUser, AReadOnlyFileIsNotWritten) {
    testing::ScratchFolder scratch;
    const fs::path file = scratch / "file.pdf";
    WriteFileBytes(file, testing::LargeFile());
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadFileBytes(file);
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(file), u""), 1);
    library.SetOverwriteReadOnly(false);
    library.SetInformation(InformationKey::kTitle, u"Refused");
    EXPECT_EQ(library.SaveIncrementalToFile(Wide(file)), 0);
    EXPECT_EQ(library.SaveFailure(), SaveFailureReason::kReadOnly);
    EXPECT_EQ(ReadFileBytes(file), before);
}

}  // namespace
}  // namespace tallowin
