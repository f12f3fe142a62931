// tallowin-cli info FILE...: what the window shows for each file, gathered the way the window
// gathers it: the quick open for the strings, dates, size, page count and encryption, the
// full load for the page size and the display settings. Files the quick reader cannot read
// but the full loader can repair are shown from the loaded document.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/display_texts.h"
#include "cli/command_registry.h"
#include "cli/exit_status.h"
#include "cli/json_writer.h"
#include "cli/password_options.h"
#include "cli/text_conversion.h"
#include "engine/api/document_facts.h"
#include "engine/api/pdf_library.h"
#include "engine/objects/file_stream.h"

namespace tallowin::cli {

namespace {

constexpr int32_t kErrorNotLoadable = 401;
constexpr int32_t kErrorNoStructure = 409;

// Everything one file shows, as the window's fields hold it.
struct TFileInformation {
    std::string title, subject, author, keywords, creator, producer, version;
    std::string created, modified;
    int64_t fileSize = 0;
    bool fileSizeKnown = false;
    int64_t pages = 0;
    bool pagesKnown = false;
    int32_t encryptionState = 0;
    int32_t encryptionCode = 0;
    double pageWidth = 0;
    double pageHeight = 0;
    int32_t pageLayout = 6;
    int32_t pageMode = 0;
    // Viewer preference options 1 to 6.
    bool preferences[6] = {};
    // The full load failed: page size and display settings are the blank document's.
    bool fullLoadFailed = false;
};

// The six viewer preferences in option order (1 to 6): JSON name and the window's caption.
struct TPreferenceName {
    const char* json;
    const char* caption;
};
constexpr TPreferenceName kPreferences[6] = {
    {"hide_toolbar", "Hide Toolbar"},
    {"hide_menubar", "Hide Menubar"},
    {"hide_window_ui", "Hide window user interface"},
    {"fit_window", "Resize window to first page size"},
    {"center_window", "Center window"},
    {"display_doc_title", "Display document title"},
};

int64_t IntegerOr(const std::u16string& text, int64_t fallback, bool* known = nullptr) {
    const auto value = app::ParseInteger(Utf16ToUtf8(text));
    if (known != nullptr) *known = value.has_value();
    return value.value_or(fallback);
}

void FillFromQuickHandle(TPDFLibrary& quick, int32_t handle, TFileInformation& info) {
    const auto key = [&](int32_t number) { return quick.QuickGetInformation(handle, number); };
    info.author = Utf16ToUtf8(key(2));
    info.title = Utf16ToUtf8(key(3));
    info.subject = Utf16ToUtf8(key(4));
    info.keywords = Utf16ToUtf8(key(5));
    info.creator = Utf16ToUtf8(key(6));
    info.producer = Utf16ToUtf8(key(7));
    info.version = Utf16ToUtf8(key(8));
    info.pages = IntegerOr(key(9), 0, &info.pagesKnown);
    info.created = Utf16ToUtf8(key(10));
    info.modified = Utf16ToUtf8(key(11));
    info.fileSize = IntegerOr(key(1), 0, &info.fileSizeKnown);
    info.encryptionState = static_cast<int32_t>(IntegerOr(key(20), 0));
    info.encryptionCode = static_cast<int32_t>(IntegerOr(key(30), 0));
}

// The facts of a file only the full loader reads: strings and dates through GetInformation
// (the dates therefore normalised), the page count from the page tree, the size from the
// file system.
void FillFromDocument(TPDFLibrary& full, const std::u16string& path, TFileInformation& info) {
    info.author = Utf16ToUtf8(full.GetInformation(1));
    info.title = Utf16ToUtf8(full.GetInformation(2));
    info.subject = Utf16ToUtf8(full.GetInformation(3));
    info.keywords = Utf16ToUtf8(full.GetInformation(4));
    info.creator = Utf16ToUtf8(full.GetInformation(5));
    info.producer = Utf16ToUtf8(full.GetInformation(6));
    info.version = Utf16ToUtf8(full.GetInformation(0));
    info.created = Utf16ToUtf8(full.GetInformation(7));
    info.modified = Utf16ToUtf8(full.GetInformation(8));
    std::error_code error;
    const auto size = std::filesystem::file_size(PathToUtf8(path), error);
    info.fileSizeKnown = !error;
    info.fileSize = error ? 0 : static_cast<int64_t>(size);
    const TDocumentFacts facts = SelectedDocumentFacts(full);
    info.pages = facts.pageCount;
    info.pagesKnown = true;
    info.encryptionState = facts.encryptionState;
    info.encryptionCode = facts.encryptionMethodCode;
}

void FillDisplaySettings(TPDFLibrary& full, TFileInformation& info) {
    info.pageWidth = full.PageWidth();
    info.pageHeight = full.PageHeight();
    info.pageLayout = full.GetPageLayout();
    info.pageMode = full.GetPageMode();
    for (int32_t option = 1; option <= 6; ++option)
        info.preferences[option - 1] = full.GetViewerPreference(option) == 1;
}

// True when the file can be opened for reading and is not a folder: a 401 of the quick
// reader then came from inside the file, which the full loader may still repair.
bool OpensForReading(const std::u16string& path) {
    const std::string name = PathToUtf8(path);
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) return false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Gathers one file; returns the exit status of its failure (and reports it) or kExitOk.
int Gather(const std::string& fileArgument, const std::u16string& password, bool passwordGiven,
           TFileInformation& info) {
    const std::u16string path = PathArgumentToUtf16(fileArgument);
    TPDFLibrary quick;
    TPDFLibrary full;
    const int32_t handle = quick.QuickOpenFile(path, password);
    if (handle != 0) {
        FillFromQuickHandle(quick, handle, info);
        quick.QuickCloseFile(handle);
        // As in the window: a failed load leaves the blank document, whose values are shown.
        info.fullLoadFailed = full.LoadFromFile(path, password) != 1;
    } else {
        const int32_t error = quick.ErrorCode();
        const bool repairable =
            error == kErrorNoStructure || (error == kErrorNotLoadable && OpensForReading(path));
        if (!repairable) return ReportOpenFailure(fileArgument, error, passwordGiven);
        if (full.LoadFromFile(path, password) != 1)
            return ReportOpenFailure(fileArgument, full.ErrorCode(), passwordGiven);
        FillFromDocument(full, path, info);
    }
    FillDisplaySettings(full, info);
    return kExitOk;
}

std::string JsonLine(const std::string& fileArgument, const TFileInformation& info) {
    const std::string path = Utf16ToUtf8(PathArgumentToUtf16(fileArgument));
    TJsonObjectWriter json;
    json.String("file", path);
    json.String("title", info.title);
    json.String("subject", info.subject);
    json.String("author", info.author);
    json.String("keywords", info.keywords);
    json.String("creator", info.creator);
    json.String("producer", info.producer);
    json.String("version", info.version);
    json.String("created", info.created);
    json.String("modified", info.modified);
    json.String("created_text", app::PdfDateText(info.created));
    json.String("modified_text", app::PdfDateText(info.modified));
    json.Integer("file_size", info.fileSize);
    json.String("file_size_text",
                info.fileSizeKnown ? app::FileSizeText(info.fileSize) : app::kNotAvailable);
    json.Integer("pages", info.pages);
    json.Real("page_width", info.pageWidth);
    json.Real("page_height", info.pageHeight);
    json.String("paper_size", app::PaperSizeText(info.pageWidth, info.pageHeight));
    json.Boolean("encrypted", info.encryptionState != 0);
    json.Integer("encryption_code", info.encryptionCode);
    json.String("encryption", app::EncryptionText(info.encryptionState, info.encryptionCode));
    json.Integer("page_layout", info.pageLayout);
    json.String("page_layout_text", app::PageLayoutText(info.pageLayout));
    json.Integer("page_mode", info.pageMode);
    json.String("page_mode_text", app::PageModeText(info.pageMode));
    TJsonObjectWriter preferences;
    for (int32_t i = 0; i < 6; ++i) preferences.Boolean(kPreferences[i].json, info.preferences[i]);
    json.Object("viewer_preferences", preferences);
    return json.Text() + '\n';
}

std::string TextBlock(const std::string& fileArgument, const TFileInformation& info) {
    std::string out;
    const auto line = [&](const std::string& caption, const std::string& value) {
        const std::string label = caption + ":";
        out += label + std::string(label.size() < 34 ? 34 - label.size() : 1, ' ') +
               EscapeForLine(value) + '\n';
    };
    line("File Name", Utf16ToUtf8(PathArgumentToUtf16(fileArgument)));
    line("Title", info.title);
    line("Subject", info.subject);
    line("Author", info.author);
    line("Keywords", info.keywords);
    line("Creator", info.creator);
    line("Producer", info.producer);
    line("PDF Version", info.version);
    line("CreateDate", app::PdfDateText(info.created));
    line("ModifyDate", app::PdfDateText(info.modified));
    line("File Size", info.fileSizeKnown ? app::FileSizeText(info.fileSize) : app::kNotAvailable);
    line("Pages",
         info.pagesKnown ? app::PageCountText(std::to_string(info.pages)) : app::kNotAvailable);
    line("Paper Size", app::PaperSizeText(info.pageWidth, info.pageHeight));
    line("Encryption", app::EncryptionText(info.encryptionState, info.encryptionCode));
    line("Page Layout", app::PageLayoutText(info.pageLayout));
    line("Page Mode", app::PageModeText(info.pageMode));
    for (int32_t i = 0; i < 6; ++i)
        line(kPreferences[i].caption, info.preferences[i] ? "yes" : "no");
    return out;
}

const char* const kInfoHelp =
    "Usage: tallowin-cli info [OPTIONS] FILE...\n"
    "\n"
    "Prints what the window shows for each FILE: the six information strings, the PDF\n"
    "version, the creation and modification dates, the file size, the page count, the size\n"
    "of the first page, the encryption method, the page layout, the page mode and six viewer\n"
    "preferences. Files are separated by a blank line. Control characters and backslashes\n"
    "inside a text are written as \\n, \\r, \\t, \\xHH and \\\\ so that every fact stays on\n"
    "one line. The same password is tried for every FILE.\n"
    "\n"
    "Options:\n"
    "  --json                one JSON object per FILE, on one line each, with the members\n"
    "                        file, title, subject, author, keywords, creator, producer,\n"
    "                        version, created, modified (PDF dates as stored), created_text,\n"
    "                        modified_text, file_size, file_size_text, pages, page_width,\n"
    "                        page_height (points), paper_size, encrypted, encryption_code,\n"
    "                        encryption, page_layout (0-6), page_layout_text, page_mode\n"
    "                        (0-5), page_mode_text and viewer_preferences (hide_toolbar,\n"
    "                        hide_menubar, hide_window_ui, fit_window, center_window,\n"
    "                        display_doc_title)\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a FILE that begins with -)\n"
    "\n"
    "A file that cannot be shown is reported on standard error and the others are still\n"
    "shown; the exit status is then that of the first such file.\n";

std::string InfoHelp() {
    return std::string(kInfoHelp) + '\n' + PasswordOptionsHelp();
}

int RunInfo(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    std::vector<std::string> files;
    bool json = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (TakeFileArgument(arg, optionsEnded, files)) continue;
        if (arg == "-h" || arg == "--help") {
            std::cout << InfoHelp();
            return kExitOk;
        } else if (arg == "--json") {
            json = true;
        } else if (const auto status = TakePasswordOption("info", args, i, passwordOptions)) {
            return *status;
        }
    }
    if (files.empty()) return UsageError("info", "no FILE given");
    std::string password;
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;
    const std::u16string password16 = PasswordToUtf16(password);

    int status = kExitOk;
    bool first = true;
    for (const std::string& file : files) {
        TFileInformation info;
        const int fileStatus = Gather(file, password16, !password.empty(), info);
        if (fileStatus != kExitOk) {
            if (status == kExitOk) status = fileStatus;
            continue;
        }
        if (json) {
            std::cout << JsonLine(file, info);
        } else {
            if (!first) std::cout << '\n';
            std::cout << TextBlock(file, info);
        }
        std::cout.flush();
        first = false;
        if (info.fullLoadFailed) {
            PrintError(file +
                       ": the whole document could not be loaded; page size and display "
                       "settings are the defaults");
        }
    }
    if (!std::cout) return kExitFile;
    return status;
}

const TCliCommandRegistrar kInfoRegistrar({"info", "show what the window shows for PDF files",
                                           InfoHelp(), RunInfo});

}  // namespace

}  // namespace tallowin::cli
