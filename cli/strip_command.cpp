// tallowin-cli strip PATH... [-o OUT]: removes the document information and the XMP metadata
// of each file and saves it, in place unless -o names another file. Nothing else is written
// differently; an encrypted file stays encrypted with the same settings.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/batch_runner.h"
#include "cli/command_registry.h"
#include "cli/edit_outcome.h"
#include "cli/exit_status.h"
#include "cli/password_options.h"
#include "cli/same_file_turns.h"
#include "cli/save_options.h"
#include "cli/save_wait_notice.h"
#include "cli/text_conversion.h"
#include "facts/file_edits.h"
#include "facts/hidden_metadata.h"

namespace tallowin::cli {

namespace {

// Strips one file with the plain strip. output is empty when -o was not given; the outcome then
// names the input file as the file written. passwordGiven is handed on to EditOutcome with the
// engine's result.
TFileOutcome StripOne(const std::string& file, const std::string& output,
                      const std::u16string& password, bool passwordGiven,
                      const facts::TSaveRequest& request) {
    const facts::TEditResult result = facts::StripMetadata(
        PathArgumentToUtf16(file), PathArgumentToUtf16(output), password, request);
    return EditOutcome(file, output.empty() ? file : output, result, passwordGiven);
}

// The --hidden variant: the same arguments plus the kinds to keep. The edit part of its result is
// reported exactly as StripOne reports its result.
TFileOutcome StripHiddenOne(const std::string& file, const std::string& output,
                            const std::u16string& password, bool passwordGiven,
                            const std::vector<std::string>& keep,
                            const facts::TSaveRequest& request) {
    const facts::THiddenStripResult result = facts::StripHiddenMetadata(
        PathArgumentToUtf16(file), PathArgumentToUtf16(output), password, keep, request);
    TFileOutcome outcome =
        EditOutcome(file, output.empty() ? file : output, result.edit, passwordGiven);
    // Warnings and the /ID note are added only to a successful outcome; a failed one is returned
    // as EditOutcome made it.
    if (outcome.status != kExitOk) return outcome;
    // Each item the engine reports as kept, such as an image that could not be walked or a kind a
    // claimed standard needs, becomes its own warning line prefixed with the file name.
    for (const std::string& kept : result.kept)
        outcome.err += ErrorLine("warning: " + file + ": " + kept);
    // The note is assigned to out, replacing whatever EditOutcome put there.
    if (result.idFirstPartKept)
        outcome.out = file + ": the first /ID string is kept: the encryption key is made from it\n";
    return outcome;
}

const char* const kStripHelp =
    "Usage: tallowin-cli strip [OPTIONS] PATH...\n"
    "\n"
    "Removes every entry of the document information dictionary (Title, Author, dates,\n"
    "...) and the document's XMP metadata stream from each PDF file and saves it, in place\n"
    "unless -o is given. No new modification date is written. Objects that nothing refers\n"
    "to any more (old copies of the metadata) are not written either, so the removed values\n"
    "appear nowhere in the saved file. Everything else reads back as it was; an encrypted\n"
    "file stays encrypted with the same settings. Each file is written beside its target\n"
    "and put in its place only when complete. A file without write permission is not\n"
    "replaced unless --force is given.\n"
    "\n"
    "A file that claims a standard keeps what the claim needs, and standard error says\n"
    "what was kept: PDF/A keeps a packet with its identification (pdfaid, and pdfuaid\n"
    "where present) and the extension schemas still used anywhere in the file; PDF/UA also\n"
    "keeps dc:title; PDF/X keeps GTS_PDFXVersion, GTS_PDFXConformance, Title and Trapped\n"
    "in /Info. --hidden keeps the same.\n"
    "\n"
    "A signed file cannot both lose its old values and keep its signatures valid: it is\n"
    "refused unless --incremental (the removal is appended, the signatures stay valid and\n"
    "the old values stay readable in the signed revision) or --break-signatures (written\n"
    "anew without the old values; the signatures are no longer valid) is given.\n"
    "\n"
    "With --hidden, every place where metadata is kept outside the information dictionary\n"
    "and the document's XMP (see 'info --hidden') goes too: XMP streams on pages, images and\n"
    "other objects; EXIF, XMP, IPTC, comments and other application segments of JPEG images,\n"
    "cut without decoding the image; /PieceInfo, /SpiderInfo, page thumbnails, pdfTeX's\n"
    "/PTEX entries, the authors and dates of notes, attachments' dates, article threads'\n"
    "information, optional content /CreatorInfo, XML and UUID boxes of JPEG 2000 images;\n"
    "earlier revisions and unreferenced objects are not written; /ID is written anew (in a\n"
    "file encrypted with RC4 or AES-128 its first string stays: the key is made from it).\n"
    "Every page draws and reads as before. An image whose data cannot be walked is kept as\n"
    "it is and named on standard error.\n"
    "\n"
    "Options:\n"
    "  --hidden              also remove the metadata kept elsewhere in the file\n"
    "  --keep KIND,...       with --hidden: keep these kinds (as 'info --hidden' names them;\n"
    "                        revisions and unreferenced cannot be kept)\n"
    "  -o, --output OUT      write to OUT instead of replacing the file (one file only)\n"
    "  --incremental         append the removal to the file instead of writing it anew;\n"
    "                        the old values stay readable in the earlier revision\n"
    "  --break-signatures    write a signed file anew without the old values: its\n"
    "                        signatures are no longer valid\n"
    "  -f, --force           also replace files without write permission (read-only), and\n"
    "                        append to certified files\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a PATH that begins with -)\n"
    "\n"
    "Exit status: 0 stripped; 1 wrong usage; 2 a file is missing, unreadable or not a PDF\n"
    "file; 3 a password is needed, the given one is wrong, or the file is encrypted for\n"
    "certificates; 4 saving failed; with several files the highest of these.\n";

// Builds the full help: this command's text, then the batch options, then the password options,
// with an empty line between the blocks. ParseOptions and the registrar both receive it.
std::string StripHelp() {
    return std::string(kStripHelp) + '\n' + BatchOptionsHelp() + '\n' + PasswordOptionsHelp();
}

// Parses and checks the options, builds the file list and resolves the password once, then strips
// every file through RunBatch. It returns the status given by ParseOptions, by a usage check or by
// the batch.
int RunStrip(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    TBatchOptions batchOptions;
    std::vector<std::string> paths;
    std::optional<std::string> output;
    facts::TSaveRequest request;
    // One save request is shared by every job. Its defaults are set before AddSaveOptions
    // registers the options that act on the same request.
    request.watcher = &SaveWaitNotice();
    request.keepReadOnly = true;
    bool hidden = false;
    std::optional<std::string> keepList;
    TOptions options{ValueOption("output", 'o', output), FlagOption("hidden", 0, hidden),
                     ValueOption("keep", 0, keepList)};
    AddSaveOptions(options, request);
    AddBatchOptions(options, batchOptions);
    AddPasswordOptions(options, passwordOptions);
    // A status here means the run ends now, with help shown or wrong usage; no status means the
    // run goes on.
    if (const auto status = ParseOptions("strip", StripHelp(), args, options, paths))
        return *status;
    // An empty -o must be refused. The jobs pass output.value_or(""), and an empty output is taken
    // as no -o, so the file would be replaced in place.
    if (output && output->empty()) return UsageError("strip", "-o needs a file name");
    std::vector<std::string> keep;
    if (keepList) {
        // The kinds are parsed only when --keep is given. --keep without --hidden is a usage error
        // even when its list is valid.
        if (!hidden) return UsageError("strip", "--keep needs --hidden");
        std::string error;
        if (!facts::ParseHiddenKinds(*keepList, keep, error))
            return UsageError("strip", "--keep: " + error);
    }
    TFileList list;
    if (const auto status =
            CollectCommandFiles("strip", paths, batchOptions, passwordOptions, list))
        return *status;
    // -o takes one file only. A list marked many, or holding any count other than one, is refused.
    // The check comes after the files are collected because only then is the count known.
    if (output && (list.many || list.items.size() != 1))
        return UsageError("strip", "-o needs exactly one FILE");
    std::string password;
    // A password that cannot be resolved ends the run with the usage status;
    // ResolvePasswordOrReport does the reporting.
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;
    const std::u16string password16 = PasswordToUtf16(password);
    // An empty password counts as none given.
    const bool passwordGiven = !password.empty();
    // Built once from the whole list and shared by the jobs. Each job constructs a turn for its
    // own index and holds it until the lambda returns.
    TSameFileTurns turns(list);
    // The job count comes from the batch options. The lambda receives each file's index in the
    // list and its name.
    return RunBatch(list, {JobCount(batchOptions), ""}, [&](size_t index, const std::string& file) {
        const TSameFileTurns::TTurn turn(turns, index);
        // keep is empty unless --keep was given, and the checks above allow --keep only with
        // --hidden.
        if (hidden)
            return StripHiddenOne(file, output.value_or(""), password16, passwordGiven, keep,
                                  request);
        return StripOne(file, output.value_or(""), password16, passwordGiven, request);
    });
}

// Registers the command when this namespace-scope object is constructed during static
// initialization. StripHelp() is called at that point, so the help text is built once.
const TCliCommandRegistrar kStripRegistrar(
    {"strip", "remove the document information and XMP metadata of PDF files", StripHelp(),
     RunStrip});

}  // namespace

}  // namespace tallowin::cli
