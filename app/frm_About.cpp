/*
 * Fills the about box's labels with the product texts and version, and opens the home page or a
 * feedback mail when the two link labels are clicked.
 */
#include "app/frm_About.h"

#include "app/web_addresses.h"
#include "facts/product_version.h"

namespace tallowin::app {

void TfrmAbout::FormCreate() {
    view_.SetText(TAboutControl::labTitle, TfrmAboutTexts::Title);
    view_.SetText(TAboutControl::labVer, std::string("Ver ") + facts::kProductVersion);
    view_.SetText(TAboutControl::labStatus, TfrmAboutTexts::Status);
    view_.SetText(TAboutControl::labCopy, TfrmAboutTexts::Copy);
}

void TfrmAbout::Label2Click() {
    view_.OpenWebAddress(kHomeUrl);
}

void TfrmAbout::Label3Click() {
    view_.OpenWebAddress(FeedbackAddress());
}

std::string TfrmAbout::FeedbackAddress() {
    return std::string("mailto:") + kSupportAddress + "?subject=Question for Tallowin";
}

}  // namespace tallowin::app
