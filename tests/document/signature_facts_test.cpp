// Signature fields counted as pdfsig counts them: those the form lists (the field type
// inherited through the field tree) and widgets an update put on a page without listing them
// in the form; each field once, damaged trees read as far as they are sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/signature_facts.h"
#include "support/pdf_builder.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;

// The signature dictionary written as object 6 in the cases that sign a field through /V 6 0 R.
constexpr const char* kSignatureValue = "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 0 0 0] >>";

// One file and its expected facts. The name also becomes the test name through the last argument
// of INSTANTIATE_TEST_SUITE_P.
struct SignatureCase {
    const char* name;
    std::string catalog;  // object 1
    std::string page;     // object 3
    // Objects of the first revision beyond 1-3 (number, body).
    std::vector<std::pair<int32_t, std::string>> objects;
    // Objects of an update appended after it; none: a file of one revision.
    std::vector<std::pair<int32_t, std::string>> update;
    // Signature fields expected, each counted once however many paths reach it.
    int32_t signatures;
    // The changes allowed as a certification level (0: no limit).
    int32_t level = 0;
};

// Writes a first revision (objects 1 to 3 and c.objects) with its own table and startxref. With an
// update, it appends the update's objects, a table with freeHead off and prev set to the first
// table's offset, and a second startxref; an object of the update replaces the one of the same
// number.
std::string FileOf(const SignatureCase& c) {
    PdfBuilder file;
    file.AddObject(1, c.catalog);
    file.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    file.AddObject(3, c.page);
    for (const auto& [number, body] : c.objects) file.AddObject(number, body);
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    const int64_t first = file.WriteXRefTable(options);
    file.WriteStartXRef(first);
    if (c.update.empty()) return file.Bytes();
    for (const auto& [number, body] : c.update) file.AddObject(number, body);
    options.freeHead = false;
    options.prev = first;
    file.WriteStartXRef(file.WriteXRefTable(options));
    return file.Bytes();
}

class SignatureFactsTest : public ::testing::TestWithParam<SignatureCase> {};

// Loads the case's file and checks both the count and the certification level that
// ReadSignatureFacts reports.
TEST_P(SignatureFactsTest, CountsEverySignedFieldOnce) {
    const std::string bytes = FileOf(GetParam());
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(bytes, u""), kLoadOk);
    const TSignatureFacts facts = ReadSignatureFacts(document);
    EXPECT_EQ(facts.signatures, GetParam().signatures);
    // The level is 0 when neither a certification nor the lock of a signed field sets one.
    EXPECT_EQ(facts.certification, GetParam().level);
}

const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>";
// A page whose /Annots holds widget 5, the path to a widget that the form may not list.
const std::string kPageWithWidget =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R] >>";
// Field and widget in one dictionary: signature type, value in object 6, placed on page 3.
const std::string kSignedWidget = "<< /Type /Annot /Subtype /Widget /FT /Sig /T (S) /V 6 0 R "
                                  "/Rect [0 0 0 0] /P 3 0 R >>";
// A form listing only field 4. In the update cases field 4 is a text field, so a signature counted
// there can only come through the updated page's /Annots.
const std::string kFormInCatalog =
    "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>";
const std::string kTextField = "<< /FT /Tx /T (Name) /V (Ann) >>";

// TypeInheritedFromTheParent counts widget 5 through parent 4's /FT and /V.
// WidgetOfAnUpdateThatTheFormListsCountsOnce reaches field 5 through both the updated form and the
// updated page yet counts 1. StricterOfLockAndCertification counts fields 5 and 7 and takes level
// 2 from the lock over 3 from /DocMDP. FieldTreeThatLoops makes 4 and 5 each other's kids, and
// after the update makes 5 its own parent; it must still finish with 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, SignatureFactsTest,
    ::testing::Values(
        SignatureCase{"ListedInTheForm",
                      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
                      kPageWithWidget, {{5, kSignedWidget}, {6, kSignatureValue}}, {}, 1},
        SignatureCase{"TypeInheritedFromTheParent",
                      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>", kPage,
                      {{4, "<< /FT /Sig /T (S) /V 6 0 R /Kids [5 0 R] >>"},
                       {5, "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [0 0 0 0] >>"},
                       {6, kSignatureValue}},
                      {}, 1},
        SignatureCase{"NoValueIsNoSignature",
                      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>", kPage,
                      {{5, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (S) /Rect [0 0 0 0] >>"}},
                      {}, 0},
        SignatureCase{"WidgetAnUpdatePutOnThePage", kFormInCatalog, kPage, {{4, kTextField}},
                      {{3, kPageWithWidget}, {5, kSignedWidget}, {6, kSignatureValue}}, 1},
        SignatureCase{"WidgetOfAnUpdateThatTheFormListsCountsOnce",
                      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>", kPage,
                      {},
                      {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>"},
                       {3, kPageWithWidget}, {5, kSignedWidget}, {6, kSignatureValue}},
                      1},
        SignatureCase{"UnsignedWidgetOfAnUpdate", kFormInCatalog, kPage, {{4, kTextField}},
                      {{3, kPageWithWidget},
                       {5, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (S) /Rect [0 0 0 0] >>"}},
                      0},
        // A field's /Lock with /P limits the document once the field is signed, as a
        // certification of that level; with a certification too, the stricter holds.
        SignatureCase{"LockOfASignedFieldSetsTheLevel",
                      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
                      kPageWithWidget,
                      {{5, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (S) /V 6 0 R "
                           "/Rect [0 0 0 0] /P 3 0 R /Lock << /Type /SigFieldLock /Action /All "
                           "/P 2 >> >>"},
                       {6, kSignatureValue}},
                      {}, 1, 2},
        SignatureCase{"LockOfAnUnsignedFieldSetsNone",
                      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>", kPage,
                      {{5, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (S) /Rect [0 0 0 0] "
                           "/Lock << /Type /SigFieldLock /Action /All /P 1 >> >>"}},
                      {}, 0, 0},
        SignatureCase{"StricterOfLockAndCertification",
                      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 7 0 R] >> "
                      "/Perms << /DocMDP 8 0 R >> >>",
                      kPageWithWidget,
                      {{5, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (S) /V 6 0 R "
                           "/Rect [0 0 0 0] /P 3 0 R /Lock 9 0 R >>"},
                       {6, kSignatureValue},
                       {7, "<< /FT /Sig /T (C) /V 8 0 R >>"},
                       {8, "<< /Type /Sig /Reference [<< /TransformMethod /DocMDP "
                           "/TransformParams << /P 3 >> >>] >>"},
                       {9, "<< /Type /SigFieldLock /Action /All /P 2 >>"}},
                      {}, 2, 2},
        SignatureCase{"FieldTreeThatLoops",
                      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>", kPage,
                      {{4, "<< /FT /Sig /T (A) /Kids [5 0 R] >>"},
                       {5, "<< /T (B) /Kids [4 0 R] /Parent 4 0 R >>"}},
                      {{5, "<< /T (B) /Kids [4 0 R] /Parent 5 0 R /Subtype /Widget >>"}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallowin
