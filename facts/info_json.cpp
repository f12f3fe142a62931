#include "facts/info_json.h"

#include <cstdint>

#include "facts/display_texts.h"
#include "facts/file_name_json.h"
#include "facts/paper_names.h"
#include "facts/utf_text.h"

namespace tallowin::facts {

namespace {

// More than the members of one file's object.
constexpr size_t kInfoMemberRoom = 48;

// The six viewer preferences in option order (1 to 6).
constexpr const char* kPreferenceMembers[kViewerPreferenceCount] = {
    "hide_toolbar", "hide_menubar", "hide_window_ui", "fit_window", "center_window",
    "display_doc_title"};

}  // namespace

TJson InfoJson(const std::string& fileName, const TFileFacts& facts) {
    TJson json = TJson::object();
    // Room for the members at once: the object is a vector, moved member by member each time
    // it would grow.
    json.get_ref<TJson::object_t&>().reserve(kInfoMemberRoom);
    PutFileName(json, fileName);
    json["title"] = ToUtf8(facts.title);
    json["subject"] = ToUtf8(facts.subject);
    json["author"] = ToUtf8(facts.author);
    json["keywords"] = ToUtf8(facts.keywords);
    json["creator"] = ToUtf8(facts.creator);
    json["producer"] = ToUtf8(facts.producer);
    json["version"] = ToUtf8(facts.version);
    json["created"] = ToUtf8(facts.created);
    json["modified"] = ToUtf8(facts.modified);
    json["created_text"] = ToUtf8(PdfDateText(facts.created));
    json["modified_text"] = ToUtf8(PdfDateText(facts.modified));
    json["file_size"] = facts.fileSize.value_or(0);
    json["file_size_text"] = facts.fileSize ? FileSizeText(*facts.fileSize) : kNotAvailable;
    json["pages"] = facts.pages.value_or(0);
    json["page_width"] = facts.pageWidth;
    json["page_height"] = facts.pageHeight;
    json["paper_size"] = PaperSizeText(facts.pageWidth, facts.pageHeight);
    if (const auto paper = PaperName(facts.pageWidth, facts.pageHeight)) {
        json["paper_name"] = *paper;
    } else {
        json["paper_name"] = nullptr;
    }
    json["encrypted"] = facts.encryptionState != 0;
    json["encryption_code"] = facts.encryptionCode;
    json["encryption"] = EncryptionText(facts.encryptionState, facts.encryptionCode, facts.keyLength);
    json["page_layout"] = facts.pageLayout;
    json["page_layout_text"] = PageLayoutText(facts.pageLayout);
    json["page_mode"] = facts.pageMode;
    json["page_mode_text"] = PageModeText(facts.pageMode);
    TJson preferences = TJson::object();
    for (int32_t i = 0; i < kViewerPreferenceCount; ++i)
        preferences[kPreferenceMembers[i]] = facts.preferences[i];
    json["viewer_preferences"] = std::move(preferences);
    TJson repairs = TJson::array();
    for (const std::u16string& repair : facts.repairs) repairs.push_back(ToUtf8(repair));
    json["repairs"] = std::move(repairs);
    json["signatures"] = facts.signatures;
    if (facts.certification > 0) {
        json["certified"] = facts.certification;
    } else {
        json["certified"] = nullptr;
    }
    return json;
}

std::string JsonLine(const TJson& object) {
    return object.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

}  // namespace tallowin::facts
