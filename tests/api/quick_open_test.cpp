/*
 * Checks the quick reader behind QuickOpenFile, QuickGetInformation and QuickCloseFile against
 * scratch PDF files, most built from SmallDocument and some encrypted by qpdf. Each test opens a
 * file for an int32 handle, reads keyed facts through that handle as UTF-16 text, and checks
 * ErrorCode after the calls. A handle is 0 when the open fails and stays readable until
 * QuickCloseFile. A failed open leaves a code that the next successful open resets to 0. Keys out
 * of range, handle 0 and closed handles read as empty strings and leave the code unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "engine/api/pdf_library.h"
#include "engine/objects/utf_codec.h"
#include "support/pdf_builder.h"
#include "support/peer_tool.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

using testing::PdfFile;
using testing::ScratchFile;
using testing::XRefEntry;

// Builds a one-page document: catalog 1, page tree 2, an A4-sized page 3, and an information
// dictionary 4 named by the trailer, so that each text key has a value for the key tests.
PdfFile SmallDocument() {
    PdfFile pdf;
    pdf.objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    pdf.objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    pdf.objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>";
    pdf.objects[4] =
        "<< /Author (Ada) /Title (T\\351st) /Subject (S) /Keywords (K) /Creator (C) "
        "/Producer <FEFF004E00E4> /CreationDate (D:20230102) /ModDate (D:2024) >>";
    pdf.trailer = "/Root 1 0 R /Info 4 0 R";
    return pdf;
}

// Widens each byte to one char16_t without decoding, so it is correct only for ASCII text such as
// the decimal sizes compared below.
std::u16string Wide(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

// Decodes NUL-terminated UTF-8 into UTF-16 for passwords. The lead byte sets how many continuation
// bytes follow and which of its low bits are kept, each continuation byte adds six bits, and
// AppendUtf16 writes the code point. For example, C3 A9 gives 0xC3 & 0x1F = 0x03, then (0x03 << 6)
// | 0x29 = 0xE9.
std::u16string Utf16(const char8_t* text) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        uint32_t cp = *p++;
        int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        cp &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        while (more-- > 0) cp = (cp << 6) | (*p++ & 0x3F);
        AppendUtf16(out, cp);
    }
    return out;
}

// Each failing path must return handle 0 with its own code: 401 for the missing file and the
// folder, 409 for the text, empty and table-less files, and 404 for an /Encrypt dictionary with /V
// 0.
TEST(QuickOpen, FailuresGiveZeroAndAReason) {
    ScratchFile notPdf("plain text, nothing else\n");
    ScratchFile empty("");
    ScratchFile noXref("%PDF-1.4\n1 0 obj\n<< >>\nendobj\n");
    PdfFile zeroV = SmallDocument();
    // A standard-security /Encrypt dictionary with /V 0, added to an otherwise valid file.
    zeroV.objects[5] = "<< /Filter /Standard /V 0 /R 3 /O <00> /U <00> /P -4 >>";
    zeroV.trailer += " /Encrypt 5 0 R";
    ScratchFile zeroVFile(zeroV.Build());
    struct Case {
        const char* name;
        std::u16string path;
        int32_t error;
    } cases[] = {
        {"missing file", u"/tmp/no/such/file.pdf", 401},
        {"a folder", u"/tmp", 401},
        {"not a PDF", notPdf.WidePath(), 409},
        {"empty file", empty.WidePath(), 409},
        {"no cross-reference data", noXref.WidePath(), 409},
        {"/Encrypt with /V 0", zeroVFile.WidePath(), 404},
    };
    for (const Case& c : cases) {
        // A fresh library for each case, so the code read comes only from this open.
        TPDFLibrary library;
        EXPECT_EQ(library.QuickOpenFile(c.path, u""), 0) << c.name;
        EXPECT_EQ(library.ErrorCode(), c.error) << c.name;
        // The next open resets the code.
        ScratchFile good(SmallDocument().Build());
        EXPECT_NE(library.QuickOpenFile(good.WidePath(), u""), 0);
        EXPECT_EQ(library.ErrorCode(), 0);
    }
}

TEST(QuickOpen, KeysOfAnUnencryptedFile) {
    const std::string bytes = SmallDocument().Build();
    ScratchFile file(bytes);
    TPDFLibrary library;
    // Any password opens an unencrypted file.
    const int32_t handle = library.QuickOpenFile(file.WidePath(), u"whatever");
    ASSERT_NE(handle, 0);
    EXPECT_EQ(library.ErrorCode(), 0);
    // Shorthand that reads one key of this handle.
    auto key = [&](int32_t k) { return library.QuickGetInformation(handle, k); };
    EXPECT_EQ(key(0), file.WidePath());
    // Key 1 is the file's length in bytes as decimal text, compared with the size of the built
    // bytes.
    EXPECT_EQ(key(1), Wide(std::to_string(bytes.size())));
    EXPECT_EQ(key(2), u"Ada");
    EXPECT_EQ(key(3), u"T\u00E9st");
    EXPECT_EQ(key(4), u"S");
    EXPECT_EQ(key(5), u"K");
    EXPECT_EQ(key(6), u"C");
    EXPECT_EQ(key(7), u"N\u00E4");
    EXPECT_EQ(key(8), u"1.7");
    EXPECT_EQ(key(9), u"1");
    EXPECT_EQ(key(10), u"D:20230102");
    EXPECT_EQ(key(11), u"D:2024");
    EXPECT_EQ(key(13), u"None");
    EXPECT_EQ(key(14), u"No");
    // Expected values of keys 20 to 30 in order, one entry per key.
    const char16_t* facts[] = {u"0", u"2", u"2", u"4", u"6", u"6", u"6", u"6", u"6", u"6", u"11"};
    for (int32_t i = 0; i <= 10; ++i) EXPECT_EQ(key(20 + i), facts[i]) << 20 + i;
    EXPECT_EQ(key(31), u"0");
    for (int32_t k : {41, 42, 43}) EXPECT_EQ(key(k), u"11") << k;
    // Keys inside the range that this file leaves unset read as empty strings.
    for (int32_t k : {12, 15, 16, 17, 18, 19, 32, 36, 40}) EXPECT_EQ(key(k), u"") << k;
    // Out of range keys and handles read as empty and leave the error code alone.
    for (int32_t k : {44, -1, 1000}) EXPECT_EQ(key(k), u"") << k;
    // Handle 0 and a handle never returned both read as empty.
    EXPECT_EQ(library.QuickGetInformation(0, 1), u"");
    EXPECT_EQ(library.QuickGetInformation(handle + 1, 1), u"");
    EXPECT_EQ(library.ErrorCode(), 0);
}

// Opening the same file twice gives two handles. A file without /Info still reports key 9, while
// its text keys read as empty.
TEST(QuickOpen, HandlesLiveUntilClosed) {
    ScratchFile first(SmallDocument().Build());
    PdfFile other = SmallDocument();
    other.trailer = "/Root 1 0 R";  // no /Info
    ScratchFile second(other.Build());
    TPDFLibrary library;
    const int32_t a = library.QuickOpenFile(first.WidePath(), u"");
    const int32_t b = library.QuickOpenFile(first.WidePath(), u"");
    const int32_t c = library.QuickOpenFile(second.WidePath(), u"");
    ASSERT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(library.QuickGetInformation(c, 9), u"1");
    for (int32_t k : {2, 3, 4, 5, 6, 7, 10, 11}) EXPECT_EQ(library.QuickGetInformation(c, k), u"");

    // Closing returns 1 only for a live handle; a second close and handle 0 both return 0, and b
    // stays readable after a is closed.
    EXPECT_EQ(library.QuickCloseFile(a), 1);
    EXPECT_EQ(library.QuickCloseFile(a), 0);
    EXPECT_EQ(library.QuickCloseFile(0), 0);
    EXPECT_EQ(library.QuickGetInformation(a, 2), u"");
    EXPECT_EQ(library.QuickGetInformation(b, 2), u"Ada");
    // A closed handle is never handed out again.
    const int32_t d = library.QuickOpenFile(first.WidePath(), u"");
    EXPECT_NE(d, a);
    EXPECT_EQ(library.QuickGetInformation(d, 2), u"Ada");
    EXPECT_EQ(library.QuickGetInformation(a, 2), u"");
}

// Key 1 must report the whole size when the file exceeds 2^32 = 4 294 967 296 bytes; a size held
// in 32 bits would wrap to a far smaller number.
TEST(QuickOpen, FileSizeBeyondFourGigabytesIsWhole) {
    // A sparse file: the objects at the start, the table beyond 5 000 000 000 bytes.
    PdfFile pdf = SmallDocument();
    std::string bytes = pdf.Build();
    // Keeps the header and objects and drops the table, trailer and startxref, which are written
    // again far out in the file.
    bytes.erase(bytes.find("xref"));
    ScratchFile file(bytes);
    const int64_t tableAt = 5000000000;
    {
        // Opening for both input and output keeps the existing bytes. Seeking past the end and
        // writing leaves a hole, which file systems with sparse files do not store.
        std::fstream out(file.Path(), std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(tableAt);
        out << "xref\n0 5\n" << XRefEntry(0, 65535, 'f');
        // Objects 1 to 4 keep their offsets because the bytes before the table were kept.
        for (int32_t n = 1; n <= 4; ++n) out << XRefEntry(pdf.offsets[n], 0, 'n');
        out << "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n"
            << tableAt << "\n%%EOF\n";
        // A failed seek or write sets the stream state, and the test is then skipped rather than
        // failed.
        if (!out) GTEST_SKIP() << "the temporary folder cannot hold a sparse 5 GB file";
    }
    struct stat info {};
    // The expected size comes from stat, so it counts the hole and the tail written after it.
    ASSERT_EQ(stat(file.Path().c_str(), &info), 0);
    TPDFLibrary library;
    const int32_t handle = library.QuickOpenFile(file.WidePath(), u"");
    ASSERT_NE(handle, 0) << library.ErrorCode();
    EXPECT_EQ(library.QuickGetInformation(handle, 1), Wide(std::to_string(info.st_size)));
    EXPECT_EQ(library.QuickGetInformation(handle, 2), u"Ada");
}

// Encrypted copies written by the peer tool.
TEST(QuickOpen, EncryptedFilesAndPasswords) {
    // Every case needs qpdf to write the encrypted copy.
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    ScratchFile source(SmallDocument().Build());
    struct Case {
        const char* name;
        std::string arguments;
        std::u16string password;
        int32_t error;
        std::u16string access;
        std::map<int32_t, std::u16string> keys;
    } cases[] = {
        {"RC4 128, empty user password",
         "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --",
         u"",
         0,
         u"User",
         {{20, u"1"}, {21, u"2"}, {22, u"3"}, {30, u"8"}, {41, u"3"}, {42, u"2"}}},
        {"the same with its owner password",
         "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --",
         u"owner",
         0,
         u"Owner",
         {{20, u"1"}, {42, u"3"}, {3, u"T\u00E9st"}}},
        {"a wrong password",
         "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --",
         u"wrong",
         404,
         u"",
         {}},
        {"printing not allowed",
         "--encrypt '' owner 128 --use-aes=y --print=none --",
         u"",
         0,
         u"User",
         {{23, u"5"}, {30, u"12"}}},
        {"RC4 40",
         "--allow-weak-crypto --encrypt u o 40 --",
         u"u",
         0,
         u"User",
         {{30, u"7"}, {2, u"Ada"}}},
        {"user password needed", "--encrypt u o 256 --", u"", 404, u"", {}},
        {"AES-256 with a Cyrillic and Chinese password",
         "--encrypt '\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C\xE5\xAF\x86' o 256 --",
         Utf16(u8"пароль密"),
         0,
         u"User",
         {{30, u"15"}, {7, u"N\u00E4"}}},
        {"AES-256 with a Greek owner password",
         "--encrypt u '\xCE\xB1\xCE\xB2\xCE\xB3' 256 --",
         Utf16(u8"αβγ"),
         0,
         u"Owner",
         {{30, u"15"}}},
        {"RC4 128 with a Latin password",
         "--allow-weak-crypto --encrypt 'caf\xC3\xA9' o 128 --use-aes=n --",
         u"caf\u00E9",
         0,
         u"User",
         {{30, u"8"}}},
    };
    for (const Case& c : cases) {
        ScratchFile target("");
        // qpdf encrypts the source into the target with the case's arguments; the returned bytes
        // are empty when it wrote nothing.
        const std::string bytes = testing::RunQpdf(c.arguments, source.Path(), target.Path());
        ASSERT_FALSE(bytes.empty()) << c.name;
        TPDFLibrary library;
        const int32_t handle = library.QuickOpenFile(target.WidePath(), c.password);
        // Cases with a nonzero code expect 404 and a zero handle, and nothing else is read for
        // them.
        EXPECT_EQ(library.ErrorCode(), c.error) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(handle, 0) << c.name;
            continue;
        }
        ASSERT_NE(handle, 0) << c.name;
        // Key 13 reads User or Owner according to which password opened the file, and key 9 is 1
        // for every encrypted copy of the one-page source.
        EXPECT_EQ(library.QuickGetInformation(handle, 13), c.access) << c.name;
        EXPECT_EQ(library.QuickGetInformation(handle, 9), u"1") << c.name;
        // The remaining keys are checked per case; the title and producer among them show that the
        // information dictionary is decrypted as well.
        for (const auto& [k, text] : c.keys)
            EXPECT_EQ(library.QuickGetInformation(handle, k), text) << c.name << " key " << k;
    }
}

}  // namespace
}  // namespace tallowin
