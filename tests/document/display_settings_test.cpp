// Catalog display settings as the numbers the window shows.
#include <gtest/gtest.h>

#include "engine/document/document.h"
#include "support/pdf_builder.h"

namespace tallowin {
namespace {

using testing::FileWith;

// Loads a catalog with the given entries after /Pages, plus object 4 when one is given, into the
// caller's document. EXPECT_EQ is used because gtest's ASSERT macros only work in functions that
// return void.
TPDFDocument* Load(TPDFDocument& document, const std::string& catalogExtra,
                   const std::string& extraObject = "") {
    std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R" + catalogExtra + " >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R >>"}};
    if (!extraObject.empty()) objects.push_back({4, extraObject});
    EXPECT_EQ(document.LoadFromBytes(FileWith(objects), u""), kLoadOk);
    return &document;
}

// The first case gives the values a catalog with neither entry reads as. A lowercase name, a
// string, an unknown name and a reference to object 4, which holds /OneColumn, all read as those
// same values, so names must match exactly.
TEST(DisplaySettings, PageLayoutAndMode) {
    struct Case {
        std::string catalog;
        int layout;
        int mode;
    } cases[] = {
        {"", 6, 0},
        {" /PageLayout /TwoPageRight /PageMode /UseAttachments", 5, 5},
        {" /PageLayout /twopageright /PageMode /UseNone", 6, 0},
        {" /PageLayout /SinglePage /PageMode /FullScreen", 0, 3},
        {" /PageLayout 4 0 R /PageMode 4 0 R", 6, 0},  // references are not followed
        {" /PageLayout (OneColumn) /PageMode /Bogus", 6, 0},
    };
    for (const Case& c : cases) {
        TPDFDocument document;
        Load(document, c.catalog, "/OneColumn");
        EXPECT_EQ(document.ReadPageLayout(), c.layout) << c.catalog;
        EXPECT_EQ(document.ReadPageMode(), c.mode) << c.catalog;
    }
}

TEST(DisplaySettings, ViewerPreferenceOptions) {
    // Some values are of the wrong kind on purpose: /true is a name, not a boolean, /Other is no
    // known scaling, and /DisplayDocTitle is a reference to object 4, which holds true.
    const std::string preferences =
        " /ViewerPreferences << /HideToolbar true /FitWindow false /HideMenubar /true "
        "/NonFullScreenPageMode /UseOC /NumCopies 2 /Duplex /DuplexFlipLongEdge "
        "/Direction /R2L /PrintArea /TrimBox /PrintScaling /Other /DisplayDocTitle 4 0 R >>";
    TPDFDocument document;
    Load(document, preferences, "true");
    const std::pair<int, int> expected[] = {{1, 1},  {2, 0},  {3, 0}, {4, 0},  {5, 0},
                                            {6, 1},  {7, 3},  {8, 1}, {11, 3}, {13, 0},
                                            {14, 2}, {16, 2}, {0, 0}, {17, 0}, {15, 0}};
    for (const auto& [option, value] : expected) {
        EXPECT_EQ(document.ViewerPreferenceOption(option), value) << option;
    }
}

TEST(DisplaySettings, ViewerPreferencesThroughAReference) {
    TPDFDocument document;
    // The whole /ViewerPreferences dictionary is reached through a reference here, and its entries
    // are still read.
    Load(document, " /ViewerPreferences 4 0 R", "<< /CenterWindow true /NumCopies 2.6 >>");
    EXPECT_EQ(document.ViewerPreferenceOption(5), 1);
    EXPECT_EQ(document.ViewerPreferenceOption(16), 3);
}

}  // namespace
}  // namespace tallowin
