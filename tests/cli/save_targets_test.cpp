// set and strip over files the user protected or named twice: a read-only file is kept
// unless --force, a target that is no file to replace is refused with its reason, and the
// lines of one run that name one file are all kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"
#include "support/library_fixture.h"
#include "support/signing.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::OnePageFile;
using testing::ReadFileBytes;
using testing::RunCli;
using testing::Wide;

std::u16string Entry(const fs::path& path, int32_t key) {
    TPDFLibrary library;
    if (library.LoadFromFile(Wide(path), u"") != 1) return u"<not loadable>";
    return library.GetInformation(key);
}

// Permissions bind a user, not the superuser: the SaveTargetsAsUser tests run as one
// (tests/as_user.sh).
TEST(SaveTargetsAsUser, ReadOnlyFilesAreKeptUnlessForced) {
    struct TCase {
        std::vector<std::string> args;
        bool force;
    };
    const TCase cases[] = {
        {{"set", "--title", "New"}, false},
        {{"strip"}, false},
        {{"set", "--title", "New", "--incremental"}, false},
        {{"set", "--title", "New", "--force"}, true},
        {{"strip", "-f"}, true},
        {{"set", "--title", "New", "--incremental", "--force"}, true},
        {{"strip", "--incremental", "--force"}, true},
    };
    testing::ScratchFolder scratch;
    for (const TCase& c : cases) {
        std::string name;
        for (const std::string& arg : c.args) name += arg + " ";
        SCOPED_TRACE(name);
        const fs::path file = scratch.Write("ro.pdf", OnePageFile("", "/Title (Old)"));
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        const std::string before = ReadFileBytes(file);
        std::vector<std::string> args = c.args;
        args.push_back(file.string());
        const auto result = RunCli(args);
        if (c.force) {
            EXPECT_EQ(result.status, 0) << result.err;
            const std::string after = ReadFileBytes(file);
            EXPECT_NE(after, before);
            // An appended save keeps every byte that was there.
            if (std::find(c.args.begin(), c.args.end(), "--incremental") != c.args.end()) {
                EXPECT_EQ(after.compare(0, before.size(), before), 0);
            }
            EXPECT_EQ(Entry(file, InformationKey::kTitle), c.args[0] == "set" ? u"New" : u"");
        } else {
            EXPECT_EQ(result.status, 4);
            EXPECT_NE(result.err.find("read-only"), std::string::npos) << result.err;
            EXPECT_EQ(ReadFileBytes(file), before);
        }
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // Nothing temporary was left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()),
                  1);
        fs::remove(file);
    }
}

// A signed file marked read-only: --force appends for its owner, as a new file put in its
// place (the signed bytes copied as they are), so the signature stays valid and the file
// read-only.
TEST(SaveTargetsAsUser, AReadOnlySignedFileIsAppendedForItsOwnerWhenForced) {
    testing::TestSigner signer;
    ASSERT_TRUE(signer.Ready());
    testing::ScratchFolder scratch;
    const fs::path plain = scratch.Write("plain.pdf", OnePageFile("", "/Title (Old)"));
    const fs::path file = scratch / "signed.pdf";
    ASSERT_TRUE(signer.Sign(plain, file, "Approval"));
    fs::remove(plain);
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file, readOnly);
    const std::string before = ReadFileBytes(file);

    const auto kept = RunCli({"set", "--title", "New", file.string()});
    EXPECT_EQ(kept.status, 4);
    EXPECT_NE(kept.err.find("read-only"), std::string::npos) << kept.err;
    EXPECT_EQ(ReadFileBytes(file), before);

    const auto forced = RunCli({"set", "--force", "--title", "New", file.string()});
    EXPECT_EQ(forced.status, 0) << forced.err;
    const std::string after = ReadFileBytes(file);
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    EXPECT_GT(after.size(), before.size());
    EXPECT_EQ(signer.Verify(file).valid, 1);
    EXPECT_EQ(Entry(file, InformationKey::kTitle), u"New");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, readOnly);
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()), 1);
}

TEST(SaveTargets, TargetsThatAreNoFileToReplaceAreRefused) {
    testing::ScratchFolder scratch;
    const fs::path source = scratch.Write("source.pdf", OnePageFile());
    const fs::path pipe = scratch / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path link = scratch / "link.pdf";
    fs::create_symlink("missing.pdf", link);
    const struct {
        fs::path target;
        const char* message;
    } cases[] = {
        {pipe, "not a regular file"},
        {link, "symbolic link that leads nowhere"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        for (const char* command : {"set", "strip"}) {
            const auto result = RunCli({command, source.string(), "-o", c.target.string()});
            EXPECT_EQ(result.status, 4);
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        }
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(scratch / "missing.pdf"));
}

// Lines for one file, through its name and a hard link, worked on four at once: every line's
// change is in the file afterwards, and the later of two lines setting one string wins.
TEST(SaveTargets, LinesNamingOneFileAreAllKept) {
    testing::ScratchFolder scratch;
    const fs::path file = scratch.Write("f.pdf", OnePageFile("", "/Title (Old)"));
    const fs::path link = scratch / "link.pdf";
    fs::create_hard_link(file, link);
    const fs::path other = scratch.Write("other.pdf", OnePageFile("", "/Title (Other)"));
    const std::string lines =
        "{\"file\": \"" + file.string() + "\", \"title\": \"first title\"}\n" + "{\"file\": \"" +
        link.string() + "\", \"author\": \"An Author\"}\n" + "{\"file\": \"" + other.string() +
        "\", \"subject\": \"Elsewhere\"}\n" + "{\"file\": \"" + file.string() +
        "\", \"subject\": \"A Subject\"}\n" + "{\"file\": \"" + link.string() +
        "\", \"keywords\": \"k1, k2\"}\n" + "{\"file\": \"" + file.string() +
        "\", \"creator\": \"A Creator\"}\n" + "{\"file\": \"" + link.string() +
        "\", \"title\": \"last title\"}\n";
    const auto result = RunCli({"set", "-j", "4", "--from-json", "-"}, {}, lines);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Entry(file, InformationKey::kTitle), u"last title");
    EXPECT_EQ(Entry(file, InformationKey::kAuthor), u"An Author");
    EXPECT_EQ(Entry(file, InformationKey::kSubject), u"A Subject");
    EXPECT_EQ(Entry(file, InformationKey::kKeywords), u"k1, k2");
    EXPECT_EQ(Entry(file, InformationKey::kCreator), u"A Creator");
    EXPECT_EQ(Entry(other, InformationKey::kSubject), u"Elsewhere");
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    EXPECT_EQ(ReadFileBytes(link), ReadFileBytes(file));
}

}  // namespace
}  // namespace tallowin
