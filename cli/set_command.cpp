// tallowin-cli set PATH... [--title T] ... [-o OUT], or set --from-json FILE: what the window's
// Save and Save As do. Each file is loaded with the password, the given strings are set and
// the document is saved with a fresh modification date, in place unless -o names another
// file. The engine writes a temporary file beside the target and renames it over the target,
// so a failed save leaves every file as it was; read-only files are kept unless --force, and
// signed files are appended to.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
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
#include "engine/api/text_codec.h"
#include "facts/document_fields.h"
#include "facts/fields_json.h"
#include "facts/file_edits.h"
#include "facts/file_name_json.h"
#include "facts/json_line_reader.h"

namespace tallowin::cli {

namespace {

// TValues holds the raw text of each string option, indexed like kStringFields.
constexpr size_t kFieldCount = facts::kStringFieldCount;
using facts::kStringFields;

using TValues = std::optional<std::string>[kFieldCount];

// The text counts as UTF-8 only when a round trip through Unicode gives the same bytes back; an
// empty string passes.
bool IsUtf8(const std::string& bytes) {
    return UnicodeToUtf8(Utf8ToUnicode(bytes)) == bytes;
}

// One file to set: the strings given for it, every edit (when a field beyond the strings is
// named) and where the result goes (empty: in place).
struct TSetJob {
    // The strings are indexed like kStringFields and are set when hasFields is false.
    facts::TStringEdits strings;
    // The strings first, then the other fields.
    facts::TFieldEdits fields;
    // Chooses SetDocumentFields over SetStrings in SetOne.
    bool hasFields = false;
    // Empty means the file is saved in place.
    std::string output;
};

// The strings given as options as edits of their entries, then the other field options.
facts::TFieldEdits StringsFirst(const facts::TStringEdits& strings,
                                const facts::TFieldEdits& fields) {
    // Each string option becomes a SetInfo on its information key, in kStringFields order, ahead
    // of every field edit.
    facts::TFieldEdits edits;
    for (size_t k = 0; k < kFieldCount; ++k) {
        if (strings.values[k]) edits.SetInfo(kStringFields[k].infoKey, *strings.values[k]);
    }
    edits.edits.insert(edits.edits.end(), fields.edits.begin(), fields.edits.end());
    // The --xmp-ns namespaces are carried over with the edits.
    edits.namespaces = fields.namespaces;
    return edits;
}

TFileOutcome SetOne(const std::string& file, const TSetJob& job, const std::u16string& password,
                    bool passwordGiven, const facts::TSaveRequest& request) {
    const std::u16string path = PathArgumentToUtf16(file);
    const std::u16string target = PathArgumentToUtf16(job.output);
    // Any field option, or any field member on a JSON line, routes the job through the full field
    // edit. Otherwise only the strings are set.
    const facts::TEditResult result =
        job.hasFields ? facts::SetDocumentFields(path, target, password, job.fields, request)
                      : facts::SetStrings(path, target, password, job.strings, request);
    // The report names the output file when -o was given, otherwise the source file.
    return EditOutcome(file, job.output.empty() ? file : job.output, result, passwordGiven);
}

// The first refusal of the edits, or empty. A line may name a read-only property with the
// value it holds (what info --json --all writes); the save refuses any other value.
std::string FirstFieldError(const facts::TFieldEdits& edits, bool line = false) {
    // Only the first message is returned, even when the check finds several.
    const auto errors = line ? facts::CheckFieldEditsForSave(edits) : facts::CheckFieldEdits(edits);
    return errors.empty() ? std::string() : errors.front().message;
}

// The jobs of --from-json: one per line that names a file; a line that cannot be used fails
// as an item of its own ("m.jsonl:3: ...").
bool ReadJsonJobs(const std::string& source, TFileList& list, std::vector<TSetJob>& jobs,
                  std::string& error) {
    std::ifstream file;
    // "-" reads standard input. Any other source is opened in binary mode, and a failed open
    // reports errno's text.
    if (source != "-") {
        file.open(source, std::ios::binary);
        if (!file) {
            error = "cannot read " + source + ": " + std::strerror(errno);
            return false;
        }
    }
    std::istream& in = source == "-" ? std::cin : file;
    const std::string name = source == "-" ? "standard input" : source;
    // The list is marked as many whatever the number of lines.
    list.many = true;
    facts::TJsonLineSource lines(in);
    std::string line;
    size_t number = 0;
    bool tooLong = false;
    while (lines.Next(line, number, tooLong)) {
        // Lines holding only spaces, tabs or carriage returns give no item. The line number comes
        // from the reader, so later items still name their own source line.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string where = name + ":" + std::to_string(number);
        facts::TJson object;
        std::string lineError;
        std::string fileName;
        TSetJob job;
        // An overlong line becomes a failed item without being parsed.
        if (tooLong) {
            lineError = "the line is longer than " + std::to_string(facts::kMaxJsonLineBytes) +
                        " bytes";
        } else if (facts::ReadJsonObjectLine(line, object, lineError) &&
                   facts::FileNameOf(object, fileName, lineError)) {
            // Parsing stops at the first step that fails, and that step's message is kept. Only a
            // line with field members is checked, with the save-time rules.
            if (facts::StringEditsFromJson(object, job.strings, lineError) &&
                facts::FieldEditsFromJson(object, job.fields, job.hasFields, lineError) &&
                job.hasFields)
                lineError = FirstFieldError(job.fields, true);
        }
        // A failing line is listed as "source:number" with its error, so it fails alone, for
        // example "m.jsonl:3". The job is pushed for every line, failed or not, so jobs[index]
        // lines up with list.items[index].
        list.items.push_back({lineError.empty() ? fileName : where, lineError});
        jobs.push_back(std::move(job));
    }
    // A failure of the stream itself ends the whole command as a usage error, unlike a bad line.
    if (lines.Failed()) {
        error = "cannot read " + name;
        return false;
    }
    return true;
}

// "NAME[LANG]" split into the name and the language ("" when none).
void SplitLanguage(std::string field, std::string& name, std::string& language) {
    // The field is taken by value because callers pass the same string as field and name, and
    // assigning name first would change it. For example, "dc:title[de]" gives "dc:title" and "de",
    // and "dc:title[]" gives an empty language. "a[b]c" and "x[" stay whole.
    name = field;
    language.clear();
    const size_t open = field.find('[');
    if (open != std::string::npos && field.size() > open + 1 && field.back() == ']') {
        name = field.substr(0, open);
        language = field.substr(open + 1, field.size() - open - 2);
    }
}

// KEY=TEXT split at the first "="; false with error set when there is none.
bool SplitAssignment(const std::string& option, const std::string& value, std::string& key,
                     std::string& rest, std::string& error) {
    // Splits at the first "=", so "a=b=c" gives key "a" and text "b=c"; an empty key is not
    // refused here.
    const size_t equals = value.find('=');
    if (equals == std::string::npos) {
        error = option + " needs NAME=VALUE";
        return false;
    }
    key = value.substr(0, equals);
    rest = value.substr(equals + 1);
    return true;
}

// The options naming one field: --info KEY=TEXT, --remove-info KEY, --created, --modified,
// --trapped, --xmp NAME[LANG]=TEXT or NAME+=TEXT, --xmp-ns PREFIX=URI, --remove-xmp
// NAME[LANG], read into edits; given is set when any of them is used.
void AddFieldOptions(TOptions& options, facts::TFieldEdits& edits, bool& given) {
    using TRead = std::function<void(const std::string& value, std::string& error)>;
    // Each reader is wrapped so that any use of a field option sets given, even when its value is
    // refused.
    const auto add = [&options, &given](const char* name, TRead read) {
        options.push_back({name, 0, true,
                           [&given, read](const std::string&, const std::string& value,
                                          std::string& error) {
                               given = true;
                               read(value, error);
                           }});
    };
    // An information entry set to the option's text.
    const auto infoText = [&add, &edits](const char* name, const char* key) {
        // The edit is recorded even when the text is refused as not UTF-8.
        add(name, [&edits, name, key](const std::string& value, std::string& error) {
            if (!IsUtf8(value)) error = std::string("--") + name + " is not valid UTF-8 text";
            edits.SetInfo(key, Utf8ToUnicode(value));
        });
    };
    add("info", [&edits](const std::string& value, std::string& error) {
        std::string key, rest;
        if (!SplitAssignment("--info", value, key, rest, error)) return;
        edits.SetInfo(key, Utf8ToUnicode(rest));
        if (!IsUtf8(rest)) error = "--info is not valid UTF-8 text";
    });
    // The key is taken as written; FirstFieldError checks it later with the other edits.
    add("remove-info",
        [&edits](const std::string& value, std::string&) { edits.RemoveInfo(value); });
    infoText("created", "CreationDate");
    infoText("modified", "ModDate");
    infoText("trapped", "Trapped");
    add("xmp", [&edits](const std::string& value, std::string& error) {
        std::string key, rest, language;
        if (!SplitAssignment("--xmp", value, key, rest, error)) return;
        if (!IsUtf8(rest)) error = "--xmp is not valid UTF-8 text";
        // A key ending in "+" asks for an append: "dc:subject+=x" adds "x" to the list dc:subject.
        const bool append = !key.empty() && key.back() == '+';
        if (append) key.pop_back();
        SplitLanguage(key, key, language);
        // A language together with "+=" is refused, since an added list item has no language.
        if (append && !language.empty()) {
            error = "--xmp " + key + "[" + language + "]+= adds to a list, which has no languages";
        } else if (append) {
            edits.AddXmp(key, {Utf8ToUnicode(rest)});
        } else {
            // Without brackets, the language is empty.
            edits.SetXmp(key, {Utf8ToUnicode(rest)}, language);
        }
    });
    add("xmp-ns", [&edits](const std::string& value, std::string& error) {
        std::string key, rest;
        if (SplitAssignment("--xmp-ns", value, key, rest, error))
            edits.namespaces.push_back({key, rest});
    });
    // The language is split off as for --xmp, so one language or the whole property can be
    // removed.
    add("remove-xmp", [&edits](const std::string& value, std::string&) {
        std::string key, language;
        SplitLanguage(value, key, language);
        edits.RemoveXmp(key, language);
    });
}

const char* const kSetHelp =
    "Usage: tallowin-cli set [OPTIONS] PATH...\n"
    "       tallowin-cli set [OPTIONS] --from-json FILE\n"
    "\n"
    "Sets information strings of each PDF file and saves it with a fresh modification date,\n"
    "as the window's Save does; with -o the result goes to OUT and the file stays as it was\n"
    "(Save As). Strings not given keep their values; an empty text empties a string. Texts\n"
    "are UTF-8. Each file is written beside its target and put in its place only when\n"
    "complete, so a failed save leaves every file as it was. An encrypted file stays\n"
    "encrypted with the same settings. XMP metadata that cannot be read is left as it is\n"
    "(with a warning). A file without write permission is not replaced unless --force is\n"
    "given. Lines or PATHs naming one file (also through hard links) are saved one after\n"
    "the other, each on the result of the one before.\n"
    "\n"
    "A signed file (a signature field that holds a signature, a certification, or usage\n"
    "rights) is saved by appending the change to the file, so its signed bytes and every\n"
    "signature stay valid. A certified file is refused unless --force is given: no\n"
    "level allows a change of the information (2 allows forms and signing, 3 also\n"
    "annotations), nor does a signed field whose lock names a level.\n"
    "\n"
    "A PDF/A file stays PDF/A: a property of a schema its part does not predefine gets its\n"
    "description (extension schema) in the packet; a property a predefined schema does not\n"
    "define, or a value of the wrong type for one, is refused (exit 4) unless --force. A\n"
    "PDF/X file keeps /Trapped True or False the same way.\n"
    "\n"
    "Options:\n"
    "  --title T             the Title\n"
    "  --subject S           the Subject\n"
    "  --author A            the Author\n"
    "  --keywords K          the Keywords\n"
    "  --creator C           the Creator\n"
    "  --producer P          the Producer\n"
    "  --info KEY=TEXT       any information entry (a PDF name as KEY), custom keys too\n"
    "  --remove-info KEY     remove an information entry\n"
    "  --created DATE        /CreationDate and xmp:CreateDate; DATE in ISO 8601\n"
    "                        (2024-05-01T10:30:00+02:00) or a PDF date (D:20240501103000Z)\n"
    "  --modified DATE       /ModDate and xmp:ModifyDate (no fresh date is written then)\n"
    "  --trapped VALUE       /Trapped and pdf:Trapped: True, False or Unknown\n"
    "  --xmp PREFIX:NAME=TEXT  an XMP property (repeatable); NAME[LANG]=TEXT one language of\n"
    "                        an alternative, NAME+=TEXT an item added to a list. Prefixes dc,\n"
    "                        xmp, pdf, xmpRights, xmpMM, photoshop; others need --xmp-ns\n"
    "  --xmp-ns PREFIX=URI   the namespace of another schema's prefix\n"
    "  --remove-xmp PREFIX:NAME[LANG]  remove an XMP property, or one of its languages\n"
    "                        An entry and its XMP property (Title dc:title, Author\n"
    "                        dc:creator, Subject dc:description, Keywords pdf:Keywords,\n"
    "                        Creator xmp:CreatorTool, Producer pdf:Producer, CreationDate\n"
    "                        xmp:CreateDate, ModDate xmp:ModifyDate, Trapped pdf:Trapped)\n"
    "                        are written and removed together. A value already there\n"
    "                        changes nothing; a file nothing changes in is not written\n"
    "  --from-json FILE      read JSON lines as 'info --json' writes them (FILE = -: standard\n"
    "                        input) and set, in the file named by each line's \"file\" (or\n"
    "                        \"file_bytes\", the name's bytes in hexadecimal, written for a\n"
    "                        name that is not UTF-8), the members title, subject, author,\n"
    "                        keywords, creator and producer that the line has, and the\n"
    "                        fields of 'info --json --all' (info, xmp, xmp_ns; also\n"
    "                        remove_info, remove_xmp, add_xmp, trapped); other members\n"
    "                        are ignored. The members naming one entry and its XMP\n"
    "                        property (title, info.Title, xmp dc:title's x-default ...)\n"
    "                        are one field: the one that differs from the others, or\n"
    "                        from what the file holds, is the edit; two that differ and\n"
    "                        both change the file's value refuse the line (exit 4).\n"
    "                        A line that is no JSON object (or longer than 1 MiB,\n"
    "                        nested deeper than 64, with a member given twice or text that is\n"
    "                        not UTF-8) fails on its own\n"
    "  -o, --output OUT      write to OUT instead of replacing the file (one file only)\n"
    "  --incremental         append the change to the file instead of writing it anew, for\n"
    "                        any file (also every line of --from-json): fast on large files;\n"
    "                        the earlier values stay in the earlier revision of the file\n"
    "  --break-signatures    write a signed file anew: its signatures are no longer valid\n"
    "  -f, --force           also replace files without write permission (read-only),\n"
    "                        append to certified files, and write values that break a\n"
    "                        PDF/A or PDF/X claim (with a warning)\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a PATH that begins with -)\n"
    "\n"
    "Exit status: 0 saved; 1 wrong usage (also a field refused before any file is read: a key\n"
    "that is no PDF name, a date that does not parse or is out of range, an unknown prefix,\n"
    "text over 32767 bytes, a read-only property); 2 a file is missing, unreadable or not a\n"
    "PDF file (or a JSON line cannot be used); 3 a password is needed, the given one is\n"
    "wrong, or the file is encrypted for certificates; 4 saving failed (the reason is\n"
    "printed; also an edit the file cannot take, such as items added to a property that is\n"
    "no list); with several files the highest of these.\n";

// Built like the help of the other commands: command text, then batch and password help.
std::string SetHelp() {
    return std::string(kSetHelp) + '\n' + BatchOptionsHelp() + '\n' + PasswordOptionsHelp();
}

int RunSet(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    TBatchOptions batchOptions;
    std::vector<std::string> paths;
    TValues values;
    std::optional<std::string> output;
    std::optional<std::string> fromJson;
    facts::TFieldEdits fieldEdits;
    bool fieldOptionGiven = false;
    facts::TSaveRequest request;
    // One request is shared by every job; the watcher is the single notice for the whole run. The
    // flags from AddSaveOptions are written into it during parsing.
    request.watcher = &SaveWaitNotice();
    request.keepReadOnly = true;
    TOptions options{ValueOption("output", 'o', output),
                     ValueOption("from-json", 0, fromJson)};
    // One value option per information string, named after its kStringFields entry.
    for (size_t k = 0; k < kFieldCount; ++k)
        options.push_back(ValueOption(kStringFields[k].name, 0, values[k]));
    AddFieldOptions(options, fieldEdits, fieldOptionGiven);
    AddSaveOptions(options, request);
    AddBatchOptions(options, batchOptions);
    AddPasswordOptions(options, passwordOptions);
    if (const auto status = ParseOptions("set", SetHelp(), args, options, paths)) return *status;
    // An empty -o would mean saving in place, so it is refused.
    if (output && output->empty()) return UsageError("set", "-o needs a file name");
    TSetJob common;
    // The string options are checked and converted once, then shared by every PATH through common.
    for (size_t k = 0; k < kFieldCount; ++k) {
        if (!values[k]) continue;
        if (!IsUtf8(*values[k])) {
            return UsageError("set", std::string("--") + kStringFields[k].name +
                                         " is not valid UTF-8 text");
        }
        common.strings.values[k] = Utf8ToUnicode(*values[k]);
    }
    common.output = output.value_or("");
    // With any field option, the strings are folded into the field edits and checked before any
    // file is read, so a refused field exits with wrong usage.
    if (fieldOptionGiven) {
        common.fields = StringsFirst(common.strings, fieldEdits);
        common.hasFields = true;
        if (const std::string error = FirstFieldError(common.fields); !error.empty())
            return UsageError("set", error);
    }

    TFileList list;
    std::vector<TSetJob> jobs;
    if (fromJson) {
        // In this mode, the files, strings and fields come from the lines only, so any of them
        // given as options is refused.
        if (!paths.empty() || batchOptions.files.haveFilesFrom || output)
            return UsageError("set",
                              "--from-json takes the files from its lines: give no PATH, "
                              "--files-from or -o");
        for (const auto& value : common.strings.values) {
            if (value) return UsageError("set", "--from-json takes the strings from its lines");
        }
        if (common.hasFields)
            return UsageError("set", "--from-json takes the fields from its lines");
        // Both would read standard input.
        if (*fromJson == "-" && passwordOptions.fromStdin)
            return UsageError("set", "--from-json - and --password-stdin both want standard input");
        std::string error;
        // Only a source that cannot be read fails here; bad lines become failing items.
        if (!ReadJsonJobs(*fromJson, list, jobs, error)) return UsageError("set", error);
    } else {
        if (const auto status =
                CollectCommandFiles("set", paths, batchOptions, passwordOptions, list))
            return *status;
        // A list marked as many is refused even when it has one item.
        if (output && (list.many || list.items.size() != 1))
            return UsageError("set", "-o needs exactly one FILE");
    }
    std::string password;
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;
    const std::u16string password16 = PasswordToUtf16(password);
    const bool passwordGiven = !password.empty();
    // Files are looked at once, after the list is complete and before any job starts.
    TSameFileTurns turns(list);
    return RunBatch(list, {JobCount(batchOptions), ""}, [&](size_t index, const std::string& file) {
        // The turn is held for the whole of SetOne and ends when the lambda returns. The next item
        // of the same file therefore loads this item's saved result.
        const TSameFileTurns::TTurn turn(turns, index);
        // In --from-json mode, jobs is indexed in step with the list items; otherwise every file
        // uses the common job.
        return SetOne(file, fromJson ? jobs[index] : common, password16, passwordGiven, request);
    });
}

// Registered at program start, like revisions, with the help built at that time.
const TCliCommandRegistrar kSetRegistrar({"set",
                                          "set information strings of PDF files and save them",
                                          SetHelp(), RunSet});

}  // namespace

}  // namespace tallowin::cli
