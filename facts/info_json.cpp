#include "facts/info_json.h"

#include <cstdint>
#include <utility>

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

// Appends a member by name. Each name below is written once, so the search for a member of
// that name that operator[] makes first (every member compared each time) is left out.
template <typename Value>
void Append(TJson& object, const char* name, Value&& value) {
    TJson::object_t& members = object.get_ref<TJson::object_t&>();
    members.TJson::object_t::Container::emplace_back(name, std::forward<Value>(value));
}

}  // namespace

TJson InfoJson(const std::string& fileName, const TFileFacts& facts) {
    TJson json = TJson::object();
    // Room for the members at once: the object is a vector, moved member by member each time
    // it would grow.
    json.get_ref<TJson::object_t&>().reserve(kInfoMemberRoom);
    PutFileName(json, fileName);
    Append(json, "title", ToUtf8(facts.title));
    Append(json, "subject", ToUtf8(facts.subject));
    Append(json, "author", ToUtf8(facts.author));
    Append(json, "keywords", ToUtf8(facts.keywords));
    Append(json, "creator", ToUtf8(facts.creator));
    Append(json, "producer", ToUtf8(facts.producer));
    Append(json, "version", ToUtf8(facts.version));
    Append(json, "created", ToUtf8(facts.created));
    Append(json, "modified", ToUtf8(facts.modified));
    Append(json, "created_text", ToUtf8(PdfDateText(facts.created)));
    Append(json, "modified_text", ToUtf8(PdfDateText(facts.modified)));
    Append(json, "file_size", facts.fileSize.value_or(0));
    Append(json, "file_size_text", facts.fileSize ? FileSizeText(*facts.fileSize) : kNotAvailable);
    Append(json, "pages", facts.pages.value_or(0));
    Append(json, "page_width", facts.pageWidth);
    Append(json, "page_height", facts.pageHeight);
    Append(json, "paper_size", PaperSizeText(facts.pageWidth, facts.pageHeight));
    if (const auto paper = PaperName(facts.pageWidth, facts.pageHeight)) {
        Append(json, "paper_name", *paper);
    } else {
        Append(json, "paper_name", nullptr);
    }
    Append(json, "encrypted", facts.encryptionState != 0);
    Append(json, "encryption_code", facts.encryptionCode);
    Append(json, "encryption", EncryptionText(facts.encryptionState, facts.encryptionCode, facts.keyLength));
    Append(json, "page_layout", facts.pageLayout);
    Append(json, "page_layout_text", PageLayoutText(facts.pageLayout));
    Append(json, "page_mode", facts.pageMode);
    Append(json, "page_mode_text", PageModeText(facts.pageMode));
    TJson preferences = TJson::object();
    for (int32_t i = 0; i < kViewerPreferenceCount; ++i)
        Append(preferences, kPreferenceMembers[i], facts.preferences[i]);
    Append(json, "viewer_preferences", std::move(preferences));
    TJson repairs = TJson::array();
    for (const std::u16string& repair : facts.repairs) repairs.push_back(ToUtf8(repair));
    Append(json, "repairs", std::move(repairs));
    Append(json, "signatures", facts.signatures);
    if (facts.certification > 0) {
        Append(json, "certified", facts.certification);
    } else {
        Append(json, "certified", nullptr);
    }
    TJson conformance = TJson::array();
    for (const std::string& claim : facts.conformance) conformance.push_back(claim);
    Append(json, "conformance", std::move(conformance));
    return json;
}

std::string JsonLine(const TJson& object) {
    return object.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

}  // namespace tallowin::facts
