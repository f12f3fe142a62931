// Saving to a path is atomic: a failed save leaves an existing target byte for byte as it
// was and no temporary file behind; a successful one keeps the target's permission bits.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/writer/document_writer.h"
#include "tests/support/file_bytes.h"

namespace tallowin {
namespace {

using testing::ReadFileBytes;

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class AtomicSave : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tallowin-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_TRUE(document_.NewDocument());
    }
    void TearDown() override { fs::remove_all(folder_); }

    size_t EntryCount(const fs::path& folder) const {
        size_t n = 0;
        for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
        return n;
    }
    std::u16string Path(const fs::path& path) const { return PathFromUtf8(path.string()); }

    // A document big enough that a write limit stops it part-way.
    void MakeLarge() {
        for (int i = 0; i < 200; ++i) {
            document_.AddIndirect(document_.Objects.NewStream(std::string(10000, 'z'), false));
        }
    }

    fs::path folder_;
    TPDFDocument document_;
};

TEST_F(AtomicSave, SavesAndKeepsPermissionBits) {
    const fs::path target = folder_ / "out.pdf";
    WriteFile(target, "previous");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(SaveDocumentToFile(document_, Path(target)));
    EXPECT_EQ(ReadFileBytes(target).substr(0, 8), "%PDF-1.4");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(folder_), 1u);
}

TEST_F(AtomicSave, SavingOverTheLoadedFileWorks) {
    const fs::path target = folder_ / "same.pdf";
    ASSERT_TRUE(SaveDocumentToFile(document_, Path(target)));
    TPDFDocument loaded;
    TPDFWideFileStream stream(Path(target), kFileModeReadShareRead);
    ASSERT_EQ(loaded.LoadFromStream(stream, u""), kLoadOk);
    ASSERT_TRUE(loaded.WriteToPath(Path(target)));
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(ReadFileBytes(target), u""), kLoadOk);
    EXPECT_EQ(again.PageCount(), 1);
}

TEST_F(AtomicSave, UnwritableTargetsFailAndLeaveNothing) {
    const fs::path directory = folder_ / "a-directory";
    fs::create_directory(directory);
    WriteFile(directory / "inside", "x");
    const fs::path targets[] = {folder_ / "missing-folder" / "out.pdf", directory, "/proc/version",
                                "/sys/kernel/tallowin.pdf", ""};
    for (const fs::path& target : targets) {
        EXPECT_FALSE(SaveDocumentToFile(document_, Path(target))) << target;
    }
    EXPECT_EQ(EntryCount(folder_), 1u);
    EXPECT_EQ(EntryCount(directory), 1u);
    EXPECT_EQ(ReadFileBytes(directory / "inside"), "x");
}

// Runs the save in a child process so that limits and identity changes stay there; the
// child's exit code is 0 when the save reported success.
int SaveInChild(TPDFDocument& document, const fs::path& target,
                const std::function<void()>& setup) {
    const pid_t child = fork();
    if (child == 0) {
        setup();
        _exit(SaveDocumentToFile(document, PathFromUtf8(target.string())) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(AtomicSave, WriteFailingPartWayLeavesTheTargetAsItWas) {
    MakeLarge();
    const fs::path target = folder_ / "kept.pdf";
    const std::string previous = "previous content of the target";
    WriteFile(target, previous);
    const int result = SaveInChild(document_, target, [] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadFileBytes(target), previous);
    EXPECT_EQ(EntryCount(folder_), 1u);
}

TEST_F(AtomicSave, FolderNotWritableForTheUserFails) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || geteuid() != 0) GTEST_SKIP() << "needs root and the user nobody";
    const fs::path target = folder_ / "locked.pdf";
    WriteFile(target, "locked");
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    const int result = SaveInChild(document_, target, [nobody] {
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(50);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadFileBytes(target), "locked");
    EXPECT_EQ(EntryCount(folder_), 1u);
}

}  // namespace
}  // namespace tallowin
