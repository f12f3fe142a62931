// Showing a file: the quick facts first, then what needs the whole document.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/frm_Main.h"
#include "app/untCommon.h"
#include "app/utf_text.h"
#include "engine/api/document_facts.h"
#include "engine/api/pdf_library.h"

namespace tallowin::app {

namespace {

constexpr int32_t kErrorUnreadable = 401;
constexpr int32_t kErrorPassword = 404;
constexpr int32_t kErrorNoStructure = 409;

// Closes the quick handle however showing ends.
class TQuickHandleCloser {
  public:
    TQuickHandleCloser(TPDFLibrary& library, int32_t& handle)
        : library_(library), handle_(handle) {}
    ~TQuickHandleCloser() {
        if (handle_ != 0) library_.QuickCloseFile(handle_);
    }
    TQuickHandleCloser(const TQuickHandleCloser&) = delete;
    TQuickHandleCloser& operator=(const TQuickHandleCloser&) = delete;

  private:
    TPDFLibrary& library_;
    int32_t& handle_;
};

// Why a file cannot be opened for reading, or empty when it can.
std::string OpenFailureReason(const std::u16string& path) {
    const std::string name = ToUtf8(path);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    std::error_code error;
    if (std::filesystem::is_directory(ToPath(path), error)) return std::strerror(EISDIR);
    return {};
}

std::string Quoted(const std::u16string& path) {
    return "\"" + ToUtf8(path) + "\"";
}

}  // namespace

void TfrmMain::ShowFileInfo(const std::u16string& path, const std::u16string& firstPassword) {
    currentPassword_.clear();
    TPDFLibrary quick;
    // Page sizes stay in points: the blank document that answers after a failed load then
    // reports 612 x 792 like any loaded Letter page would.
    TPDFLibrary full;
    int32_t handle = 0;
    TQuickHandleCloser closer(quick, handle);

    const bool fromQuick = OpenForShowing(quick, handle, full, path, firstPassword);

    ResetFields();
    view_.SetText(TControl::Edit1, path);
    if (fromQuick) {
        FillFromQuickHandle(quick, handle);
        // A failed load leaves the blank document selected; its values are shown then.
        full.LoadFromFile(path, currentPassword_);
    } else {
        FillFromDocument(full, path);
    }
    FillDisplaySettings(full);
}

bool TfrmMain::OpenForShowing(TPDFLibrary& quick, int32_t& handle, TPDFLibrary& full,
                              const std::u16string& path, const std::u16string& firstPassword) {
    std::u16string password = firstPassword;
    bool useFullLoader = false;
    for (;;) {
        int32_t error = 0;
        if (!useFullLoader) {
            handle = quick.QuickOpenFile(path, password);
            if (handle != 0) break;
            error = quick.ErrorCode();
            // The quick reader gives up on damaged structure; the full loader can rebuild it.
            if (error == kErrorNoStructure ||
                (error == kErrorUnreadable && OpenFailureReason(path).empty())) {
                useFullLoader = true;
                continue;
            }
        } else {
            if (full.LoadFromFile(path, password) == 1) break;
            error = full.ErrorCode();
        }
        // Only a refused password brings the prompt (back); other failures are explained once.
        if (error != kErrorPassword) {
            ReportUnreadable(path);
            throw EAbortSilently();
        }
        const auto typed = view_.RunPasswordPrompt(path);
        if (!typed) throw EAbortSilently();
        password = *typed;
        currentPassword_ = password;
    }
    currentPassword_ = password;
    return !useFullLoader;
}

void TfrmMain::ReportUnreadable(const std::u16string& path) {
    std::error_code error;
    std::string text;
    if (!std::filesystem::exists(ToPath(path), error)) {
        text = Quoted(path) + " does not exist.";
    } else if (const std::string reason = OpenFailureReason(path); !reason.empty()) {
        text = Quoted(path) + " cannot be read: " + reason + ".";
    } else {
        text = Quoted(path) + " is not a PDF file, or it is too damaged to be read.";
    }
    ShowMessageBox(text, kMessageError);
}

void TfrmMain::ResetFields() {
    const std::u16string notAvailable = ToUtf16(kNotAvailable);
    view_.SetText(TControl::Edit1, notAvailable);
    for (TControl edit : {TControl::Edit2, TControl::Edit3, TControl::Edit4, TControl::Edit5,
                          TControl::Edit6, TControl::Edit7, TControl::Edit8})
        view_.SetText(edit, u"");
    for (TControl label : {TControl::Label21, TControl::Label22, TControl::Label12,
                           TControl::Label14, TControl::Label16, TControl::Label18})
        view_.SetText(label, notAvailable);
}

void TfrmMain::FillFromQuickHandle(TPDFLibrary& quick, int32_t handle) {
    const auto key = [&](int32_t number) { return quick.QuickGetInformation(handle, number); };
    // Title, Subject, Author, Keywords, Creator, Producer, version.
    const std::pair<TControl, int32_t> edits[] = {
        {TControl::Edit2, 3}, {TControl::Edit3, 4}, {TControl::Edit4, 2}, {TControl::Edit5, 5},
        {TControl::Edit6, 6}, {TControl::Edit7, 7}, {TControl::Edit8, 8}};
    for (const auto& [edit, number] : edits) view_.SetText(edit, key(number));

    view_.SetText(TControl::Label21, PdfDateText(key(10)));
    view_.SetText(TControl::Label22, PdfDateText(key(11)));
    // Key 1 is the full 64-bit size, so files of 2 GiB and more show their true size.
    const auto size = ParseInteger(ToUtf8(key(1)));
    SetText(TControl::Label12, size ? FileSizeText(*size, numberFormat_) : kNotAvailable);
    SetText(TControl::Label14, PageCountText(ToUtf8(key(9))));
    SetText(TControl::Label18, EncryptionText(ToUtf8(key(20)), ToUtf8(key(30))));
}

void TfrmMain::FillFromDocument(TPDFLibrary& full, const std::u16string& path) {
    // Keys of GetInformation: 1 Author, 2 Title, 3 Subject, 4 Keywords, 5 Creator, 6 Producer.
    const std::pair<TControl, int32_t> edits[] = {
        {TControl::Edit2, 2}, {TControl::Edit3, 3}, {TControl::Edit4, 1}, {TControl::Edit5, 4},
        {TControl::Edit6, 5}, {TControl::Edit7, 6}, {TControl::Edit8, 0}};
    for (const auto& [edit, number] : edits) view_.SetText(edit, full.GetInformation(number));

    view_.SetText(TControl::Label21, PdfDateText(full.GetInformation(7)));
    view_.SetText(TControl::Label22, PdfDateText(full.GetInformation(8)));
    std::error_code error;
    const auto size = std::filesystem::file_size(ToPath(path), error);
    if (!error) SetText(TControl::Label12, FileSizeText(static_cast<int64_t>(size), numberFormat_));
    const TDocumentFacts facts = SelectedDocumentFacts(full);
    SetText(TControl::Label14, PageCountText(std::to_string(facts.pageCount)));
    SetText(TControl::Label18, EncryptionText(facts.encryptionState, facts.encryptionMethodCode));
}

void TfrmMain::FillDisplaySettings(TPDFLibrary& full) {
    SetText(TControl::Label16, PaperSizeText(full.PageWidth(), full.PageHeight(), numberFormat_));

    const TControl layoutControls[] = {
        TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3, TControl::CheckBox4,
        TControl::CheckBox5, TControl::CheckBox6, TControl::ComboBox1, TControl::ComboBox2};
    // Filling the controls must not look like the user touching them.
    for (TControl control : layoutControls) view_.SetHandlerAttached(control, false);

    // HideToolbar, HideMenubar, HideWindowUI, DisplayDocTitle, FitWindow, CenterWindow.
    const std::pair<TControl, int32_t> boxes[] = {
        {TControl::CheckBox1, 1}, {TControl::CheckBox2, 2}, {TControl::CheckBox3, 3},
        {TControl::CheckBox4, 6}, {TControl::CheckBox5, 4}, {TControl::CheckBox6, 5}};
    for (const auto& [box, option] : boxes)
        view_.SetChecked(box, full.GetViewerPreference(option) == 1);
    view_.SetItemIndex(TControl::ComboBox1, full.GetPageLayout());
    view_.SetItemIndex(TControl::ComboBox2, PageModeIndex(full.GetPageMode()));

    for (TControl control : layoutControls) view_.SetHandlerAttached(control, true);
}

}  // namespace tallowin::app
