// The main window's logic over a recording view, with a temporary folder for files.
#pragma once

#include <gtest/gtest.h>

#include "app/fake_main_view.h"
#include "app/frm_Main.h"
#include "app/pdf_fixture.h"

namespace tallowin::testing {

using namespace tallowin::app;

// MainFormTest builds a fake view, a main form bound to that view, and a scratch folder for each
// test. Tests drive the form through Open and Drop and through its button handlers. They then read
// back what the view recorded.
class MainFormTest : public ::testing::Test {
  protected:
    // The view is declared before the form, so it exists when form{view} binds to it. The pointer
    // set here lets the view pass simulated user actions, such as typing or ticking a box, back to
    // the form.
    MainFormTest() { view.form = &form; }

    // The PDF is written from the recipe into the scratch folder. The UTF-16 path is returned in
    // the form the main form uses for file names.
    std::u16string MakeFile(const std::string& name, const TPdfRecipe& recipe = {}) {
        WriteFileBytes(folder / name, BuildPdf(recipe));
        return Path(name);
    }
    std::u16string Path(const std::string& name) const { return ToUtf16((folder / name).string()); }

    void Open(const std::u16string& path) {
        // The path is queued as the open dialog's answer before the click. The form then receives
        // it as if the user had chosen it.
        view.openAnswers.push_back(path);
        form.btnOpenClick();
    }
    void Drop(std::vector<std::u16string> paths) { form.FileNameEditWndProc({std::move(paths)}); }

    TFakeMainView view;
    TfrmMain form{view};
    ScratchFolder folder;
};

// The sample has three pages, version 1.6, eight /Info strings and catalog display settings. The
// show tests read these back, for example Title as "Harbour Survey" and ModDate as "1999/12/31
// 23:59:59 UTC".
inline TPdfRecipe SampleRecipe() {
    TPdfRecipe recipe;
    recipe.version = "1.6";
    recipe.pageCount = 3;
    recipe.info = {{"Title", "(Harbour Survey)"},     {"Subject", "(Tides)"},
                 {"Author", "(Ines M\xFCller)"},  // PDFDocEncoding u-umlaut
                 {"Keywords", "(sea, tide)"},       {"Creator", "(Writer)"},
                 {"Producer", "(Press 2)"},         {"CreationDate", "(D:20230115123456+01'00')"},
                 {"ModDate", "(D:19991231235959Z)"}};
    recipe.catalogExtra =
        "/PageLayout /TwoColumnLeft /PageMode /UseOutlines "
        "/ViewerPreferences << /HideToolbar true /CenterWindow true /DisplayDocTitle true >>";
    return recipe;
}

}  // namespace tallowin::testing
