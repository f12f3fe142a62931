// A failed save says what happened, through the engine's interface, and leaves the target
// (and what stands at its path) as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/text_string.h"
#include "engine/writer/save_stage.h"
#include "save_child.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::OnePageFile;
using testing::ReadFileBytes;
using testing::Wide;

// One target a save must refuse: prepare builds it inside a fresh folder, overwriteReadOnly goes
// to SetOverwriteReadOnly, and failure and text are the SaveFailure code and the SaveFailureText
// expected back.
struct TFailureCase {
    const char* name;
    // Makes what stands at the path; returns the path saved to.
    std::function<fs::path(const fs::path& folder)> prepare;
    // Only the read-only case turns this off, so that it meets the kReadOnly refusal instead of
    // the permitted replacement tested below.
    bool overwriteReadOnly;
    int32_t failure;
    const char* text;
};

// Each case also checks what the save left: the kind of entry at the path, its bytes when it is a
// regular file, and the names in its folder, so a temporary left behind or a file created through
// the link fails the case.
TEST(SaveFailure, SaysWhatHappenedAndLeavesThePathAsItWas) {
    const TFailureCase cases[] = {
        {"a pipe",
         [](const fs::path& folder) {
             // The pipe, the device and the folder all expect kNotRegularFile, and the text names
             // which kind was found.
             mkfifo((folder / "pipe").c_str(), 0600);
             return folder / "pipe";
         },
         true, SaveFailureReason::kNotRegularFile, "not a regular file (it is a pipe)"},
        {"a device", [](const fs::path&) { return fs::path("/dev/null"); }, true,
         SaveFailureReason::kNotRegularFile, "not a regular file (it is a device)"},
        {"a folder",
         [](const fs::path& folder) {
             fs::create_directory(folder / "sub");
             return folder / "sub";
         },
         true, SaveFailureReason::kNotRegularFile, "not a regular file (it is a folder)"},
        {"a symbolic link that leads nowhere",
         [](const fs::path& folder) {
             // The link is relative, so it resolves to folder/missing.pdf, which does not exist; a
             // save that wrote through it would add missing.pdf to the folder's names.
             fs::create_symlink("missing.pdf", folder / "link.pdf");
             return folder / "link.pdf";
         },
         true, SaveFailureReason::kDanglingLink,
         "not writing through a symbolic link that leads nowhere"},
        {"a file without write permission, kept",
         [](const fs::path& folder) {
             testing::WriteFileBytes(folder / "ro.pdf", "previous");
             // Mode 0444 with overwriteReadOnly false must give kReadOnly, and "previous" must
             // still be the file's bytes afterwards.
             chmod((folder / "ro.pdf").c_str(), 0444);
             return folder / "ro.pdf";
         },
         false, SaveFailureReason::kReadOnly, "the file is read-only (no write permission)"},
        {"a missing folder", [](const fs::path& folder) { return folder / "no" / "out.pdf"; }, true,
         SaveFailureReason::kSystem, "No such file or directory"},
    };
    // One scratch folder for all cases; each case gets its own "case" folder, removed at the end
    // of the loop, so no case sees another's leftovers.
    testing::ScratchFolder scratch;
    const fs::path source = scratch.Write("source.pdf", OnePageFile());
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = scratch / "case";
        fs::create_directory(folder);
        const fs::path target = c.prepare(folder);
        // symlink_status does not follow links, so the dangling link records a symlink rather than
        // not_found, and the check after the save shows the link itself still stands.
        const auto before = fs::symlink_status(target).type();
        // Empty for the pipe, the device and the folder, which skips the content check after the
        // save; the read-only file gives "previous".
        const std::string bytes = fs::is_regular_file(target) ? ReadFileBytes(target) : "";
        const auto entries =
            fs::exists(folder) ? testing::EntryNames(folder) : std::set<std::string>();
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(source), u""), 1);
        library.SetOverwriteReadOnly(c.overwriteReadOnly);
        // A refused save returns 0.
        EXPECT_EQ(library.SaveToFile(Wide(target)), 0);
        EXPECT_EQ(library.SaveFailure(), c.failure);
        EXPECT_EQ(UnicodeToUtf8(library.SaveFailureText()), c.text);
        EXPECT_EQ(fs::symlink_status(target).type(), before);
        if (!bytes.empty()) {
            EXPECT_EQ(ReadFileBytes(target), bytes);
        }
        EXPECT_EQ(testing::EntryNames(folder), entries);
        fs::remove_all(folder);
    }
}

// The saved file's mode at each stage of a save, as the probe saw it.
fs::path watchedFile;
// One entry per call of the probe, in the order the save reports its stages.
std::vector<fs::perms> modesSeen;

// fs::status on a missing path gives perms::unknown, which masked with all is 0777, so a stage at
// which the file was briefly absent would also fail the read-only check.
void RecordMode(TSaveStage) {
    modesSeen.push_back(fs::status(watchedFile).permissions() & fs::perms::all);
}

// Its owner may replace a file marked read-only, by a full save or an appended one (a signed
// file), and it stays read-only at every moment: no crash leaves it writable.
TEST(SaveFailureAsUser, AReadOnlyFileIsReplacedWhenAllowedAndStaysReadOnly) {
    // 0444: read for owner, group and others, no write bits.
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const bool appended : {false, true}) {
        SCOPED_TRACE(appended ? "appended" : "full save");
        testing::ScratchFolder scratch;
        const fs::path file = scratch.Write("ro.pdf", OnePageFile("", "/Title (Old)"));
        const std::string before = ReadFileBytes(file);
        fs::permissions(file, readOnly);
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(file), u""), 1);
        library.SetInformation(InformationKey::kTitle, u"New");
        watchedFile = file;
        modesSeen.clear();
        SetSaveStageProbe(RecordMode);
        const int32_t saved = appended ? library.SaveIncrementalToFile(Wide(file))
                                       : library.SaveToFile(Wide(file));
        SetSaveStageProbe(nullptr);
        ASSERT_EQ(saved, 1) << UnicodeToUtf8(library.SaveFailureText());
        EXPECT_EQ(library.SaveFailure(), SaveFailureReason::kNone);
        // Without at least one stage seen, the loop below would check nothing.
        EXPECT_FALSE(modesSeen.empty());
        for (const fs::perms mode : modesSeen) EXPECT_EQ(mode, readOnly);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, readOnly);
        // An appended save keeps every byte that was there (signatures cover them).
        if (appended) {
            // The file must start with every original byte; the appended update only follows them.
            EXPECT_EQ(ReadFileBytes(file).compare(0, before.size(), before), 0);
        }
        // Only ro.pdf remains: no temporary or copy is left beside it.
        EXPECT_EQ(testing::EntryNames(scratch.Path()), std::set<std::string>{"ro.pdf"});
        TPDFLibrary reader;
        ASSERT_EQ(reader.LoadFromFile(Wide(file), u""), 1);
        EXPECT_EQ(reader.GetInformation(InformationKey::kTitle), u"New");
    }
}

// Grows the source while the save copies from it.
fs::path growingSource;

// Each time the save reports WritingTemporary, "% appended\n" is added to the source, so the
// source's size and bytes differ from what the save began copying.
void GrowSource(TSaveStage stage) {
    if (stage != TSaveStage::WritingTemporary) return;
    testing::WriteFileBytes(growingSource, ReadFileBytes(growingSource) + "% appended\n");
}

TEST(SaveFailure, ASourceThatChangesDuringTheSaveIsNamed) {
    testing::ScratchFolder scratch;
    growingSource = scratch.Write("source.pdf", testing::LargeFile());
    const fs::path target = scratch / "out.pdf";
    // The probe is set only in the child, so the parent's probe stays unset; the exit code is
    // SaveWithTitle's SaveFailure code. Exit codes keep only the low 8 bits, so the comparison
    // holds only while the code is below 256.
    const int exit = testing::InChild([&] {
        SetSaveStageProbe(GrowSource);
        return testing::SaveWithTitle(growingSource, target, u"New");
    });
    EXPECT_EQ(exit, SaveFailureReason::kChangedWhileSaving);
    EXPECT_FALSE(fs::exists(target));
    // Only source.pdf is left: neither the target nor a temporary.
    EXPECT_EQ(testing::EntryNames(scratch.Path()).size(), 1u);
}

}  // namespace
}  // namespace tallowin
