// Saving to a path is atomic: a failed save leaves an existing target byte for byte as it
// was and no temporary file behind; a successful one keeps the target's identity (inode and
// links where it is written in place, owner, group, permission bits, extended attributes).
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/writer/atomic_file.h"
#include "engine/writer/document_writer.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

using testing::ReadFileBytes;

namespace fs = std::filesystem;

// Each test gets its own scratch folder and the document NewDocument makes. SetUp fails the test
// if NewDocument fails.
class AtomicSave : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(document_.NewDocument()); }

    // Counts every entry directly inside the folder, subfolders included, without going into them.
    // It is used to show that no temporary file is left beside a target.
    size_t EntryCount(const fs::path& folder) const {
        size_t n = 0;
        for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
        return n;
    }
    std::u16string Path(const fs::path& path) const { return PathFromUtf8(path.string()); }

    // A document big enough that a write limit stops it part-way.
    void MakeLarge() {
        // 200 streams of 10000 bytes each put at least 2,000,000 bytes of stream data into the
        // document, far more than the 50000-byte file size limit used below.
        for (int i = 0; i < 200; ++i) {
            document_.AddIndirect(document_.Objects.NewStream(std::string(10000, 'z')));
        }
    }

    testing::ScratchFolder scratch_;
    // Members are set up in the order they are declared, so scratch_ already exists when folder_
    // takes its path.
    fs::path folder_ = scratch_.Path();
    TPDFDocument document_;
};

// Saves onto the file the document was loaded from while the stream that loaded it is still open;
// the reload from bytes checks the result.
TEST_F(AtomicSave, SavingOverTheLoadedFileWorks) {
    const fs::path target = folder_ / "same.pdf";
    ASSERT_TRUE(SaveDocumentToFile(document_, Path(target)));
    TPDFDocument loaded;
    TPDFWideFileStream stream(Path(target), kFileModeReadShareRead);
    ASSERT_EQ(loaded.LoadFromStream(stream, u""), kLoadOk);
    ASSERT_TRUE(SaveDocumentToFile(loaded, Path(target)));
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(ReadFileBytes(target), u""), kLoadOk);
    EXPECT_EQ(again.PageCount(), 1);
}

TEST_F(AtomicSave, UnwritableTargetsFailAndLeaveNothing) {
    const fs::path directory = folder_ / "a-directory";
    fs::create_directory(directory);
    testing::WriteFileBytes(directory / "inside", "x");
    const fs::path pipe = folder_ / "a-pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Each target fails in its own way: a parent folder that does not exist, a directory, a FIFO,
    // a procfs file, a sysfs path and an empty path.
    const fs::path targets[] = {folder_ / "missing-folder" / "out.pdf",
                                directory,
                                pipe,
                                "/proc/version",
                                "/sys/kernel/tallowin.pdf",
                                ""};
    for (const fs::path& target : targets) {
        EXPECT_FALSE(SaveDocumentToFile(document_, Path(target))) << target;
    }
    // Only the directory and the pipe remain (2 entries), so no save left a file behind and the
    // FIFO was not replaced.
    EXPECT_EQ(EntryCount(folder_), 2u);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(EntryCount(directory), 1u);
    EXPECT_EQ(ReadFileBytes(directory / "inside"), "x");
}

// Runs the save in a child process so that limits and identity changes stay there; the
// child's exit code is 0 when the save reported success.
int SaveInChild(TPDFDocument& document, const fs::path& target,
                const std::function<void()>& setup) {
    // fork gives the child its own copy of the document and of the process state, so nothing the
    // child changes reaches the test; only the exit code comes back.
    const pid_t child = fork();
    if (child == 0) {
        setup();
        _exit(SaveDocumentToFile(document, PathFromUtf8(target.string())) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that did not exit normally, for example one killed by a signal, reads as 100, apart
    // from the 0 and 1 that the save itself gives.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(AtomicSave, WriteFailingPartWayLeavesTheTargetAsItWas) {
    MakeLarge();
    const fs::path target = folder_ / "kept.pdf";
    const std::string previous = "previous content of the target";
    testing::WriteFileBytes(target, previous);
    const int result = SaveInChild(document_, target, [] {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child, so the save sees the failure and must report false.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // Exit 1, the target's old bytes kept, and the folder holding only the target.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadFileBytes(target), previous);
    EXPECT_EQ(EntryCount(folder_), 1u);
}

// What a save must keep of the file it replaces.
struct TIdentity {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    std::map<std::string, std::string> attributes;
};

TIdentity IdentityOf(const fs::path& path) {
    TIdentity identity;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return identity;
    // Only the low twelve permission bits are kept, so the file type bits are dropped. If stat
    // fails, every field stays zero.
    identity = {info.st_uid, info.st_gid, info.st_mode & 07777, info.st_ino, info.st_nlink, {}};
    std::string names(65536, '\0');
    // listxattr fills the buffer with names ended by NUL bytes. A size of 0 or less, meaning no
    // names or an error, skips the loop.
    const ssize_t size = listxattr(path.c_str(), names.data(), names.size());
    // The walk moves past each name and its NUL: for "user.a" followed by "user.bb", start goes
    // from 0 to 7.
    for (size_t start = 0; size > 0 && start < static_cast<size_t>(size);) {
        const std::string name(names.c_str() + start);
        start += name.size() + 1;
        std::string value(65536, '\0');
        const ssize_t n = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        // A failed getxattr stores an empty value for that name.
        value.resize(n < 0 ? 0 : static_cast<size_t>(n));
        identity.attributes[name] = value;
    }
    return identity;
}

std::set<std::string> EntryNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Whether attributes work depends on the file system the folder is on, so this sets one on a
// throwaway file there.
bool SupportsUserAttributes(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    testing::WriteFileBytes(probe, "");
    const bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    return ok;
}

bool HasSetfacl() {
    // The shell's command -v gives status 0 only when setfacl is on PATH.
    return std::system("command -v setfacl >/dev/null 2>&1") == 0;
}

void Setfacl(const std::string& arguments, const fs::path& path) {
    const std::string command = "setfacl " + arguments + " '" + path.string() + "'";
    // An ASSERT in a void helper returns only from the helper; the failure is still recorded
    // against the test.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Saves in a child process, as nobody when asked, with TMPDIR pointing at temporaryFolder:
// exit 0 after a rename, 2 after a save in place, 1 when the save failed.
int SaveAtomically(TPDFDocument& document, const fs::path& path, bool asNobody,
                   const fs::path& temporaryFolder) {
    // TMPDIR and the switch to nobody happen only in the child. Exit 50 marks a failed switch,
    // which the expected 0 or 2 then reports as a failure.
    return SaveInChild(document, path, [&] {
        setenv("TMPDIR", temporaryFolder.c_str(), 1);
        if (asNobody) {
            const passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
                _exit(50);
            }
        }
        TPDFAtomicFile file(path.string());
        // Uses TPDFAtomicFile directly instead of SaveDocumentToFile, so that ReplacedInPlace can
        // be read after Commit.
        if (!file.IsOpen() || !WriteDocument(document, file) || !file.Commit()) _exit(1);
        _exit(file.ReplacedInPlace() ? 2 : 0);
    });
}

// What a case needs from the machine; a case whose needs are missing is skipped and printed, not
// failed.
enum class TNeeds { Nothing, Root, Attributes, AttributesAndRoot };

struct TIdentityCase {
    const char* name;
    TNeeds needs;
    bool asNobody;
    bool inPlace;
    // Prepares folder/out.pdf (content "previous"); returns the name the save goes through.
    std::function<std::string(const fs::path& folder, const fs::path& target)> prepare;
};

TEST_F(AtomicSave, KeepsTheIdentityOfTheReplacedFile) {
    const passwd* nobody = getpwnam("nobody");
    // Root cases need both an effective uid of 0 and a nobody account.
    const bool root = geteuid() == 0 && nobody != nullptr;
    const bool attributes = SupportsUserAttributes(folder_) && HasSetfacl();
    // The user nobody reaches the cases' folders.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    // Falls back to 0 without nobody; the cases that use these values need root, so they are
    // skipped then.
    const uid_t nobodyUser = nobody != nullptr ? nobody->pw_uid : 0;
    const gid_t nobodyGroup = nobody != nullptr ? nobody->pw_gid : 0;
    // Cases marked as saved in place expect exit 2 and the same inode; the others expect exit 0
    // from a rename.
    const TIdentityCase cases[] = {
        {"permission bits", TNeeds::Nothing, false, false,
         [](const fs::path&, const fs::path& target) {
             chmod(target.c_str(), 0640);
             return "out.pdf";
         }},
        {"owner and group of another user", TNeeds::Root, false, false,
         [&](const fs::path&, const fs::path& target) {
             EXPECT_EQ(chown(target.c_str(), nobodyUser, nobodyGroup), 0);
             chmod(target.c_str(), 0604);
             return "out.pdf";
         }},
        {"user attribute and ACL", TNeeds::Attributes, false, false,
         [](const fs::path&, const fs::path& target) {
             EXPECT_EQ(setxattr(target.c_str(), "user.origin", "scanner", 7, 0), 0);
             // On Linux an access ACL is stored as an extended attribute, so comparing the
             // attributes before and after also compares the ACL.
             Setfacl("-m u:nobody:rw,g::r", target);
             return "out.pdf";
         }},
        {"folder default ACL the file does not have", TNeeds::Attributes, false, false,
         [](const fs::path& folder, const fs::path&) {
             // A file newly made in this folder would inherit an ACL the target does not have, and
             // the check that attributes are equal catches such a gain.
             Setfacl("-d -m u:nobody:rwx", folder);
             return "out.pdf";
         }},
        {"symbolic link", TNeeds::Nothing, false, false,
         [](const fs::path& folder, const fs::path& target) {
             chmod(target.c_str(), 0600);
             // A relative link; the save goes through link.pdf, and link.pdf must still be a
             // symbolic link afterwards.
             fs::create_symlink("out.pdf", folder / "link.pdf");
             return "link.pdf";
         }},
        {"hard link", TNeeds::Nothing, false, true,
         [](const fs::path& folder, const fs::path& target) {
             // A second name for the same inode: other.pdf shows the new bytes only if the target
             // is written in place, which the check after the save compares.
             fs::create_hard_link(target, folder / "other.pdf");
             return "out.pdf";
         }},
        {"hard link with owner, attribute and ACL", TNeeds::AttributesAndRoot, false, true,
         [&](const fs::path& folder, const fs::path& target) {
             EXPECT_EQ(chown(target.c_str(), nobodyUser, nobodyGroup), 0);
             EXPECT_EQ(setxattr(target.c_str(), "user.origin", "scanner", 7, 0), 0);
             Setfacl("-m g:" + std::to_string(nobodyGroup) + ":r", target);
             fs::create_hard_link(target, folder / "other.pdf");
             return "out.pdf";
         }},
        {"read-only folder, writable file", TNeeds::Root, true, true,
         [](const fs::path& folder, const fs::path& target) {
             // The folder is 0755 and owned by the test's user, so nobody cannot add a file beside
             // the target; the 0666 target is writable, so only a save in place can work.
             chmod(folder.c_str(), 0755);
             chmod(target.c_str(), 0666);
             return "out.pdf";
         }},
    };
    for (const TIdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool needsRoot = c.needs == TNeeds::Root || c.needs == TNeeds::AttributesAndRoot;
        const bool needsAttributes =
            c.needs == TNeeds::Attributes || c.needs == TNeeds::AttributesAndRoot;
        if ((needsRoot && !root) || (needsAttributes && !attributes)) {
            std::cout << "skipped (needs root, the user nobody, xattrs or setfacl): " << c.name
                      << "\n";
            continue;
        }
        const fs::path folder = folder_ / "case";
        const fs::path temporary = folder_ / "temporary";
        fs::create_directory(folder);
        fs::create_directory(temporary);
        // Open to every user, so a save running as nobody can put its own files here.
        chmod(temporary.c_str(), 0777);
        const fs::path target = folder / "out.pdf";
        testing::WriteFileBytes(target, "previous");
        // prepare returns the name the save goes through, which is out.pdf or a link to it.
        const std::string through = c.prepare(folder, target);
        // Names and identity are recorded before the save to compare with afterwards.
        const std::set<std::string> entries = EntryNames(folder);
        const TIdentity before = IdentityOf(target);

        const int result = SaveAtomically(document_, folder / through, c.asNobody, temporary);

        EXPECT_EQ(result, c.inPlace ? 2 : 0);
        TPDFDocument saved;
        EXPECT_EQ(saved.LoadFromBytes(ReadFileBytes(target), u""), kLoadOk);
        const TIdentity after = IdentityOf(target);
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.group, before.group);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.links, before.links);
        EXPECT_EQ(after.attributes, before.attributes);
        // Only saves in place must keep the inode; a replacement made by rename gets a new one.
        if (c.inPlace) {
            EXPECT_EQ(after.inode, before.inode);
        }
        if (fs::exists(folder / "other.pdf")) {
            EXPECT_EQ(ReadFileBytes(folder / "other.pdf"), ReadFileBytes(target));
        }
        if (through != "out.pdf") {
            EXPECT_TRUE(fs::is_symlink(folder / through));
        }
        // Same names in the folder and an empty temporary folder: the save added nothing and lost
        // nothing.
        EXPECT_EQ(EntryNames(folder), entries);
        EXPECT_TRUE(EntryNames(temporary).empty());
        // Makes sure the folder can be emptied before it is removed for the next case.
        chmod(folder.c_str(), 0700);
        fs::remove_all(folder);
        fs::remove_all(temporary);
    }
}

TEST_F(AtomicSave, FolderNotWritableForTheUserTakesNoNewFile) {
    if (getpwnam("nobody") == nullptr || geteuid() != 0) GTEST_SKIP() << "needs root and nobody";
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    const fs::path temporary = "/tmp";
    // As nobody, in a folder only its owner can write, creating new.pdf must fail with exit 1 and
    // leave the folder empty. /tmp as TMPDIR does not let the save succeed.
    EXPECT_EQ(SaveAtomically(document_, folder_ / "new.pdf", true, temporary), 1);
    EXPECT_EQ(EntryCount(folder_), 0u);
}

// The new bytes are complete when the copy over the target fails part-way (a file size limit
// stops it after 1 MiB): the target gets its original bytes back, and no copy is left.
TEST_F(AtomicSave, FailingCopyInPlacePutsTheOriginalBack) {
    struct TCase {
        const char* name;
        bool asNobody;
    };
    const TCase cases[] = {{"hard link, backup beside the target", false},
                           {"read-only folder, backup in the temporary folder", true}};
    std::string original;
    // Adds numbered lines until the content reaches at least 300000 bytes.
    for (int i = 0; original.size() < 300000; ++i)
        original += "original " + std::to_string(i) + "\n";
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root or nobody this case is skipped silently.
        if (c.asNobody && (getpwnam("nobody") == nullptr || geteuid() != 0)) continue;
        const fs::path folder = folder_ / "case";
        const fs::path temporary = folder_ / "temporary";
        fs::create_directory(folder);
        fs::create_directory(temporary);
        chmod(temporary.c_str(), 0777);
        const fs::path target = folder / "out.pdf";
        testing::WriteFileBytes(target, original);
        if (c.asNobody) {
            chmod(folder.c_str(), 0755);
            chmod(target.c_str(), 0666);
        } else {
            fs::create_hard_link(target, folder / "other.pdf");
        }
        const std::set<std::string> entries = EntryNames(folder);
        const ino_t inode = IdentityOf(target).inode;

        const int result = SaveInChild(document_, target, [&] {
            setenv("TMPDIR", temporary.c_str(), 1);
            if (c.asNobody) {
                const passwd* nobody = getpwnam("nobody");
                // nobody is known to exist here, because the skip above ran first.
                if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(50);
            }
            TPDFAtomicFile file(target.string());
            // The limit is set only after the 3 MiB are written, so Write completes and the 1 MiB
            // limit stops the copy that Commit makes over the target.
            const std::string replacement(3 << 20, 'n');
            if (file.Write(replacement.data(), static_cast<int64_t>(replacement.size())) !=
                static_cast<int64_t>(replacement.size())) {
                _exit(51);
            }
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{1 << 20, 1 << 20};
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(file.Commit() ? 0 : 1);
        });

        EXPECT_EQ(result, 1);
        EXPECT_EQ(ReadFileBytes(target), original);
        // The original bytes go back into the same inode rather than into a new file.
        EXPECT_EQ(IdentityOf(target).inode, inode);
        if (!c.asNobody) {
            EXPECT_EQ(ReadFileBytes(folder / "other.pdf"), original);
        }
        EXPECT_EQ(EntryNames(folder), entries);
        // Neither the folder nor the temporary folder keeps a backup or copy after the failure.
        EXPECT_TRUE(EntryNames(temporary).empty());
        chmod(folder.c_str(), 0700);
        fs::remove_all(folder);
        fs::remove_all(temporary);
    }
}

}  // namespace
}  // namespace tallowin
