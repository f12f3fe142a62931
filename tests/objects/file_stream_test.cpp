/*
 * Tests the file stream class and its helpers for UTF-16 paths on a POSIX system. The cases cover
 * create, reopen, read, write and seek; which open modes are accepted; sparse files past 4 GiB;
 * conversion between UTF-16 and UTF-8 names, including lone surrogates and bytes that are not
 * UTF-8; full-path normalisation; and advisory sharing checked from a forked child. FileStreamTest
 * gives each test its own scratch folder, plus helpers that read and write files through standard
 * streams, independent of the class under test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/objects/file_stream.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

// A fresh folder per test, removed afterwards.
class FileStreamTest : public ::testing::Test {
  protected:
    // Appends a UTF-8 name to the scratch folder and converts the whole path to UTF-16.
    std::u16string Path(const std::string& name) const { return PathFromUtf8(folder + name); }
    void WriteFile(const std::string& name, const std::string& bytes) const {
        // The temporary ofstream closes at the end of the statement, so the bytes are on disk
        // before the next step.
        std::ofstream(folder + name, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(folder + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // scratch must stay declared before folder, since members initialise in declaration order and
    // folder reads scratch.Path().
    testing::ScratchFolder scratch;
    std::string folder = scratch.Path().string() + "/";
};

// The inner block closes the writer before ReadFile checks what reached the file.
TEST_F(FileStreamTest, CreateWriteReopenReadSeekSize) {
    {
        TPDFWideFileStream out(Path("a.pdf"), kFileModeCreate);
        EXPECT_EQ(out.Write("hello world", 11), 11);
        EXPECT_EQ(out.Size(), 11);
        // Seek returns the new position: 11 minus 5 gives 6.
        EXPECT_EQ(out.Seek(-5, TSeekOrigin::End), 6);
        EXPECT_EQ(out.Write("WORLD", 5), 5);
        char back[5] = {};
        EXPECT_EQ(out.Seek(0, TSeekOrigin::Beginning), 0);
        EXPECT_EQ(out.Read(back, 5), 5);
        EXPECT_EQ(std::string(back, 5), "hello");
    }
    EXPECT_EQ(ReadFile("a.pdf"), "hello WORLD");

    TPDFWideFileStream in(Path("a.pdf"), kFileModeReadShareRead);
    char buffer[32] = {};
    EXPECT_EQ(in.Seek(2, TSeekOrigin::Beginning), 2);
    EXPECT_EQ(in.Seek(4, TSeekOrigin::Current), 6);
    EXPECT_EQ(in.Position(), 6);
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "WORLD");
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 0);  // at the end
    EXPECT_EQ(in.Seek(-1, TSeekOrigin::Beginning), -1);
    EXPECT_EQ(in.Position(), 11);    // a refused seek leaves the position
    EXPECT_EQ(in.Write("x", 1), 0);  // read-only stream
    EXPECT_EQ(in.Size(), 11);
}

TEST_F(FileStreamTest, CreateReplacesAnExistingFile) {
    WriteFile("old.pdf", "previous content");
    { TPDFWideFileStream out(Path("old.pdf"), kFileModeCreate); }
    EXPECT_EQ(ReadFile("old.pdf"), "");
}

TEST_F(FileStreamTest, OpenModes) {
    WriteFile("f.bin", "abc");
    struct TCase {
        uint16_t mode;
        bool opens;
    };
    const TCase cases[] = {{0, true},    {1, true},  {2, true},     {32, true},
                           {0x42, true}, {3, false}, {0x50, false}, {0x23, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(CanOpenFile(Path("f.bin"), c.mode), c.opens);
        if (!c.opens) {
            // The constructor throws EPDFFileCreateError exactly for the modes that CanOpenFile
            // refuses.
            EXPECT_THROW(TPDFWideFileStream(Path("f.bin"), c.mode), EPDFFileCreateError);
        }
    }
    // Mode 1 opens for writing only: reads return 0, and the existing content is overwritten byte
    // by byte without being truncated.
    TPDFWideFileStream writeOnly(Path("f.bin"), 1);
    char byte = 0;
    EXPECT_EQ(writeOnly.Read(&byte, 1), 0);
    EXPECT_EQ(writeOnly.Write("X", 1), 1);
    EXPECT_EQ(ReadFile("f.bin"), "Xbc");  // opening an existing file keeps its bytes
}

TEST_F(FileStreamTest, MissingFileOrFolderCannotBeOpened) {
    try {
        TPDFWideFileStream in(Path("missing.pdf"), kFileModeReadShareRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EPDFFileCreateError& error) {
        // The exception text is the bare word "Error", with no file name.
        EXPECT_STREQ(error.what(), "Error");
    }
    EXPECT_FALSE(CanOpenFile(Path("missing.pdf"), kFileModeReadShareRead));
    EXPECT_FALSE(WideFileExists(Path("missing.pdf")));
    ASSERT_EQ(mkdir((folder + "sub").c_str(), 0700), 0);
    // A folder cannot be opened as a stream, and WideFileExists reports false for it.
    EXPECT_THROW(TPDFWideFileStream(Path("sub"), kFileModeReadShareRead), EPDFFileCreateError);
    EXPECT_FALSE(WideFileExists(Path("sub")));
    EXPECT_THROW(TPDFWideFileStream(Path("nofolder/x.pdf"), kFileModeCreate), EPDFFileCreateError);
    EXPECT_THROW(TPDFWideFileStream(u"", kFileModeCreate), EPDFFileCreateError);
    // An embedded NUL must not cut the name down to another file's.
    WriteFile("cut", "x");
    EXPECT_THROW(TPDFWideFileStream(Path("cut") + std::u16string(1, u'\0') + u"tail", 0),
                 EPDFFileCreateError);
}

TEST_F(FileStreamTest, CanOpenFileCreatesAndDeleteRemoves) {
    WriteFile("keep.pdf", "data");
    EXPECT_TRUE(CanOpenFile(Path("keep.pdf"), kFileModeReadShareRead));
    EXPECT_EQ(ReadFile("keep.pdf"), "data");
    // CanOpenFile with the create mode really creates, so it empties the existing file.
    EXPECT_TRUE(CanOpenFile(Path("keep.pdf"), kFileModeCreate));
    EXPECT_EQ(ReadFile("keep.pdf"), "");
    EXPECT_TRUE(CanOpenFile(Path("new.pdf"), kFileModeCreate));
    EXPECT_TRUE(WideFileExists(Path("new.pdf")));
    EXPECT_TRUE(WideDeleteFile(Path("new.pdf")));
    EXPECT_FALSE(WideDeleteFile(Path("new.pdf")));
    EXPECT_FALSE(WideFileExists(Path("new.pdf")));
}

TEST_F(FileStreamTest, ReadsBeyondFourGigabytes) {
    // 5 GiB plus 3 bytes, beyond anything a 32-bit offset can reach.
    const int64_t far = (int64_t{5} << 30) + 3;
    {
        TPDFWideFileStream out(Path("big.bin"), kFileModeCreate);
        ASSERT_EQ(out.Seek(far, TSeekOrigin::Beginning), far);
        ASSERT_EQ(out.Write("tail", 4), 4);  // sparse: no disk cost
    }
    TPDFWideFileStream in(Path("big.bin"), kFileModeReadShareRead);
    EXPECT_EQ(in.Size(), far + 4);
    char buffer[8] = {};
    EXPECT_EQ(in.Seek(-4, TSeekOrigin::End), far);
    EXPECT_EQ(in.Read(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "tail");
    EXPECT_EQ(in.ReadAt(far + 1, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ai");
    EXPECT_EQ(in.Position(), far + 4);  // ReadAt does not move the stream
}

TEST_F(FileStreamTest, UnicodeAndNonUtf8Names) {
    const std::u16string unicodeName = Path("") + u"Ärger \u20AC \U0001F600.pdf";
    { TPDFWideFileStream out(unicodeName, kFileModeCreate); }
    EXPECT_TRUE(WideFileExists(unicodeName));
    // On disk the name is stored as UTF-8 bytes.
    EXPECT_EQ(ReadFile("\xC3\x84rger \xE2\x82\xAC \xF0\x9F\x98\x80.pdf"), "");

    // A Latin-1 file name survives the trip through UTF-16 and back.
    WriteFile("caf\xE9.pdf", "latin");
    // Byte E9 alone is not UTF-8, yet the conversion to UTF-16 and back returns the same bytes.
    const std::u16string latin = Path("caf\xE9.pdf");
    EXPECT_EQ(PathToUtf8(latin), folder + "caf\xE9.pdf");
    EXPECT_TRUE(WideFileExists(latin));
    TPDFWideFileStream in(latin, kFileModeReadShareRead);
    EXPECT_EQ(in.Size(), 5);
}

TEST(PathConversion, RoundTripsAndLoneSurrogates) {
    EXPECT_EQ(PathToUtf8(u"/tmp/\u00E9\U0001F600"), "/tmp/\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(PathFromUtf8("/tmp/\xC3\xA9\xF0\x9F\x98\x80"), u"/tmp/\u00E9\U0001F600");
    // Lone surrogates, high or low, become U+FFFD (EF BF BD) in UTF-8.
    EXPECT_EQ(PathToUtf8(u"a\xD800"
                         u"b\xDBFF"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(PathToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
    // Bytes that are not UTF-8 map to U+DC00 plus the byte, so E9 becomes DCE9; this lets the loop
    // below round-trip surrogate encodings, cut-short sequences, FF FE and a leading BOM.
    EXPECT_EQ(PathFromUtf8("\xE9\xC3"), u"\xDCE9\xDCC3");
    for (const std::string bytes : {"\xED\xA0\x80", "\xF0\x9F", "\xFF\xFE", "\xEF\xBB\xBFx"}) {
        EXPECT_EQ(PathToUtf8(PathFromUtf8(bytes)), bytes);
    }
    EXPECT_EQ(PathFromUtf8("\xEF\xBF\xBE"), u"\uFFFE");  // names keep non-characters
}

TEST(FilePaths, FullPathAndTempFolder) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // With a working folder of "/", base is empty so the expected path does not start with "//".
    const std::string base = std::string(cwd) == "/" ? "" : cwd;
    // Relative paths resolve against the working folder, and "." and ".." are collapsed.
    EXPECT_EQ(PathToUtf8(WideFullPath(u"a/./b/../c.pdf")), base + "/a/c.pdf");
    EXPECT_EQ(WideFullPath(u"/x//y/../z"), u"/x/z");
    // ".." never climbs above the root; a trailing slash is kept, and an empty path stays empty.
    EXPECT_EQ(WideFullPath(u"/../.."), u"/");
    EXPECT_EQ(WideFullPath(u"/x/y/"), u"/x/y/");
    EXPECT_EQ(WideFullPath(u""), u"");
    const std::u16string temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), u'/');
}

// Sharing is advisory between processes: a child tries to open while the parent holds it.
bool ChildCanOpen(const std::u16string& path, uint16_t mode) {
    // The child reports through its exit status; _exit skips atexit handlers and stdio flushing,
    // which belong to the parent test process.
    const pid_t child = fork();
    if (child == 0) _exit(CanOpenFile(path, mode) ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    // Only a normal exit with status 0 counts as success.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// While a reader holds the file, another process may read it but may not create it or open it with
// 0x42.
TEST_F(FileStreamTest, SharingDeniesOtherProcesses) {
    WriteFile("shared.pdf", "x");
    {
        TPDFWideFileStream reader(Path("shared.pdf"), kFileModeReadShareRead);
        EXPECT_TRUE(ChildCanOpen(Path("shared.pdf"), kFileModeReadShareRead));
        EXPECT_FALSE(ChildCanOpen(Path("shared.pdf"), kFileModeCreate));
        EXPECT_FALSE(ChildCanOpen(Path("shared.pdf"), 0x42));
        EXPECT_TRUE(CanOpenFile(Path("shared.pdf"), kFileModeReadShareRead));  // same process
    }
    EXPECT_EQ(ReadFile("shared.pdf"), "x");  // the refused create did not empty it
    {
        // A creating writer keeps other processes from even reading.
        TPDFWideFileStream writer(Path("shared.pdf"), kFileModeCreate);
        EXPECT_FALSE(ChildCanOpen(Path("shared.pdf"), kFileModeReadShareRead));
    }
    {
        TPDFWideFileStream open(Path("shared.pdf"), 0x42);  // others may read and write
        EXPECT_TRUE(ChildCanOpen(Path("shared.pdf"), 0x42));
    }
    // Once every stream is closed, a child can create the file again.
    EXPECT_TRUE(ChildCanOpen(Path("shared.pdf"), kFileModeCreate));
}

}  // namespace
}  // namespace tallowin
