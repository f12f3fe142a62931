// tallowin-cli set FILE [--title T] ... [-o OUT]: what the window's Save and Save As do. The
// file is loaded with the password, the given strings are set and the document is saved with
// a fresh modification date, in place unless -o names another file. The engine writes a
// temporary file beside the target and renames it over the target, so a failed save leaves
// every file as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/exit_status.h"
#include "cli/password_options.h"
#include "cli/text_conversion.h"
#include "engine/api/pdf_library.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/text_string.h"

namespace tallowin::cli {

namespace {

constexpr int kExitSave = 4;

// The options in the order the window sets its fields, with their SetInformation keys.
struct TStringOption {
    const char* option;
    int32_t key;
};
constexpr TStringOption kStringOptions[] = {
    {"--title", 2},    {"--subject", 3}, {"--author", 1},
    {"--keywords", 4}, {"--creator", 5}, {"--producer", 6},
};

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

// Why nothing could be written at the target: the file system usually tells; else the
// document itself could not be written.
std::string SaveFailureReason(const std::string& target) {
    const std::filesystem::path path(target);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        return "folder " + folder.string() + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "folder " + folder.string() + ": " + std::strerror(errno);
    }
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return "it is a folder";
    return "the document could not be written (no space left, or too large for the file "
           "format)";
}

const char* const kSetHelp =
    "Usage: tallowin-cli set [OPTIONS] FILE\n"
    "\n"
    "Sets information strings of FILE and saves it with a fresh modification date, as the\n"
    "window's Save does; with -o the result goes to OUT and FILE stays as it was (Save As).\n"
    "Strings not given keep their values; an empty text empties a string. Texts are UTF-8.\n"
    "The file is written beside the target and put in its place only when complete, so a\n"
    "failed save leaves every file as it was. An encrypted file stays encrypted with the\n"
    "same settings. XMP metadata that cannot be read is left as it is (with a warning).\n"
    "\n"
    "Options:\n"
    "  --title T             the Title\n"
    "  --subject S           the Subject\n"
    "  --author A            the Author\n"
    "  --keywords K          the Keywords\n"
    "  --creator C           the Creator\n"
    "  --producer P          the Producer\n"
    "  -o, --output OUT      write to OUT instead of replacing FILE\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a FILE that begins with -)\n"
    "\n"
    "Exit status: 0 saved; 1 wrong usage; 2 FILE is missing, unreadable or not a PDF file;\n"
    "3 a password is needed or the given password is wrong; 4 saving failed (the reason is\n"
    "printed).\n";

std::string SetHelp() {
    return std::string(kSetHelp) + '\n' + PasswordOptionsHelp();
}

int RunSet(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    std::vector<std::string> files;
    std::optional<std::string> values[std::size(kStringOptions)];
    std::optional<std::string> output;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (TakeFileArgument(arg, optionsEnded, files)) continue;
        if (arg == "-h" || arg == "--help") {
            std::cout << SetHelp();
            return kExitOk;
        }
        std::string error;
        bool taken = TakeValue(args, i, "-o", output, error) ||
                     TakeValue(args, i, "--output", output, error);
        for (size_t k = 0; !taken && k < std::size(kStringOptions); ++k)
            taken = TakeValue(args, i, kStringOptions[k].option, values[k], error);
        if (!error.empty()) return UsageError("set", error);
        if (taken) continue;
        if (const auto status = TakePasswordOption("set", args, i, passwordOptions)) return *status;
    }
    if (files.size() != 1) {
        return UsageError("set", files.empty() ? "no FILE given" : "give exactly one FILE");
    }
    if (output && output->empty()) return UsageError("set", "-o needs a file name");
    for (size_t k = 0; k < std::size(kStringOptions); ++k) {
        if (values[k] && !IsUtf8(*values[k])) {
            return UsageError("set",
                              std::string(kStringOptions[k].option) + " is not valid UTF-8 text");
        }
    }
    std::string password;
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;

    const std::string& file = files[0];
    TPDFLibrary library;
    // A file that does not load is never replaced: the engine's blank document is not saved.
    if (library.LoadFromFile(PathArgumentToUtf16(file), PasswordToUtf16(password)) != 1) {
        return ReportOpenFailure(file, library.ErrorCode(), !password.empty());
    }
    for (size_t k = 0; k < std::size(kStringOptions); ++k) {
        if (values[k]) library.SetInformation(kStringOptions[k].key, Utf8ToUnicode(*values[k]));
    }
    const std::string target = output.value_or(file);
    if (library.SaveToFile(PathArgumentToUtf16(target)) != 1) {
        PrintError("cannot save " + target + ": " + SaveFailureReason(target));
        return kExitSave;
    }
    if (library.XMPMetadataKept())
        PrintError("warning: " + file +
                   ": the XMP metadata could not be read and was left unchanged");
    return kExitOk;
}

const TCliCommandRegistrar kSetRegistrar({"set",
                                          "set information strings of a PDF file and save it",
                                          SetHelp(), RunSet});

}  // namespace

}  // namespace tallowin::cli
