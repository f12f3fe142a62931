// Every field a user edits, on the facts path all faces share: the edits refused without a
// file (each with its reason), the pairs written both ways and removed together, a save that
// changes nothing leaving the file as it was, and removed or replaced values gone from the
// saved bytes. Saved files are read back through the same reading of every field and, for
// the bytes, searched directly.
#include <gtest/gtest.h>

#include <string>

#include "facts/document_fields.h"
#include "facts/utf_text.h"
#include "support/file_bytes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"

namespace tallowin::facts {
namespace {

using tallowin::testing::FileWith;
using tallowin::testing::ReadFileBytes;
using tallowin::testing::ScratchFolder;

// Writes /Length as the data's byte count before the stream keyword, so the declared length
// matches the data exactly.
std::string Stream(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// The packet holds the XMP side of the title and author pairs, a second-language title, a keywords
// property the edits leave alone, and a PDF/A part number that may not change.
const std::string kPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
    "<pdfaid:part>2</pdfaid:part>"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Secret Old Title</rdf:li>"
    "<rdf:li xml:lang=\"de\">Alter Titel</rdf:li></rdf:Alt></dc:title>"
    "<dc:creator><rdf:Seq><rdf:li>Hidden Author</rdf:li></rdf:Seq></dc:creator>"
    "<pdf:Keywords>kept words</pdf:Keywords>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// Catalog with a packet; /Info with the pairs' entries, a custom key, a name, a number, and a
// value that is an object the catalog shares (6) beside one of its own (7).
std::string Fixture() {
    // Object 4 is the /Info dictionary the trailer names; object 5 is the packet stream the
    // catalog names through /Metadata.
    return FileWith({{1, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /Shared 6 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                     {4,
                      "<< /Title (Secret Old Title) /Author (Hidden Author) /Keywords (kept "
                      "words) /Trapped /False /Pages 1 /Shared 6 0 R /Own 7 0 R >>"},
                     {5, Stream("/Type /Metadata /Subtype /XML", kPacket)},
                     {6, "(Shared Value)"},
                     {7, "(Private Own Value)"}},
                    " /Info 4 0 R");
}

// SetUp writes a fresh copy of the fixture for every test, so edits saved by one test never reach
// another.
class DocumentFields : public ::testing::Test {
  protected:
    void SetUp() override { path_ = folder_.Write("fields.pdf", Fixture()); }
    // Saves the edits to the file at path_ in place. The empty strings after the path are passed
    // as they stand.
    TEditResult Set(const TFieldEdits& edits) {
        return SetDocumentFields(ToUtf16(path_.string()), u"", u"", edits);
    }
    // Reads the saved file back. A read failure is reported, but the fields are still returned, so
    // the caller's lookups can run on whatever came back.
    TDocumentFields Fields() {
        const TFieldsResult result = ReadDocumentFields(ToUtf16(path_.string()), u"");
        EXPECT_EQ(result.failure, TFactsFailure::None);
        return result.fields;
    }
    // Linear search by key that returns nullptr when the entry is absent; the removal tests rely
    // on that nullptr.
    const TInfoField* Info(const TDocumentFields& fields, const std::string& key) {
        for (const TInfoField& entry : fields.info)
            if (entry.key == key) return &entry;
        return nullptr;
    }
    // Linear search by property path such as dc:title that returns nullptr when the property is
    // absent.
    const TXmpField* Xmp(const TDocumentFields& fields, const std::string& path) {
        for (const TXmpField& field : fields.xmp)
            if (field.path == path) return &field;
        return nullptr;
    }
    ScratchFolder folder_;
    std::filesystem::path path_;
};

// CheckFieldEdits judges edits without any file. Each row holds one bad edit and expects exactly
// one error of the given kind, whose message contains the fragment. The rows give worked limits:
// 2023 is no leap year, so February 29 is out of range; hour 25 is out of range; a 128-byte key is
// past the 127-byte limit; and a key containing a NUL byte is no PDF name.
TEST(FieldEditChecks, EachBadInputIsRefusedWithItsReason) {
    struct TCase {
        TFieldEdit edit;
        TFieldErrorKind kind;
        const char* message;
    };
    // 40000 UTF-16 units of x encode to 40000 UTF-8 bytes, past the 32767-byte limit the message
    // names.
    const std::u16string longText(40000, u'x');
    const TCase cases[] = {
        {{TFieldEditKind::SetInfo, "", {u"x"}, {}, {}},
         TFieldErrorKind::BadKey,
         "\"\" is no valid information key (a PDF name of 1 to 127 bytes)"},
        {{TFieldEditKind::SetInfo, std::string(128, 'K'), {u"x"}, {}, {}},
         TFieldErrorKind::BadKey,
         "is no valid information key"},
        {{TFieldEditKind::RemoveInfo, std::string("A\0B", 3), {}, {}, {}},
         TFieldErrorKind::BadKey,
         "is no valid information key"},
        {{TFieldEditKind::SetInfo, "CreationDate", {u"yesterday"}, {}, {}},
         TFieldErrorKind::BadDate,
         "CreationDate: \"yesterday\" is no date (ISO 8601"},
        {{TFieldEditKind::SetInfo, "ModDate", {u"2023-02-29"}, {}, {}},
         TFieldErrorKind::DateOutOfRange,
         "ModDate: \"2023-02-29\" is out of range (day)"},
        {{TFieldEditKind::SetXmp, "xmp:CreateDate", {u"2024-05-01T25:00"}, {}, {}},
         TFieldErrorKind::DateOutOfRange,
         "xmp:CreateDate: \"2024-05-01T25:00\" is out of range (hour)"},
        {{TFieldEditKind::SetInfo, "Trapped", {u"maybe"}, {}, {}},
         TFieldErrorKind::BadTrapped,
         "Trapped: \"maybe\" is not True, False or Unknown"},
        {{TFieldEditKind::SetXmp, "title", {u"x"}, {}, {}},
         TFieldErrorKind::BadName,
         "\"title\" is no XMP property name (prefix:Name)"},
        {{TFieldEditKind::SetXmp, "dc:1title", {u"x"}, {}, {}},
         TFieldErrorKind::BadName,
         "is no XMP property name"},
        {{TFieldEditKind::SetXmp, "my:Thing", {u"x"}, {}, {}},
         TFieldErrorKind::UnknownPrefix,
         "my:Thing: the prefix \"my\" is no common schema; declare its namespace (PREFIX=URI)"},
        {{TFieldEditKind::SetXmp, "pdfaid:part", {u"1"}, {}, {}},
         TFieldErrorKind::ReadOnly,
         "pdfaid:part: the PDF/A identification schema is read-only"},
        {{TFieldEditKind::RemoveXmp, "pdfaid:conformance", {}, {}, {}},
         TFieldErrorKind::ReadOnly,
         "read-only"},
        {{TFieldEditKind::SetXmp, "dc:title", {u"x"}, "not a tag", {}},
         TFieldErrorKind::BadLanguage,
         "dc:title: \"not a tag\" is no language tag"},
        {{TFieldEditKind::SetInfo, "Custom", {longText}, {}, {}},
         TFieldErrorKind::TextTooLong,
         "Custom: the text is too long (40000 bytes; at most 32767)"},
        {{TFieldEditKind::SetXmp, "dc:rights", {longText}, {}, {}},
         TFieldErrorKind::TextTooLong,
         "too long"},
    };
    // Exactly one error per case also proves that one bad edit never raises a second, unrelated
    // complaint.
    for (const TCase& c : cases) {
        TFieldEdits edits;
        edits.edits.push_back(c.edit);
        const auto errors = CheckFieldEdits(edits);
        ASSERT_EQ(errors.size(), 1u) << c.message;
        EXPECT_EQ(errors[0].kind, c.kind) << c.message;
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    }
}

// Declarations are judged separately from edits. Their errors carry inNamespaces and the index of
// the declaration at fault. Entry 1 redeclares the common dc prefix, entry 2 gives no URI, and
// entry 3's prefix starts with a digit. Entry 0 is valid, which is why my:Thing passes the prefix
// check and only three errors come back.
TEST(FieldEditChecks, NamespaceDeclarationsAreChecked) {
    TFieldEdits edits;
    edits.namespaces = {{"my", "http://example.com/ns/"},
                        {"dc", "http://other/"},
                        {"bad", "no uri"},
                        {"1x", "http://example.com/"}};
    edits.SetXmp("my:Thing", {u"x"});
    const auto errors = CheckFieldEdits(edits);
    ASSERT_EQ(errors.size(), 3u);
    for (const TFieldError& error : errors) EXPECT_TRUE(error.inNamespaces);
    EXPECT_EQ(errors[0].index, 1u);
    EXPECT_EQ(errors[0].message, "the prefix \"dc\" is a common schema's and cannot be declared");
    EXPECT_EQ(errors[1].message, "bad: \"no uri\" is no namespace URI");
}

// Info entries keep their PDF type: Trapped is a name and Pages a number. The indirect /Shared
// value is read through its reference. XMP properties keep their array form, and an Alt lists the
// language of each item in document order.
TEST_F(DocumentFields, ReadsEveryEntryAndProperty) {
    const TDocumentFields fields = Fields();
    ASSERT_NE(Info(fields, "Trapped"), nullptr);
    EXPECT_EQ(Info(fields, "Trapped")->type, "name");
    EXPECT_EQ(Info(fields, "Trapped")->text, u"False");
    EXPECT_EQ(Info(fields, "Pages")->type, "number");
    EXPECT_EQ(Info(fields, "Shared")->text, u"Shared Value");
    const TXmpField* title = Xmp(fields, "dc:title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->form, TXmpForm::Alt);
    EXPECT_EQ(title->languages, (std::vector<std::string>{"x-default", "de"}));
    EXPECT_EQ(Xmp(fields, "dc:creator")->form, TXmpForm::Seq);
}

// Naming one side of a pair writes both sides. dc:title fills /Title, and /Author fills
// dc:creator. An ISO 8601 date becomes D:20240501103000+02'00' in /Info but stays ISO in
// xmp:CreateDate. pdf:Trapped writes /Trapped as a name, not a string.
TEST_F(DocumentFields, APairIsWrittenWhicheverSideIsNamed) {
    TFieldEdits edits;
    edits.SetXmp("dc:title", {u"New Title"});
    edits.SetInfo("Author", u"New Author");
    edits.SetInfo("CreationDate", u"2024-05-01T10:30:00+02:00");
    edits.SetXmp("pdf:Trapped", {u"True"});
    const TEditResult result = Set(edits);
    ASSERT_FALSE(result.saveFailed) << result.saveReason;
    const TDocumentFields fields = Fields();
    EXPECT_EQ(Info(fields, "Title")->text, u"New Title");
    EXPECT_EQ(Xmp(fields, "dc:title")->values, std::vector<std::u16string>{u"New Title"});
    EXPECT_EQ(Xmp(fields, "dc:creator")->values, std::vector<std::u16string>{u"New Author"});
    EXPECT_EQ(Info(fields, "CreationDate")->text, u"D:20240501103000+02'00'");
    EXPECT_EQ(Xmp(fields, "xmp:CreateDate")->values[0], u"2024-05-01T10:30:00+02:00");
    EXPECT_EQ(Info(fields, "Trapped")->text, u"True");
    EXPECT_EQ(Info(fields, "Trapped")->type, "name");
    EXPECT_EQ(Xmp(fields, "pdf:Trapped")->values[0], u"True");
    // The replaced values are gone from the file, not only from what readers show.
    const std::string bytes = ReadFileBytes(path_);
    EXPECT_EQ(bytes.find("Secret Old Title"), std::string::npos);
    // The de item is gone as well, so setting the default title replaces the whole Alt rather than
    // one language.
    EXPECT_EQ(bytes.find("Alter Titel"), std::string::npos);
    EXPECT_EQ(bytes.find("Hidden Author"), std::string::npos);
    // Keywords were not edited and must survive the rewrite.
    EXPECT_NE(bytes.find("kept words"), std::string::npos);
}

// Removing dc:title takes /Title with it, and removing /Author takes dc:creator. /Own points at an
// object only /Info uses, so its text leaves the file. /Shared points at object 6, which the
// catalog also names, so the entry goes but the object stays.
TEST_F(DocumentFields, RemovingEitherSideRemovesBothAndLeavesNoTrace) {
    TFieldEdits edits;
    edits.RemoveXmp("dc:title");
    edits.RemoveInfo("Author");
    edits.RemoveInfo("Own");
    edits.RemoveInfo("Shared");
    ASSERT_FALSE(Set(edits).saveFailed);
    const TDocumentFields fields = Fields();
    EXPECT_EQ(Info(fields, "Title"), nullptr);
    EXPECT_EQ(Xmp(fields, "dc:title"), nullptr);
    EXPECT_EQ(Info(fields, "Author"), nullptr);
    EXPECT_EQ(Xmp(fields, "dc:creator"), nullptr);
    EXPECT_NE(Xmp(fields, "pdf:Keywords"), nullptr);
    const std::string bytes = ReadFileBytes(path_);
    for (const char* gone : {"Secret Old Title", "Hidden Author", "Private Own Value"})
        EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
    // The catalog still refers to the object /Info shared with it.
    EXPECT_NE(bytes.find("Shared Value"), std::string::npos);
}

// Each edit either repeats a stored value or removes something absent. That includes an empty text
// for Subject, which the file lacks, and a de title equal to the stored de item. With nothing to
// change, the save must not rewrite a single byte.
TEST_F(DocumentFields, ValuesAlreadyThereLeaveTheFileAsItWas) {
    const std::string before = ReadFileBytes(path_);
    TFieldEdits edits;
    edits.SetInfo("Title", u"Secret Old Title");
    edits.SetInfo("Subject", u"");
    edits.SetXmp("dc:title", {u"Alter Titel"}, "de");
    edits.SetXmp("pdf:Keywords", {u"kept words"});
    edits.SetInfo("Trapped", u"False");
    edits.RemoveInfo("NotThere");
    edits.RemoveXmp("dc:rights");
    const TEditResult result = Set(edits);
    EXPECT_FALSE(result.saveFailed) << result.saveReason;
    EXPECT_EQ(ReadFileBytes(path_), before);
}

// Unlike CheckFieldEdits, CheckFieldEditsForSave lets a new pdfaid:part value through. The refusal
// can therefore only come at save time, once the stored value is known. Writing 2 again is no
// change and succeeds; writing 3 sets invalidEdit and leaves the bytes untouched.
TEST_F(DocumentFields, AReadOnlyPropertyMayOnlyKeepItsValue) {
    EXPECT_TRUE(Xmp(Fields(), "pdfaid:part")->readOnly);
    const std::string before = ReadFileBytes(path_);
    TFieldEdits same;
    same.SetXmp("pdfaid:part", {u"2"});
    EXPECT_FALSE(Set(same).saveFailed);
    TFieldEdits other;
    other.SetXmp("pdfaid:part", {u"3"});
    EXPECT_EQ(CheckFieldEditsForSave(other).size(), 0u);
    const TEditResult result = Set(other);
    EXPECT_TRUE(result.invalidEdit);
    EXPECT_EQ(result.saveReason, "pdfaid:part: the PDF/A identification schema is read-only");
    EXPECT_EQ(ReadFileBytes(path_), before);
}

// The Custom entry alone would be valid. Adding a value to pdf:Keywords, which takes one value,
// fails once the save meets the file. The whole set is then dropped, so Custom is not written
// either.
TEST_F(DocumentFields, AnEditTheFileCannotTakeChangesNothing) {
    const std::string before = ReadFileBytes(path_);
    TFieldEdits edits;
    edits.SetInfo("Custom", u"would be written");
    edits.AddXmp("pdf:Keywords", {u"more"});
    const TEditResult result = Set(edits);
    EXPECT_TRUE(result.saveFailed);
    EXPECT_TRUE(result.invalidEdit);
    EXPECT_EQ(result.saveReason,
              "pdf:Keywords: the property is not a list (Bag or Seq) and takes one value");
    EXPECT_EQ(ReadFileBytes(path_), before);
}

// Each pair is looked up from both sides, and each lookup must return that very table entry, not
// an equal copy.
TEST(FieldPairs, TheTableNamesEachPairBothWays) {
    for (const TFieldPair& pair : kFieldPairs) {
        EXPECT_EQ(PairOfInfoKey(pair.infoKey), &pair);
        EXPECT_EQ(PairOfXmpPath(pair.xmpPath), &pair);
    }
    EXPECT_EQ(PairOfInfoKey("Custom"), nullptr);
    EXPECT_TRUE(PairOfInfoKey("ModDate")->date);
    // A date-only user date becomes midnight with no zone, and an impossible day gives no value.
    EXPECT_EQ(PdfDateOfUserDate(u"2024-05-01"), std::u16string(u"D:20240501000000"));
    EXPECT_FALSE(PdfDateOfUserDate(u"2024-02-30"));
}

}  // namespace
}  // namespace tallowin::facts
