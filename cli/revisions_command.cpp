// tallowin-cli revisions PATH...: each write of a file that ends in "%%EOF" (the original,
// then every update appended to it) with what it changed and which signatures end at it.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/batch_runner.h"
#include "cli/command_registry.h"
#include "cli/exit_status.h"
#include "cli/password_options.h"
#include "cli/text_conversion.h"
#include "facts/revisions.h"

namespace tallowin::cli {

namespace {

const char* const kRevisionsHelp =
    "Usage: tallowin-cli revisions [OPTIONS] PATH...\n"
    "\n"
    "Lists the revisions of each PDF file, oldest first: the original file (revision 1), then\n"
    "every update appended to it (signers, appending metadata writers and 'set --incremental'\n"
    "append). Each revision shows where it ends (the byte offset just past its %%EOF line, or\n"
    "where a signature's signed bytes end), its size, its kind of cross-reference section\n"
    "(table, stream or hybrid), the signatures whose signed bytes end there, its ModDate and\n"
    "Producer where it sets them, and what it changed: in words where known (\"information:\n"
    "Title, ModDate\", \"XMP\", \"signature field Approval signed\", \"page 3 annotations\")\n"
    "and as the object numbers it added, changed and freed. Bytes after the last %%EOF that\n"
    "are more than white space are an incomplete revision (an append that was interrupted). A\n"
    "chain of sections that breaks is listed as far as it reads, and the damage is named.\n"
    "Only the cross-reference sections and the objects that changed are read.\n"
    "\n"
    "Options:\n"
    "  --json                one JSON object per file, on one line each: {\"file\": ...,\n"
    "                        \"revisions\": [...], \"damage\": [...]}, each revision with\n"
    "                        number, end, size, xref, incomplete, added, changed, freed,\n"
    "                        changes, signatures, mod_date and producer (null where the\n"
    "                        revision does not set them)\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a PATH that begins with -)\n"
    "\n"
    "Exit status: 0 every file listed; 1 wrong usage; 2 a file is missing, unreadable or not\n"
    "a PDF file; 3 a file needs a password or the given one is wrong.\n";

// The command's own help, then the batch options and the password options, each part separated by
// a blank line.
std::string RevisionsHelp() {
    return std::string(kRevisionsHelp) + '\n' + BatchOptionsHelp() + '\n' + PasswordOptionsHelp();
}

// Pads the label so that values start in column 18: "File Name:" has 10 characters and gets 8
// spaces. A label of 18 characters or more gets a single space. The value passes through
// EscapeForLine, so the entry stays on one line.
std::string Labelled(const std::string& caption, const std::string& value) {
    const std::string label = caption + ":";
    return label + std::string(label.size() < 18 ? 18 - label.size() : 1, ' ') +
           EscapeForLine(value) + '\n';
}

// Shows the name and the revision count, then one summary line per revision with indented optional
// lines. All Damage lines come after the last revision.
std::string TextBlock(const std::string& file, const facts::TRevisionList& list) {
    std::string out = Labelled("File Name", Utf16ToUtf8(PathArgumentToUtf16(file)));
    out += Labelled("Revisions", std::to_string(list.revisions.size()));
    for (const TPDFRevision& revision : list.revisions) {
        // For example, "ends at 1200 (300 bytes" is closed by the ")" added when the line is
        // labelled, after the optional xref and incomplete notes.
        std::string summary = "ends at " + std::to_string(revision.end) + " (" +
                              std::to_string(revision.size) + " bytes";
        if (!revision.xref.empty()) summary += ", cross-reference " + revision.xref;
        if (revision.incomplete) summary += ", incomplete: an append that was interrupted";
        out += Labelled("Revision " + std::to_string(revision.number), summary + ")");
        if (!revision.signatures.empty()) {
            std::string names;
            // Signature names are joined with ", "; the line is left out when the revision has no
            // signatures.
            for (const std::u16string& name : revision.signatures)
                names += (names.empty() ? "" : ", ") + Utf16ToUtf8(name);
            out += Labelled("  Signatures", names);
        }
        if (!revision.modDate.empty()) out += Labelled("  ModDate", Utf16ToUtf8(revision.modDate));
        if (!revision.producer.empty())
            out += Labelled("  Producer", Utf16ToUtf8(revision.producer));
        const std::string changes = facts::RevisionChangesText(revision);
        // The Changes line is written only when RevisionChangesText returns text.
        if (!changes.empty()) out += Labelled("  Changes", changes);
    }
    for (const std::u16string& damage : list.damage) out += Labelled("Damage", Utf16ToUtf8(damage));
    return out;
}

// A failed listing fills only status and err, with the message chosen by DescribeFactsFailure.
// Otherwise out holds either one JSON line ending in a newline or the text block.
TFileOutcome ListOne(const std::string& file, const std::u16string& password, bool passwordGiven,
                     bool json) {
    TFileOutcome outcome;
    const facts::TRevisionList list = facts::ListRevisions(PathArgumentToUtf16(file), password);
    if (list.failure != facts::TFactsFailure::None) {
        outcome.status =
            DescribeFactsFailure(file, list.failure, list.reason, passwordGiven, outcome.err);
        return outcome;
    }
    outcome.out = json ? facts::JsonLine(facts::RevisionsJson(file, list)) + '\n'
                       : TextBlock(file, list);
    return outcome;
}

int RunRevisions(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    TBatchOptions batchOptions;
    std::vector<std::string> paths;
    bool json = false;
    TOptions options{FlagOption("json", 0, json)};
    AddBatchOptions(options, batchOptions);
    AddPasswordOptions(options, passwordOptions);
    // ParseOptions returns a status when the command must end now, such as after help or a usage
    // error; nullopt means go on.
    if (const auto status = ParseOptions("revisions", RevisionsHelp(), args, options, paths))
        return *status;
    TFileList list;
    if (const auto status =
            CollectCommandFiles("revisions", paths, batchOptions, passwordOptions, list))
        return *status;
    std::string password;
    // A password that cannot be resolved has already been reported by the call, so only the usage
    // status is returned.
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;
    const std::u16string password16 = PasswordToUtf16(password);
    // An empty password counts as not given; DescribeFactsFailure receives this and uses it to
    // word password failures.
    const bool passwordGiven = !password.empty();
    // Text output passes "\n" as the batch's second setting, while JSON passes an empty string, so
    // each JSON object stays on its own line. ListOne only reads files, so no same-file turns are
    // needed.
    return RunBatch(list, {JobCount(batchOptions), json ? "" : "\n"},
                    [&](size_t, const std::string& file) {
                        return ListOne(file, password16, passwordGiven, json);
                    });
}

// A static registrar adds the command when the program starts, with its help text built at that
// time.
const TCliCommandRegistrar kRevisionsRegistrar(
    {"revisions", "list the revisions of PDF files and what each changed", RevisionsHelp(),
     RunRevisions});

}  // namespace

}  // namespace tallowin::cli
