// tallowin-cli info PATH...: what the window shows for each file, gathered on the facts path
// every face shares (facts/file_facts.h) and written as labelled text or as one JSON object
// per line (facts/info_json.h).
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/batch_runner.h"
#include "cli/command_registry.h"
#include "cli/exit_status.h"
#include "cli/password_options.h"
#include "cli/revision_option.h"
#include "cli/text_conversion.h"
#include "facts/display_texts.h"
#include "facts/document_fields.h"
#include "facts/fields_json.h"
#include "facts/file_facts.h"
#include "facts/hidden_metadata.h"
#include "facts/info_json.h"
#include "facts/save_choice.h"

namespace tallowin::cli {

namespace {

using facts::TFileFacts;

// The six viewer preferences in option order (1 to 6): the window's captions.
constexpr const char* kPreferenceCaptions[facts::kViewerPreferenceCount] = {
    "Hide Toolbar",
    "Hide Menubar",
    "Hide window user interface",
    "Resize window to first page size",
    "Center window",
    "Display document title",
};

// One text for the encryption line, built from the state, the method code and the key length
// together.
std::string EncryptionOf(const TFileFacts& info) {
    return facts::EncryptionText(info.encryptionState, info.encryptionCode, info.keyLength);
}

// Builds the labelled text block of one file, one fact a line; optional facts add lines only when
// present, so the block's length varies from file to file.
std::string TextBlock(const std::string& fileArgument, const TFileFacts& info) {
    std::string out;
    const auto line = [&](const std::string& caption, const std::string& value) {
        const std::string label = caption + ":";
        // Pads the label to 34 columns: "File Name:" is 10 characters, gets 24 spaces, and its
        // value starts in column 35; a label of 34 characters or more gets a single space instead.
        out += label + std::string(label.size() < 34 ? 34 - label.size() : 1, ' ') +
               EscapeForLine(value) + '\n';
    };
    // The file name is shown as the user wrote it, passed through UTF-16 to UTF-8 and escaped like
    // every other value.
    line("File Name", Utf16ToUtf8(PathArgumentToUtf16(fileArgument)));
    line("Title", Utf16ToUtf8(info.title));
    line("Subject", Utf16ToUtf8(info.subject));
    line("Author", Utf16ToUtf8(info.author));
    line("Keywords", Utf16ToUtf8(info.keywords));
    line("Creator", Utf16ToUtf8(info.creator));
    line("Producer", Utf16ToUtf8(info.producer));
    line("PDF Version", Utf16ToUtf8(info.version));
    line("CreateDate", Utf16ToUtf8(facts::PdfDateText(info.created)));
    line("ModifyDate", Utf16ToUtf8(facts::PdfDateText(info.modified)));
    // A size or page count that could not be determined shows the not-available text instead of a
    // number.
    line("File Size", info.fileSize ? facts::FileSizeText(*info.fileSize) : facts::kNotAvailable);
    line("Pages",
         info.pages ? facts::PageCountText(std::to_string(*info.pages)) : facts::kNotAvailable);
    line("Paper Size", facts::PaperSizeText(info.pageWidth, info.pageHeight));
    line("Encryption", EncryptionOf(info));
    // Signature, certification and conformance lines appear only when the file has them.
    if (info.signatures > 0) line("Signed", facts::SignatureCountText(info.signatures));
    if (info.certification > 0) line("Certified", facts::CertificationText(info.certification));
    if (!info.conformance.empty()) line("Conformance", facts::ConformanceText(info.conformance));
    line("Page Layout", facts::PageLayoutText(info.pageLayout));
    line("Page Mode", facts::PageModeText(info.pageMode));
    // Index i pairs the i-th caption of kPreferenceCaptions with the i-th flag, so both must keep
    // the same order.
    for (int32_t i = 0; i < facts::kViewerPreferenceCount; ++i)
        line(kPreferenceCaptions[i], info.preferences[i] ? "yes" : "no");
    // Shown only for a file that needed them, one line each.
    for (size_t i = 0; i < info.repairs.size(); ++i) {
        const std::string repair = Utf16ToUtf8(info.repairs[i]);
        // The first repair carries the caption; the rest are indented 34 spaces so they line up
        // under it in the value column.
        if (i == 0) {
            line("Repairs", repair);
        } else {
            out += std::string(34, ' ') + EscapeForLine(repair) + '\n';
        }
    }
    return out;
}

// Suffix that tells a Bag from a Seq in the label; every other form gets none.
const char* FormName(facts::TXmpForm form) {
    switch (form) {
        case facts::TXmpForm::Bag: return " (Bag)";
        case facts::TXmpForm::Seq: return " (Seq)";
        default: return "";
    }
}

// Every /Info entry and XMP property, one labelled line a value; a list's items and an
// alternative's languages each on a line of their own.
std::string FieldsBlock(const facts::TDocumentFields& fields) {
    std::string out;
    // Same 34-column padding as TextBlock, so values from both blocks line up.
    const auto line = [&](const std::string& caption, const std::u16string& value) {
        const std::string label = caption + ":";
        out += label + std::string(label.size() < 34 ? 34 - label.size() : 1, ' ') +
               EscapeForLine(Utf16ToUtf8(value)) + '\n';
    };
    for (const facts::TInfoField& entry : fields.info) {
        // A type, when set, is shown in parentheses after the key.
        const std::string type = entry.type.empty() ? "" : " (" + entry.type + ")";
        line("Info " + EscapeForLine(entry.key) + type, entry.text);
    }
    for (const facts::TXmpField& field : fields.xmp) {
        const std::string name = "XMP " + EscapeForLine(field.path);
        if (field.form == facts::TXmpForm::Alt) {
            // Languages and values are paired by index; the loop stops at the shorter list, so a
            // value without a language is not shown.
            for (size_t i = 0; i < field.values.size() && i < field.languages.size(); ++i)
                line(name + "[" + EscapeForLine(field.languages[i]) + "]", field.values[i]);
        } else if (field.form == facts::TXmpForm::Simple) {
            // A simple property with no value still gets a line, with an empty value.
            line(name, field.values.empty() ? std::u16string() : field.values[0]);
        } else if (field.values.empty()) {
            // An empty list still gets one line showing its form, so the property does not vanish
            // from the output.
            line(name + FormName(field.form), u"");
        } else {
            // Each item of a list repeats the property name and form on its own line.
            for (const std::u16string& value : field.values)
                line(name + FormName(field.form), value);
        }
    }
    // An unreadable packet is reported as a value line rather than as an error.
    if (fields.xmpUnreadable) line("XMP", u"(the packet cannot be read)");
    return out;
}

// One line a place: its kind, where it is and what it says.
std::string HiddenBlock(const std::vector<THiddenPlace>& places) {
    std::string out;
    // The header counts the places by kind; an empty count text means none were found.
    const std::string counted = facts::HiddenPlacesText(facts::CountedHiddenPlaces(places));
    out += (counted.empty() ? std::string("No hidden metadata") : counted) + '\n';
    for (const THiddenPlace& place : places) {
        const std::string label = place.kind + ":";
        // Two spaces of indent plus padding to 32 put the values in column 35, the same column as
        // the other blocks.
        out += "  " + label + std::string(label.size() < 32 ? 32 - label.size() : 1, ' ') +
               EscapeForLine(place.where) + ": " + EscapeForLine(place.what) + '\n';
    }
    return out;
}

// The statuses listed here are those of exit_status.h: kExitUsage 1, kExitFile 2 and kExitPassword
// 3.
const char* const kInfoHelp =
    "Usage: tallowin-cli info [OPTIONS] PATH...\n"
    "\n"
    "Prints what the window shows for each PDF file: the six information strings, the PDF\n"
    "version, the creation and modification dates, the file size, the page count, the size\n"
    "of the first page, the encryption method, the page layout, the page mode and six viewer\n"
    "preferences. Files are separated by a blank line. Control characters and backslashes\n"
    "inside a text are written as \\n, \\r, \\t, \\xHH and \\\\ so that every fact stays on\n"
    "one line. The same password is tried for every file.\n"
    "\n"
    "Options:\n"
    "  --json                one JSON object per file, on one line each, with the members\n"
    "                        file, title, subject, author, keywords, creator, producer,\n"
    "                        version, created, modified (PDF dates as stored), created_text,\n"
    "                        modified_text, file_size, file_size_text, pages, page_width,\n"
    "                        page_height (points), paper_size (\"595.28 x 841.89 pt (A4)\"),\n"
    "                        paper_name (A4, Letter ...; null for other sizes), encrypted,\n"
    "                        encryption_code, encryption, page_layout (0-6),\n"
    "                        page_layout_text, page_mode\n"
    "                        (0-5), page_mode_text and viewer_preferences (hide_toolbar,\n"
    "                        hide_menubar, hide_window_ui, fit_window, center_window,\n"
    "                        display_doc_title), and repairs (what was repaired in a\n"
    "                        damaged file, one sentence each; [] for a sound file),\n"
    "                        signatures (signature fields that hold a signature) and\n"
    "                        certified (null, or the certification's level: 1 no\n"
    "                        changes, 2 form filling and signing, 3 also annotations); a file\n"
    "                        name that is not UTF-8 shows U+FFFD in file and is given whole\n"
    "                        in file_bytes (its bytes in hexadecimal);\n"
    "                        'set --from-json' reads these lines back\n"
    "  --all                 also every information entry (custom keys too; a value that is\n"
    "                        no text string shows its type) and every XMP property (lists\n"
    "                        item by item, alternatives by language, structures by path); with\n"
    "                        --json as the members info, xmp, xmp_ns and xmp_unreadable, which\n"
    "                        'set --from-json' reads back (a line read back unchanged changes\n"
    "                        nothing)\n"
    "  --hidden              also every place where metadata is kept outside the\n"
    "                        information dictionary and the document's XMP: XMP on pages,\n"
    "                        images and other objects (xmp), EXIF, XMP, IPTC and comments\n"
    "                        inside JPEG images (jpeg-exif, jpeg-xmp, jpeg-iptc,\n"
    "                        jpeg-comment), piece-info, spider-info, thumbnail, pdftex,\n"
    "                        annotation-author, attachment-dates, thread-info,\n"
    "                        creator-info, jpx-metadata, revisions, unreferenced and\n"
    "                        document-id; one line each (kind, where, an excerpt), with\n"
    "                        --json as the member hidden, a list of {kind, where, what}\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a PATH that begins with -)\n"
    "\n"
    "Exit status: 0 every file shown; 1 wrong usage; 2 a file is missing, unreadable or not\n"
    "a PDF file; 3 a file needs a password, the given one is wrong, or it is encrypted for\n"
    "certificates; with several files the highest of these.\n";

// The command's own help followed by the shared revision, batch and password option helps, each
// after a blank line; used both for --help and for the registry entry.
std::string InfoHelp() {
    return std::string(kInfoHelp) + '\n' + RevisionOptionHelp() + '\n' + BatchOptionsHelp() +
           '\n' + PasswordOptionsHelp();
}

// Works on one file and returns its outcome without printing, so RunBatch can write outcomes in
// file order; it calls the facts reader, then the fields reader with all, then the hidden-metadata
// reader with hidden.
TFileOutcome ShowOne(const std::string& file, const std::u16string& password, bool passwordGiven,
                     bool json, bool all, bool hidden, std::optional<int32_t> revision) {
    TFileOutcome outcome;
    // Stays -1 unless RevisionReadEnd sets it; the same value goes to GatherFileFacts and
    // ReadDocumentFields.
    int64_t end = -1;
    // On failure the outcome is returned as RevisionReadEnd left it.
    if (!RevisionReadEnd(file, password, passwordGiven, revision, end, outcome)) return outcome;
    const facts::TFactsResult result =
        facts::GatherFileFacts(PathArgumentToUtf16(file), password, {}, end);
    if (result.failure != facts::TFactsFailure::None) {
        outcome.status =
            DescribeFactsFailure(file, result.failure, result.reason, passwordGiven, outcome.err);
        return outcome;
    }
    facts::TJson object;
    // In JSON mode the object is built up across the steps below and written only at the end; in
    // text mode each block is appended to out as it is made.
    if (json) object = facts::InfoJson(file, result.facts);
    if (!json) outcome.out = TextBlock(file, result.facts);
    if (all) {
        const facts::TFieldsResult fields =
            facts::ReadDocumentFields(PathArgumentToUtf16(file), result.password, {}, end);
        if (json) facts::PutFieldsJson(object, fields.fields);
        if (!json) outcome.out += FieldsBlock(fields.fields);
    }
    if (hidden) {
        const facts::THiddenFacts found =
            facts::ReadHiddenMetadata(PathArgumentToUtf16(file), result.password);
        // NotPdf from the hidden reader is only a warning: the facts already gathered stand,
        // hidden becomes null in JSON, and the status is left unchanged.
        if (found.failure == facts::TFactsFailure::NotPdf) {
            // The facts came from the quick reader; the objects themselves cannot be walked.
            if (json) object["hidden"] = nullptr;
            if (!json) outcome.out += "Hidden metadata: not known (the document cannot be loaded)\n";
            outcome.err += ErrorLine(file + ": the whole document could not be loaded; its hidden "
                                            "metadata is not known");
        } else if (found.failure != facts::TFactsFailure::None) {
            // Any other failure discards what was gathered: the status and error line replace the
            // output, and the full-load warning below is not added.
            outcome.status = DescribeFactsFailure(file, found.failure, found.reason,
                                                  passwordGiven, outcome.err);
            outcome.out.clear();
            return outcome;
        } else {
            if (json) object["hidden"] = facts::HiddenJson(found.places);
            if (!json) outcome.out += HiddenBlock(found.places);
        }
    }
    // Replaces out with the single JSON line; nothing was written to out before in JSON mode.
    if (json) outcome.out = facts::JsonLine(object) + '\n';
    // Reported even though the facts were shown, since page size and display settings are then the
    // defaults.
    if (result.facts.fullLoadFailed) {
        outcome.err += ErrorLine(file +
                                ": the whole document could not be loaded; page size and "
                                "display settings are the defaults");
    }
    return outcome;
}

// Parses the options, collects the files, then resolves the password; each step that fails returns
// its status before any file is worked on.
int RunInfo(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    TBatchOptions batchOptions;
    std::vector<std::string> paths;
    bool json = false;
    bool all = false;
    std::optional<int32_t> revision;
    bool hidden = false;
    TOptions options{FlagOption("json", 0, json), FlagOption("all", 0, all),
                     FlagOption("hidden", 0, hidden), RevisionOption(revision)};
    AddBatchOptions(options, batchOptions);
    AddPasswordOptions(options, passwordOptions);
    if (const auto status = ParseOptions("info", InfoHelp(), args, options, paths)) return *status;
    TFileList list;
    if (const auto status = CollectCommandFiles("info", paths, batchOptions, passwordOptions, list))
        return *status;
    std::string password;
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;
    const std::u16string password16 = PasswordToUtf16(password);
    // An empty password counts as none, so a failure reads "password required" rather than "wrong
    // password".
    const bool passwordGiven = !password.empty();
    // Text mode puts a blank line between files that printed something; JSON needs no separator,
    // since each object already ends its own line.
    return RunBatch(list, {JobCount(batchOptions), json ? "" : "\n"},
                    [&](size_t, const std::string& file) {
                        return ShowOne(file, password16, passwordGiven, json, all, hidden,
                                       revision);
                    });
}

// Registers the command during static initialisation, before main runs; the registry keeps its
// list in a function-local static, so the list exists when this runs.
const TCliCommandRegistrar kInfoRegistrar({"info", "show what the window shows for PDF files",
                                           InfoHelp(), RunInfo});

}  // namespace

}  // namespace tallowin::cli
