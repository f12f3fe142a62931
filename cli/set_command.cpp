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
#include "cli/text_conversion.h"
#include "engine/api/text_codec.h"
#include "facts/document_fields.h"
#include "facts/fields_json.h"
#include "facts/file_edits.h"
#include "facts/file_name_json.h"
#include "facts/json_line_reader.h"

namespace tallowin::cli {

namespace {

constexpr size_t kFieldCount = facts::kStringFieldCount;
using facts::kStringFields;

using TValues = std::optional<std::string>[kFieldCount];

// The value of an option given as "--name V" or "--name=V"; false when arg is not it.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               std::optional<std::string>& value, std::string& error) {
    const std::string& arg = args[i];
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (arg != name) return false;
    if (i + 1 >= args.size()) {
        error = name + " needs a value";
    } else {
        value = args[++i];
    }
    return true;
}

bool IsUtf8(const std::string& bytes) {
    return UnicodeToUtf8(Utf8ToUnicode(bytes)) == bytes;
}

// One file to set: the strings given for it, the other fields (when any is named) and where
// the result goes (empty: in place).
struct TSetJob {
    std::string values[kFieldCount];
    bool given[kFieldCount] = {};
    facts::TFieldEdits fields;
    bool hasFields = false;
    std::string output;
};

// The information key of a string field ("title": "Title").
std::string InfoKeyOf(const char* name) {
    std::string key = name;
    key[0] = static_cast<char>(key[0] - 'a' + 'A');
    return key;
}

// The six strings and the other fields as one list of edits, the strings first.
facts::TFieldEdits AllEdits(const TSetJob& job) {
    facts::TFieldEdits edits;
    for (size_t k = 0; k < kFieldCount; ++k) {
        if (job.given[k])
            edits.SetInfo(InfoKeyOf(kStringFields[k].name), Utf8ToUnicode(job.values[k]));
    }
    edits.edits.insert(edits.edits.end(), job.fields.edits.begin(), job.fields.edits.end());
    edits.namespaces = job.fields.namespaces;
    return edits;
}

TFileOutcome SetOne(const std::string& file, const TSetJob& job, const std::u16string& password,
                    bool passwordGiven, const facts::TSaveRequest& request) {
    const std::u16string path = PathArgumentToUtf16(file);
    const std::u16string target = PathArgumentToUtf16(job.output);
    facts::TEditResult result;
    if (job.hasFields) {
        result = facts::SetDocumentFields(path, target, password, AllEdits(job), request);
    } else {
        facts::TStringEdits edits;
        for (size_t k = 0; k < kFieldCount; ++k) {
            if (job.given[k]) edits.values[k] = Utf8ToUnicode(job.values[k]);
        }
        result = facts::SetStrings(path, target, password, edits, request);
    }
    return EditOutcome(file, job.output.empty() ? file : job.output, result, passwordGiven);
}

// The first refusal of the edits, or empty. A line may name a read-only property with the
// value it holds (what info --json --all writes); the save refuses any other value.
std::string FirstFieldError(const facts::TFieldEdits& edits, bool line = false) {
    const auto errors = line ? facts::CheckFieldEditsForSave(edits) : facts::CheckFieldEdits(edits);
    return errors.empty() ? std::string() : errors.front().message;
}

// The strings a line of --from-json gives, into job; error set when a member that names a
// string holds something else (null counts as not given).
void TakeLineStrings(const facts::TJson& line, TSetJob& job, std::string& error) {
    for (size_t k = 0; k < kFieldCount; ++k) {
        const auto found = line.find(kStringFields[k].name);
        if (found == line.end() || found->is_null()) continue;
        if (!found->is_string()) {
            error = std::string(kStringFields[k].name) + " is not a string";
            return;
        }
        job.values[k] = found->get<std::string>();
        job.given[k] = true;
    }
}

// The jobs of --from-json: one per line that names a file; a line that cannot be used fails
// as an item of its own ("m.jsonl:3: ...").
bool ReadJsonJobs(const std::string& source, TFileList& list, std::vector<TSetJob>& jobs,
                  std::string& error) {
    std::ifstream file;
    if (source != "-") {
        file.open(source, std::ios::binary);
        if (!file) {
            error = "cannot read " + source + ": " + std::strerror(errno);
            return false;
        }
    }
    std::istream& in = source == "-" ? std::cin : file;
    const std::string name = source == "-" ? "standard input" : source;
    list.many = true;
    facts::TJsonLineSource lines(in);
    std::string line;
    size_t number = 0;
    bool tooLong = false;
    while (lines.Next(line, number, tooLong)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string where = name + ":" + std::to_string(number);
        facts::TJson object;
        std::string lineError;
        std::string fileName;
        TSetJob job;
        if (tooLong) {
            lineError = "the line is longer than " + std::to_string(facts::kMaxJsonLineBytes) +
                        " bytes";
        } else if (facts::ReadJsonObjectLine(line, object, lineError) &&
                   facts::FileNameOf(object, fileName, lineError)) {
            TakeLineStrings(object, job, lineError);
            if (lineError.empty() &&
                facts::FieldEditsFromJson(object, job.fields, job.hasFields, lineError) &&
                job.hasFields)
                lineError = FirstFieldError(AllEdits(job), true);
        }
        list.items.push_back({lineError.empty() ? fileName : where, lineError});
        jobs.push_back(std::move(job));
    }
    if (lines.Failed()) {
        error = "cannot read " + name;
        return false;
    }
    return true;
}

// "NAME[LANG]" split into the name and the language ("" when none).
void SplitLanguage(std::string spec, std::string& name, std::string& language) {
    name = spec;
    language.clear();
    const size_t open = spec.find('[');
    if (open != std::string::npos && spec.size() > open + 1 && spec.back() == ']') {
        name = spec.substr(0, open);
        language = spec.substr(open + 1, spec.size() - open - 2);
    }
}

// The options naming one field: --info KEY=TEXT, --remove-info KEY, --created, --modified,
// --trapped, --xmp NAME[LANG]=TEXT or NAME+=TEXT, --xmp-ns PREFIX=URI, --remove-xmp
// NAME[LANG]. False when args[i] is none of them; error set when its value is unusable.
bool TakeFieldOption(const std::vector<std::string>& args, size_t& i, facts::TFieldEdits& edits,
                     bool& given, std::string& error) {
    std::optional<std::string> value;
    const auto take = [&](const char* name) { return TakeValue(args, i, name, value, error); };
    const auto text = [&](const char* option) {
        if (!IsUtf8(*value)) error = std::string(option) + " is not valid UTF-8 text";
        return Utf8ToUnicode(*value);
    };
    // KEY=TEXT split at the first "=" (the key then "+" for an append); false when none.
    const auto split = [&](const char* option, std::string& key, std::string& rest) {
        const size_t equals = value->find('=');
        if (equals == std::string::npos) {
            error = std::string(option) + " needs NAME=VALUE";
            return false;
        }
        key = value->substr(0, equals);
        rest = value->substr(equals + 1);
        return true;
    };
    std::string key, rest, language;
    if (take("--info")) {
        if (!value) return true;
        if (split("--info", key, rest)) edits.SetInfo(key, Utf8ToUnicode(rest));
        if (!IsUtf8(rest)) error = "--info is not valid UTF-8 text";
    } else if (take("--remove-info")) {
        if (value) edits.RemoveInfo(*value);
    } else if (take("--created")) {
        if (value) edits.SetInfo("CreationDate", text("--created"));
    } else if (take("--modified")) {
        if (value) edits.SetInfo("ModDate", text("--modified"));
    } else if (take("--trapped")) {
        if (value) edits.SetInfo("Trapped", text("--trapped"));
    } else if (take("--xmp")) {
        if (!value || !split("--xmp", key, rest)) return true;
        if (!IsUtf8(rest)) error = "--xmp is not valid UTF-8 text";
        const bool append = !key.empty() && key.back() == '+';
        if (append) key.pop_back();
        SplitLanguage(key, key, language);
        if (append && !language.empty()) {
            error = "--xmp " + key + "[" + language + "]+= adds to a list, which has no languages";
        } else if (append) {
            edits.AddXmp(key, {Utf8ToUnicode(rest)});
        } else {
            edits.SetXmp(key, {Utf8ToUnicode(rest)}, language);
        }
    } else if (take("--xmp-ns")) {
        if (value && split("--xmp-ns", key, rest)) edits.namespaces.push_back({key, rest});
    } else if (take("--remove-xmp")) {
        if (!value) return true;
        SplitLanguage(*value, key, language);
        edits.RemoveXmp(key, language);
    } else {
        return false;
    }
    given = true;
    return true;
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
    "                        are ignored. A line that is no JSON object (or longer than 1 MiB,\n"
    "                        nested deeper than 64, with a member given twice or text that is\n"
    "                        not UTF-8) fails on its own\n"
    "  -o, --output OUT      write to OUT instead of replacing the file (one file only)\n"
    "  --incremental         append the change to the file instead of writing it anew, for\n"
    "                        any file (also every line of --from-json): fast on large files;\n"
    "                        the earlier values stay in the earlier revision of the file\n"
    "  --break-signatures    write a signed file anew: its signatures are no longer valid\n"
    "  -f, --force           also replace files without write permission (read-only), and\n"
    "                        append to certified files\n"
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
    request.keepReadOnly = true;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (TakeFileArgument(arg, optionsEnded, paths)) continue;
        if (arg == "-h" || arg == "--help") {
            std::cout << SetHelp();
            return kExitOk;
        }
        if (TakeSaveOption(arg, request)) continue;
        std::string error;
        if (TakeFieldOption(args, i, fieldEdits, fieldOptionGiven, error)) {
            if (!error.empty()) return UsageError("set", error);
            continue;
        }
        bool taken = TakeValue(args, i, "-o", output, error) ||
                     TakeValue(args, i, "--output", output, error) ||
                     TakeValue(args, i, "--from-json", fromJson, error);
        for (size_t k = 0; !taken && k < kFieldCount; ++k)
            taken = TakeValue(args, i, std::string("--") + kStringFields[k].name, values[k], error);
        if (!error.empty()) return UsageError("set", error);
        if (taken) continue;
        const TOptionMatch batch = MatchBatchOption(args, i, batchOptions, error);
        if (batch == TOptionMatch::Error) return UsageError("set", error);
        if (batch == TOptionMatch::Consumed) continue;
        if (const auto status = TakePasswordOption("set", args, i, passwordOptions)) return *status;
    }
    if (output && output->empty()) return UsageError("set", "-o needs a file name");
    TSetJob common;
    for (size_t k = 0; k < kFieldCount; ++k) {
        if (!values[k]) continue;
        if (!IsUtf8(*values[k])) {
            return UsageError("set", std::string("--") + kStringFields[k].name +
                                         " is not valid UTF-8 text");
        }
        common.values[k] = *values[k];
        common.given[k] = true;
    }
    common.output = output.value_or("");
    if (fieldOptionGiven) {
        common.fields = std::move(fieldEdits);
        common.hasFields = true;
        if (const std::string error = FirstFieldError(AllEdits(common)); !error.empty())
            return UsageError("set", error);
    }

    TFileList list;
    std::vector<TSetJob> jobs;
    if (fromJson) {
        if (!paths.empty() || batchOptions.files.haveFilesFrom || output)
            return UsageError("set",
                              "--from-json takes the files from its lines: give no PATH, "
                              "--files-from or -o");
        for (const bool given : common.given) {
            if (given) return UsageError("set", "--from-json takes the strings from its lines");
        }
        if (common.hasFields)
            return UsageError("set", "--from-json takes the fields from its lines");
        if (*fromJson == "-" && passwordOptions.fromStdin)
            return UsageError("set", "--from-json - and --password-stdin both want standard input");
        std::string error;
        if (!ReadJsonJobs(*fromJson, list, jobs, error)) return UsageError("set", error);
    } else {
        if (const auto status =
                CollectCommandFiles("set", paths, batchOptions, passwordOptions, list))
            return *status;
        if (output && (list.many || list.items.size() != 1))
            return UsageError("set", "-o needs exactly one FILE");
    }
    std::string password;
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;
    const std::u16string password16 = PasswordToUtf16(password);
    const bool passwordGiven = !password.empty();
    TSameFileTurns turns(list);
    return RunBatch(list, {JobCount(batchOptions), ""}, [&](size_t index, const std::string& file) {
        const TSameFileTurns::TTurn turn(turns, index);
        return SetOne(file, fromJson ? jobs[index] : common, password16, passwordGiven, request);
    });
}

const TCliCommandRegistrar kSetRegistrar({"set",
                                          "set information strings of PDF files and save them",
                                          SetHelp(), RunSet});

}  // namespace

}  // namespace tallowin::cli
