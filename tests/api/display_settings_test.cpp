// Page layout, page mode and viewer preferences of the selected document.
#include <gtest/gtest.h>

#include "engine/api/pdf_library.h"
#include "support/library_fixture.h"

namespace tallowin {
namespace {

using testing::OnePageFile;
using testing::ScratchFolder;
using testing::Wide;
using testing::WriteFileBytes;

// Each case writes a one-page file with the given catalog entries and reads back the two numbers.
// Known names map to fixed numbers: /SinglePage 0, /OneColumn 1, /TwoPageRight 5 for layout, and
// /UseNone 0, /UseOutlines 1, /FullScreen 3, /UseAttachments 5 for mode. A missing or unknown
// layout reads 6 and a missing mode reads 0. In the last case the layout is a string and the mode
// a number, so neither counts as a name, and they read 6 and 0.
TEST(LibraryDisplaySettings, LayoutAndModeNumbers) {
    const struct {
        const char* catalog;
        int32_t layout;
        int32_t mode;
    } cases[] = {
        {"", 6, 0},
        {"/PageLayout /SinglePage /PageMode /UseNone", 0, 0},
        {"/PageLayout /TwoPageRight /PageMode /UseAttachments", 5, 5},
        {"/PageLayout /OneColumn /PageMode /UseOutlines", 1, 1},
        {"/PageLayout /Unknown /PageMode /FullScreen", 6, 3},
        {"/PageLayout (SinglePage) /PageMode 2", 6, 0},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        // Every case writes to the same f.pdf, so the catalog text is the only thing that tells
        // failures apart.
        SCOPED_TRACE(c.catalog);
        WriteFileBytes(folder / "f.pdf", OnePageFile(c.catalog));
        // A fresh instance per case keeps a document loaded by an earlier case from being the one
        // that is read.
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(folder / "f.pdf"), u""), 1);
        EXPECT_EQ(library.GetPageLayout(), c.layout);
        EXPECT_EQ(library.GetPageMode(), c.mode);
    }
}

// The same preferences are written once inline and once behind object 6. /CenterWindow points at
// object 7, which holds true, so both files test that references are resolved.
TEST(LibraryDisplaySettings, ViewerPreferences) {
    ScratchFolder folder;
    const std::string preferences =
        "/HideToolbar true /HideMenubar false /HideWindowUI 1 /FitWindow true "
        "/CenterWindow 7 0 R /DisplayDocTitle true /NonFullScreenPageMode /UseThumbs "
        "/Direction /R2L /PrintScaling /Fancy /Duplex /DuplexFlipLongEdge /NumCopies 3";
    WriteFileBytes(folder / "direct.pdf",
                   OnePageFile("/ViewerPreferences << " + preferences + " >>", "", "[0 0 612 792]",
                               {{7, "true"}}));
    WriteFileBytes(folder / "referenced.pdf",
                   OnePageFile("/ViewerPreferences 6 0 R", "", "[0 0 612 792]",
                               {{6, "<< " + preferences + " >>"}, {7, "true"}}));
    // option -> value: booleans only when true, names by position, unknown names 0.
    const std::pair<int32_t, int32_t> expected[] = {{1, 1},  {2, 0}, {3, 0},  {4, 1},  {5, 1},
                                                    {6, 1},  {7, 2}, {8, 1},  {13, 0}, {14, 2},
                                                    {16, 3}, {0, 0}, {17, 0}, {-3, 0}, {15, 0}};
    // Both files must give identical answers. Taking the options in the order of the preferences
    // string, /HideWindowUI 1 reads 0 because a number is not true, and options 0, 17 and -3 read
    // 0.
    for (const char* name : {"direct.pdf", "referenced.pdf"}) {
        SCOPED_TRACE(name);
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(folder / name), u""), 1);
        for (const auto& [option, value] : expected)
            EXPECT_EQ(library.GetViewerPreference(option), value) << option;
    }
    // The blank document has none.
    TPDFLibrary blank;
    // The blank document has no preferences dictionary, so every option from 1 to 16 reads 0.
    for (int32_t option = 1; option <= 16; ++option)
        EXPECT_EQ(blank.GetViewerPreference(option), 0) << option;
}

}  // namespace
}  // namespace tallowin
