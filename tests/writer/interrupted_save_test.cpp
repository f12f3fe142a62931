// A save stopped by a signal or a file size limit part way leaves the target whole (old bytes
// or new, never a mix) and no temporary file or backup behind. The signal is sent by a probe
// at a known stage of the save, in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/writer/save_stage.h"
#include "save_child.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::EntryNames;
using testing::InChild;
using testing::ReadFileBytes;
using testing::SaveWithTitle;
using testing::WriteFileBytes;

// What the probe does at its stage (a probe is a plain function, so it reads these).
TSaveStage probeStage = TSaveStage::WritingTemporary;
int probeSignal = 0;
bool probeLimitsFileSize = false;

void ActAtStage(TSaveStage stage) {
    if (stage != probeStage) return;
    if (probeLimitsFileSize) {
        const rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (probeSignal != 0) raise(probeSignal);
}

struct TInterruptCase {
    const char* name;
    TSaveStage stage;
    int signal;
    bool limitFileSize;
    // A second link to the target makes the save copy over it in place.
    bool hardLink;
    // The target holds the new file afterwards; else its original bytes.
    bool expectNew;
    // How the child ends: 128 + the signal, or the SaveFailure code.
    int expectExit;
};

TEST(InterruptedSave, LeavesTheTargetWholeAndNoFileBehind) {
    const TInterruptCase cases[] = {
        {"SIGINT while the temporary file is written", TSaveStage::WritingTemporary, SIGINT, false,
         false, false, 128 + SIGINT},
        {"SIGTERM while the temporary file is written, copy in place to come",
         TSaveStage::WritingTemporary, SIGTERM, false, true, false, 128 + SIGTERM},
        {"SIGTERM during the copy in place", TSaveStage::OverwritingTarget, SIGTERM, false, true,
         true, 128 + SIGTERM},
        {"SIGHUP during the copy in place", TSaveStage::OverwritingTarget, SIGHUP, false, true,
         true, 128 + SIGHUP},
        {"SIGINT during a copy in place that then fails", TSaveStage::OverwritingTarget, SIGINT,
         true, true, false, 128 + SIGINT},
        {"file size limit while the temporary file is written", TSaveStage::WritingTemporary, 0,
         true, false, false, SaveFailureReason::kSystem},
    };
    testing::ScratchFolder scratch;
    const fs::path source = scratch / "source.pdf";
    WriteFileBytes(source, testing::LargeFile());
    // The bytes an undisturbed save writes.
    ASSERT_EQ(SaveWithTitle(source, scratch / "expected.pdf", u"New"), 0);
    const std::string expected = ReadFileBytes(scratch / "expected.pdf");
    std::string original;
    while (original.size() < 300000) original += "original bytes of the target\n";

    for (const TInterruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = scratch / "case";
        const fs::path temporary = scratch / "temporary";
        fs::create_directory(folder);
        fs::create_directory(temporary);
        const fs::path target = folder / "out.pdf";
        WriteFileBytes(target, original);
        if (c.hardLink) fs::create_hard_link(target, folder / "other.pdf");
        const auto entries = EntryNames(folder);
        probeStage = c.stage;
        probeSignal = c.signal;
        probeLimitsFileSize = c.limitFileSize;

        const int exit = InChild([&] {
            setenv("TMPDIR", temporary.c_str(), 1);
            SetSaveStageProbe(ActAtStage);
            return SaveWithTitle(source, target, u"New");
        });

        EXPECT_EQ(exit, c.expectExit);
        EXPECT_TRUE(ReadFileBytes(target) == (c.expectNew ? expected : original));
        if (c.hardLink) {
            EXPECT_EQ(fs::hard_link_count(target), 2u);
        }
        EXPECT_EQ(EntryNames(folder), entries);
        EXPECT_TRUE(fs::is_empty(temporary));
        fs::remove_all(folder);
        fs::remove_all(temporary);
    }
}

}  // namespace
}  // namespace tallowin
