/*
 * Tests how TSmartPDFFacts and ReadSmartPDFEncryption derive document facts from small generated
 * PDFs: encryption parameters, page count, form fields, usage rights, information text and
 * decryption. Each test builds its bytes with PdfFile, opens them through TOpenedFacts, and reads
 * the facts that the opening steps filled in. Table-driven tests run one fresh file per case and
 * tag each expectation with the case name, so a failure names its case.
 */
#include "engine/quick/smart_pdf_facts.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/objects/text_string.h"
#include "engine/quick/smart_pdf_reader.h"
#include "support/pdf_builder.h"
#include "support/peer_tool.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

using testing::PdfFile;
using testing::ScratchFile;

// Members are initialized in declaration order, so the scratch file exists before the stream opens
// its path, and the stream exists before the reader takes its address. facts is declared last, so
// it is destroyed first, before the reader it points at.
struct TOpenedFacts {
    explicit TOpenedFacts(const std::string& bytes, const std::u16string& password = u"")
        : file(bytes), stream(file.WidePath(), kFileModeReadShareRead), reader(&stream) {
        // facts is created in the body only because it needs the address of the already
        // constructed reader.
        facts = std::make_unique<TSmartPDFFacts>(&reader, false, u"");
        // Every fixture runs these steps in this order: password, then roots, then form fields.
        // The tests below only read PageCount, FieldCount and EncryptionState after all three have
        // run.
        facts->SetPassword(password);
        facts->ReadRoots();
        facts->ReadFormFields();
    }
    ScratchFile file;
    TPDFWideFileStream stream;
    TSmartPDFReader reader;
    std::unique_ptr<TSmartPDFFacts> facts;
};

// State 1 marks a record that was read, 0 no standard record (null or another /Filter, with every
// field left at zero), and 2 a standard record with /V missing or 0. Algorithm is 1 only for the
// AESV2 and AESV3 crypt filters.
TEST(SmartPDFFacts, EncryptionRecordRules) {
    // Prefix for records with a crypt filter: each case appends the /CFM value and closes the
    // three open dictionaries with ">> >> >>".
    const std::string stdcf = "/StrF /StdCF /StmF /StdCF /CF << /StdCF << /CFM ";
    struct Case {
        const char* name;
        std::string dictionary;
        int32_t state;
        int32_t length;
        int algorithm;
        int32_t p;
    } cases[] = {
        {"V2 R3 Length 128", "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 >>", 1, 128, 0, -4},
        {"V1 R2 ignores /Length", "<< /Filter /Standard /V 1 /R 2 /Length 128 /P -4 >>", 1, 40, 0,
         -4},
        {"V2 R3 without /Length is 40-bit", "<< /Filter /Standard /V 2 /R 3 /P -4 >>", 1, 40, 0,
         -4},
        {"AESV2 without StdCF /Length",
         "<< /Filter /Standard /V 4 /R 4 /P -4 " + stdcf + "/AESV2 >> >> >>", 1, 128, 1, -4},
        {"AESV3 with StdCF /Length 256",
         "<< /Filter /Standard /V 5 /R 6 /P -4 " + stdcf + "/AESV3 /Length 256 >> >> >>", 1, 32, 1,
         -4},
        // Streams plain, strings under the standard filter: read like any V4 record.
        {"V4 whose /StmF is Identity",
         "<< /Filter /Standard /V 4 /R 4 /P -4 /StrF /StdCF /StmF /Identity /CF << /StdCF << "
         "/CFM /AESV2 >> >> >>",
         1, 128, 1, -4},
        {"/P in its unsigned form", "<< /Filter /Standard /V 2 /R 3 /P 4294967292 >>", 1, 40, 0,
         -4},
        {"another filter", "<< /Filter /Other /V 2 /R 3 /P -4 >>", 1, 0, 0, 0},
        {"/V missing", "<< /Filter /Standard /R 3 /P -4 >>", 2, 0, 0, 0},
        {"/V 0", "<< /Filter /Standard /V 0 /R 3 /P -4 >>", 2, 0, 0, 0},
    };
    // Each case parses into its own TPDFStructure, so no objects are shared between cases.
    for (const Case& c : cases) {
        TPDFStructure pool;
        auto* dictionary = PDFCast<TPDFDictionary>(pool.ParseText(c.dictionary));
        ASSERT_NE(dictionary, nullptr) << c.name;
        TSmartPDFEncryption record;
        EXPECT_EQ(ReadSmartPDFEncryption(dictionary, record), c.state) << c.name;
        EXPECT_EQ(record.Length, c.length) << c.name;
        EXPECT_EQ(record.Algorithm, c.algorithm) << c.name;
        // The unsigned /P case shows the 32-bit wrap: 4294967292 is 2^32 - 4, so it reads as -4.
        EXPECT_EQ(record.P, c.p) << c.name;
    }
    TSmartPDFEncryption none;
    // A null dictionary is not an error: it reports state 0, the same as another filter.
    EXPECT_EQ(ReadSmartPDFEncryption(nullptr, none), 0);
}

TEST(SmartPDFFacts, PageCountFromTheRootOrElseFromTheLeaves) {
    // Objects 3 to 6: two pages below an intermediate node, one page, and a node that leads
    // back to the root (a cycle).
    const std::string leaves = "/Kids [3 0 R 5 0 R 6 0 R 5 0 R]";
    struct Case {
        const char* name;
        std::string pages;
        int32_t count;
    } cases[] = {
        {"typed root", "<< /Type /Pages /Kids [] /Count 5 >>", 5},
        {"root without /Type but with /Kids", "<< /Kids [] /Count 8 >>", 8},
        {"/Count through a reference", "<< /Type /Pages /Kids [] /Count 8 0 R >>", 7},
        {"a page instead of a tree", "<< /Type /Page /Count 3 >>", 0},
        // A /Count no file of this size can hold is replaced by the leaves, each once.
        {"negative /Count", "<< /Type /Pages " + leaves + " /Count -3 >>", 3},
        {"/Count beyond the objects", "<< /Type /Pages " + leaves + " /Count 1000 >>", 3},
        {"fractional /Count", "<< /Type /Pages " + leaves + " /Count 2.5 >>", 3},
        {"/Count not a number", "<< /Type /Pages " + leaves + " /Count (3) >>", 3},
        {"/Count missing", "<< /Type /Pages " + leaves + " >>", 3},
        // /Kids that is more than plain references is read as the parser reads it.
        {"/Kids inside a comment", "<< /Type /Pages /Count 5 % /Kids [3 0 R\n4 0 R] >>", 0},
        {"/Kids the parser rejects", "<< /Type /Pages /Kids [3 0 R {] /Count 2 >>", 0},
        {"/Kids in a string first",
         "<< /Type /Pages /T (/Kids [9 0 R]) /Kids [3 0 R 5 0 R 6 0 R 5 0 R] /Count -1 >>", 3},
    };
    // Fixed tree for every case, with object 2 as the root. Object 3 holds pages 4 and 7, object 5
    // is a page, and object 6 points back to 2. With leaves listing 3, 5, 6 and 5 again, the
    // distinct pages are 4, 7 and 5, so the count is 3: the repeated 5 and the cycle through 6 add
    // nothing.
    for (const Case& c : cases) {
        PdfFile pdf;
        pdf.objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        pdf.objects[2] = c.pages;
        pdf.objects[3] = "<< /Type /Pages /Kids [4 0 R 7 0 R] /Count 2 >>";
        pdf.objects[4] = "<< /Type /Page /Parent 3 0 R >>";
        pdf.objects[5] = "<< /Type /Page /Parent 2 0 R >>";
        pdf.objects[6] = "<< /Type /Pages /Kids [2 0 R] /Count 1 >>";
        pdf.objects[7] = "<< /Type /Page /Parent 3 0 R >>";
        // Target of "/Count 8 0 R": the reference resolves to this 7, not to 8. The file has 8
        // objects, which is why /Count 1000 is taken as impossible.
        pdf.objects[8] = "7";
        TOpenedFacts opened(pdf.Build());
        EXPECT_EQ(opened.facts->PageCount, c.count) << c.name;
    }
}

// Only objects 3 to 9 exist, although /Kids names 40000 of them. Each case checks that the
// piecewise read of node 2 agrees with a whole parse of it.
TEST(SmartPDFFacts, ALargeRootReadsAsAWholeParseReadsIt) {
    // A root with a reference per page takes many pieces to read; what follows its /Kids
    // array, and an array that turns out to hold more than references, read as they do when
    // the object is parsed whole.
    std::string kids;
    // 40000 references, objects 3 through 40002, make the root large enough to need many pieces to
    // read.
    for (int32_t i = 0; i < 40000; ++i) kids += std::to_string(3 + i) + " 0 R\n";
    struct Case {
        const char* name;
        std::string pages;
        int32_t count;
    } cases[] = {
        {"/Count after the kids", "<< /Type /Pages /Kids [" + kids + "] /Count 5 >>", 5},
        {"/Count before the kids", "<< /Count 4 /Kids [ " + kids + "] /Type /Pages >>", 4},
        {"/Kids the parser rejects at its end", "<< /Type /Pages /Kids [" + kids + "{] /Count 2 >>",
         0},
        {"/Kids with a string at its end", "<< /Type /Pages /Kids [" + kids + "(x)] /Count 3 >>",
         3},
        // However the parser takes it, the node reads as the whole object does.
        {"/Kids that never closes", "<< /Type /Pages /Count 6 /Kids [" + kids + ">>", -1},
    };
    for (const Case& c : cases) {
        PdfFile pdf;
        pdf.objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        pdf.objects[2] = c.pages;
        for (int32_t n = 3; n < 10; ++n) pdf.objects[n] = "<< /Type /Page /Parent 2 0 R >>";
        TOpenedFacts opened(pdf.Build());
        // A count of -1 skips the page-count check, leaving only the comparison of the two reads.
        if (c.count >= 0) {
            EXPECT_EQ(opened.facts->PageCount, c.count) << c.name;
        }
        // The node without its kids holds what the whole object holds, the kids aside.
        TSmartPDFReader& reader = opened.reader;
        auto* without = PDFCast<TPDFDictionary>(reader.GetNodeWithoutKids(2));
        auto* whole = PDFCast<TPDFDictionary>(reader.GetObject(2));
        // Either both reads fail or both succeed; a node missing from one read only is a failure.
        ASSERT_EQ(without == nullptr, whole == nullptr) << c.name;
        if (whole == nullptr) continue;
        for (const char* key : {"Type", "Count"}) {
            TPDFObject* a = without->GetValue(key, false);
            TPDFObject* b = whole->GetValue(key, false);
            // A key missing on either side compares as empty text, so absent must match absent.
            EXPECT_EQ(a != nullptr ? a->ToText() : "", b != nullptr ? b->ToText() : "")
                << c.name << " " << key;
        }
    }
}

// Usage rights come from /UR3 under /Perms. The field count comes from the three references in the
// /Fields array reached through /AcroForm.
TEST(SmartPDFFacts, CatalogFacts) {
    PdfFile pdf;
    pdf.objects[1] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R /Perms << /UR3 4 0 R >> >>";
    pdf.objects[2] = "<< /Type /Pages /Kids [] /Count 0 >>";
    pdf.objects[3] = "<< /Fields 5 0 R >>";
    // The C++ text "\\(" becomes the PDF escape "\(", a literal parenthesis, so the name decodes
    // to "Rights (R)".
    pdf.objects[4] = "<< /Type /Sig /Name (Rights \\(R\\)) >>";
    pdf.objects[5] = "[6 0 R 7 0 R 8 0 R]";
    // Chained assignment gives all three fields the same text-field body.
    pdf.objects[6] = pdf.objects[7] = pdf.objects[8] = "<< /FT /Tx >>";
    TOpenedFacts opened(pdf.Build());
    EXPECT_EQ(opened.facts->FieldCount, 3);
    EXPECT_TRUE(opened.facts->HasUsageRights());
    EXPECT_EQ(opened.facts->UsageRightsName(), u"Rights (R)");

    PdfFile plain;
    // Only /DocMDP under /Perms and an empty /AcroForm: no usage rights, zero fields, empty name.
    plain.objects[1] = "<< /Type /Catalog /Perms << /DocMDP 2 0 R >> /AcroForm << >> >>";
    plain.objects[2] = "<< >>";
    TOpenedFacts other(plain.Build());
    EXPECT_EQ(other.facts->FieldCount, 0);
    EXPECT_FALSE(other.facts->HasUsageRights());
    EXPECT_EQ(other.facts->UsageRightsName(), u"");
}

TEST(SmartPDFFacts, InformationEntriesAsText) {
    PdfFile pdf;
    pdf.objects[1] = "<< /Type /Catalog >>";
    // Each entry takes a different route to text. The title is hex UTF-16BE after the FEFF mark,
    // giving 00C4 and 00DF. The author is an indirect string with an octal escape. The subject is
    // a stream whose data is used, and the date is a plain string.
    pdf.objects[2] =
        "<< /Title <FEFF00C400DF> /Author 3 0 R /Subject 4 0 R /CreationDate (D:2023) >>";
    pdf.objects[3] = "(Ada \\374)";
    pdf.objects[4] = "<< /Length 5 >>\nstream\nAbout\nendstream";
    // /Info is reached only through the trailer; the catalog has no /Pages.
    pdf.trailer = "/Root 1 0 R /Info 2 0 R";
    TOpenedFacts opened(pdf.Build());
    TSmartPDFFacts& facts = *opened.facts;
    EXPECT_EQ(facts.InfoText("Title"), u"\u00C4\u00DF");
    EXPECT_EQ(facts.InfoText("Author"), u"Ada \u00FC");
    EXPECT_EQ(facts.InfoText("Subject"), u"About");
    EXPECT_EQ(facts.InfoText("CreationDate"), u"D:2023");
    // An entry the dictionary lacks reads as empty text.
    EXPECT_EQ(facts.InfoText("Keywords"), u"");
    EXPECT_EQ(facts.SecurityFact(0), "0");
    EXPECT_EQ(facts.SecurityFact(10), "11");
}

// Encrypted copies written by the peer tool: strings of the information dictionary, of an
// indirect string object and of a dictionary inside an object stream all decrypt with the
// numbers of the object that holds them.
TEST(SmartPDFFacts, DecryptsWithTheRightObjectNumbers) {
    // Needs the external qpdf tool to write the encrypted copies; without it the test is skipped,
    // not failed.
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    PdfFile pdf;
    pdf.objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    pdf.objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    pdf.objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    pdf.objects[4] = "<< /Title 5 0 R /Author (Direct author) /Producer (Fixture) >>";
    pdf.objects[5] = "(Indirect title)";
    pdf.trailer = "/Root 1 0 R /Info 4 0 R";
    ScratchFile source(pdf.Build());
    struct Case {
        const char* name;
        std::string arguments;
        const char* method;
    } cases[] = {
        {"RC4 40", "--allow-weak-crypto --encrypt user owner 40 --", "7"},
        {"RC4 128", "--allow-weak-crypto --encrypt user owner 128 --use-aes=n --", "8"},
        {"AES-128 with object streams",
         "--object-streams=generate --encrypt user owner 128 --use-aes=y --", "12"},
        {"AES-256", "--encrypt user owner 256 --", "15"},
        {"AES-256 with object streams", "--object-streams=generate --encrypt user owner 256 --",
         "15"},
    };
    for (const Case& c : cases) {
        ScratchFile target("");
        // The empty-check below catches a qpdf run that wrote nothing.
        const std::string bytes = testing::RunQpdf(c.arguments, source.Path(), target.Path());
        ASSERT_FALSE(bytes.empty()) << c.name;
        // Both passwords must open every variant. IsOwnerPassword is true only for the owner
        // password.
        for (const std::u16string password : {u"user", u"owner"}) {
            TOpenedFacts opened(bytes, password);
            TSmartPDFFacts& facts = *opened.facts;
            // ASSERT stops the case here: the checks that follow mean nothing if the file was not
            // read as encrypted.
            ASSERT_EQ(facts.EncryptionState, 1) << c.name;
            EXPECT_TRUE(facts.CheckPassword(password)) << c.name;
            EXPECT_EQ(facts.InfoText("Title"), u"Indirect title") << c.name;
            EXPECT_EQ(facts.InfoText("Author"), u"Direct author") << c.name;
            EXPECT_EQ(facts.PageCount, 1) << c.name;
            EXPECT_EQ(facts.SecurityFact(10), c.method) << c.name;
            EXPECT_EQ(facts.IsOwnerPassword(), password == u"owner") << c.name;
            // Reading decrypts for the moment only: asking again gives the same text.
            EXPECT_EQ(facts.InfoText("Title"), u"Indirect title") << c.name;
        }
        // A wrong password is rejected, and so is the empty password, because every copy was
        // written with a non-empty user password.
        TOpenedFacts wrong(bytes, u"nobody");
        EXPECT_FALSE(wrong.facts->CheckPassword(u"nobody")) << c.name;
        EXPECT_FALSE(wrong.facts->CheckPassword(u"")) << c.name;
    }
}

}  // namespace
}  // namespace tallowin
