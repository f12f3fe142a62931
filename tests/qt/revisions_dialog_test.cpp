// The revisions dialog as a Qt window: one row a revision, the newest chosen, and "Revert to
// this revision" only for an earlier one.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/qt/revisions_dialog.h"
#include "qt/qt_application.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin::qt {
namespace {

// A one-page file with a single cross-reference table, so before the edit it holds exactly one
// revision.
const char* const kPlain =
    "%PDF-1.4\n"
    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
    "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
    "xref\n0 4\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n"
    "0000000115 00000 n \ntrailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n186\n%%EOF\n";

TEST(RevisionsDialog, ListsRevisionsAndOffersRevertForEarlierOnes) {
    testing::Application();
    testing::ScratchFolder folder;
    const auto path = folder.Write("updated.pdf", kPlain);
    // ExifTool writes its change as an incremental update appended to the file, which gives the
    // second revision; -overwrite_original edits in place without leaving a backup copy beside it.
    ASSERT_EQ(testing::Run({"exiftool", "-q", "-overwrite_original", "-Title=Edited",
                            path.string()}).status,
              0);
    TRevisionsDialog dialog(nullptr, std::u16string(path.u16string()), u"");
    // Load fills the list, so it must succeed before any row is checked.
    ASSERT_TRUE(dialog.Logic().Load());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.windowTitle(), "Revisions of updated.pdf");
    ASSERT_EQ(dialog.lstRevisions->count(), 2);
    EXPECT_TRUE(dialog.lstRevisions->item(0)->text().startsWith("Revision 1: "));
    EXPECT_TRUE(dialog.lstRevisions->item(1)->text().contains("information: Title"));
    EXPECT_EQ(dialog.btnRevert->text(), "Revert to this revision");
    // Row 1 is the newest revision and is chosen on opening; reverting to it would change nothing,
    // so the button stays disabled until row 0 is chosen.
    EXPECT_EQ(dialog.lstRevisions->currentRow(), 1);
    EXPECT_FALSE(dialog.btnRevert->isEnabled());
    dialog.lstRevisions->setCurrentRow(0);
    EXPECT_TRUE(dialog.btnRevert->isEnabled());
}

}  // namespace
}  // namespace tallowin::qt
