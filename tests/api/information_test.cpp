// GetInformation and SetInformation: the keys, the version, date normalisation and the
// results that tell whether a text reads back unchanged.
#include <gtest/gtest.h>

#include "engine/api/pdf_library.h"
#include "support/library_fixture.h"

namespace tallowin {
namespace {

using testing::OnePageFile;
using testing::ScratchFolder;
using testing::Wide;
using testing::WriteFileBytes;

// On a new instance, key 6 names the engine, key 5 equals key 6, key 0 reads the version "1.4",
// and keys 7 and 8 are full dates. A full date is 23 characters, for example
// D:20231005143000+01'00'.
TEST(LibraryInformation, TheBlankDocumentNamesTheEngineAndItsCreation) {
    TPDFLibrary library;
    EXPECT_NE(library.GetInformation(6).find(u"Tallowin"), std::u16string::npos);
    EXPECT_EQ(library.GetInformation(5), library.GetInformation(6));
    EXPECT_EQ(library.GetInformation(0), u"1.4");
    for (int32_t key : {7, 8}) {
        const std::u16string date = library.GetInformation(key);
        EXPECT_EQ(date.size(), 23u) << key;
        EXPECT_EQ(date.substr(0, 2), u"D:");
        // Reading a valid date leaves the error code at 0.
        EXPECT_EQ(library.ErrorCode(), 0);
    }
}

// A single instance is reused for every case. The texts cover Japanese and Greek letters, a
// character beyond 16 bits (a surrogate pair in UTF-16), parentheses and a backslash, a line
// break, and the empty string. Each must read back exactly as it was set.
TEST(LibraryInformation, StringKeysReadBackWhatWasSet) {
    TPDFLibrary library;
    const struct {
        int32_t key;
        std::u16string text;
    } cases[] = {
        {1, u"Ada Lovelace"},
        {2, u"Title outside PDFDocEncoding: \u65e5\u672c\u8a9e \u0394"},
        {3, u"Subject with (parentheses) and a back\\slash"},
        {4, u"Keywords; line\nbreak"},
        {5, u""},
        {6, u"Producer \U0001F600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(library.SetInformation(c.key, c.text), 1);
        EXPECT_EQ(library.ErrorCode(), 0);
        EXPECT_EQ(library.GetInformation(c.key), c.text);
    }
}

TEST(LibraryInformation, KeysOutsideTheTable) {
    TPDFLibrary library;
    // Keys outside 0..10 return 0 with error 202, whatever the text.
    for (int32_t key : {11, -1, 1000}) {
        EXPECT_EQ(library.SetInformation(key, u"x"), 0) << key;
        EXPECT_EQ(library.ErrorCode(), 202);
    }
    // XMP-only keys succeed and are not information entries.
    for (int32_t key : {9, 10}) {
        EXPECT_EQ(library.SetInformation(key, u"topic"), 1) << key;
        EXPECT_EQ(library.ErrorCode(), 0);
        EXPECT_EQ(library.GetInformation(key), u"");
    }
    // Reading an unknown key only yields an empty text and sets no error.
    EXPECT_EQ(library.GetInformation(-1), u"");
    EXPECT_EQ(library.ErrorCode(), 0);
}

TEST(LibraryInformation, OnlyKnownVersionsAreSet) {
    TPDFLibrary library;
    // A version that is not known is refused, and the old value stays. The trailing space in "1.7
    // " is enough to refuse it, so the text is matched exactly.
    EXPECT_EQ(library.SetInformation(0, u"1.8"), 0);
    EXPECT_EQ(library.GetInformation(0), u"1.4");
    EXPECT_EQ(library.SetInformation(0, u"1.7 "), 0);
    EXPECT_EQ(library.SetInformation(0, u"2.0"), 1);
    EXPECT_EQ(library.GetInformation(0), u"2.0");
    EXPECT_EQ(library.SetInformation(0, u"1.0"), 1);
    EXPECT_EQ(library.GetInformation(0), u"1.0");
}

// Shorter stored dates are padded to the full form. "D:2023" gains month and day 01, a zero time
// and -00'00'. A bare Z gets 00'00' after it, and a missing D: is added. Trailing text, a year
// with fewer than four digits, a number instead of a string, or no entry at all read empty with
// error 999.
TEST(LibraryInformation, DatesAreNormalisedToTwentyThreeCharacters) {
    const struct {
        const char* stored;
        std::u16string read;
        int32_t error;
    } cases[] = {
        {"/CreationDate (D:2023)", u"D:20230101000000-00'00'", 0},
        {"/CreationDate (D:20231005143000Z)", u"D:20231005143000Z00'00'", 0},
        {"/CreationDate (20231005143000+01'00')", u"D:20231005143000+01'00'", 0},
        {"/CreationDate (D:20231005143000+01'00')", u"D:20231005143000+01'00'", 0},
        {"/CreationDate (D:20231005143000+01'00' and more)", u"", 999},
        {"/CreationDate (D:202)", u"", 999},
        {"/CreationDate 5", u"", 999},
        {"", u"", 999},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteFileBytes(folder / "dated.pdf", OnePageFile("", c.stored));
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(folder / "dated.pdf"), u""), 1);
        EXPECT_EQ(library.GetInformation(7), c.read);
        EXPECT_EQ(library.ErrorCode(), c.error);
        // The next operation starts with a clean code.
        library.GetInformation(2);
        EXPECT_EQ(library.ErrorCode(), 0);
    }
}

TEST(LibraryInformation, ADateSetInAShortFormReportsZeroButIsStored) {
    TPDFLibrary library;
    EXPECT_EQ(library.SetInformation(8, u"D:20200101000000Z"), 0);
    EXPECT_EQ(library.GetInformation(8), u"D:20200101000000Z00'00'");
    EXPECT_EQ(library.SetInformation(7, u"D:20200101000000+02'00'"), 1);
    EXPECT_EQ(library.GetInformation(7), u"D:20200101000000+02'00'");
}

// The title uses an octal escape for é. The author is a hex string that begins with a byte-order
// mark, and the subject is an indirect reference to object 9. Keywords is a number and Producer is
// absent, so both read empty.
TEST(LibraryInformation, EntriesOfALoadedFile) {
    ScratchFolder folder;
    WriteFileBytes(folder / "info.pdf",
                   OnePageFile("",
                               "/Title (Caf\\351) /Author <FEFF00440061007600650020263A> "
                               "/Subject 9 0 R /Keywords 12",
                               "[0 0 612 792]", {{9, "(Referenced subject)"}}));
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(folder / "info.pdf"), u""), 1);
    EXPECT_EQ(library.GetInformation(2), u"Caf\u00e9");
    EXPECT_EQ(library.GetInformation(1), u"Dave \u263a");
    EXPECT_EQ(library.GetInformation(3), u"Referenced subject");
    // Not a string: nothing to show.
    EXPECT_EQ(library.GetInformation(4), u"");
    EXPECT_EQ(library.GetInformation(5), u"");
}

}  // namespace
}  // namespace tallowin
