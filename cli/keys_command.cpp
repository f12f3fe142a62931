// tallowin-cli keys FILE: the 44 facts of a quick open, one line per key.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/exit_status.h"
#include "cli/password_options.h"
#include "cli/text_conversion.h"
#include "engine/api/pdf_library.h"

namespace tallowin::cli {

namespace {

constexpr int32_t kKeyCount = 44;

const char* const kKeysHelp =
    "Usage: tallowin-cli keys [OPTIONS] FILE\n"
    "\n"
    "Opens FILE with the quick reader and prints its 44 information keys, one line per key\n"
    "in key order, as the key number, a tab and the text (UTF-8). Line breaks, tabs, other\n"
    "control characters and backslashes inside a text are written as \\n, \\r, \\t, \\xHH and\n"
    "\\\\ so that every key stays on one line. The keys are:\n"
    "  0 full path            1 size in bytes        2 Author      3 Title\n"
    "  4 Subject              5 Keywords             6 Creator     7 Producer\n"
    "  8 header version       9 page count          10 CreationDate (as stored)\n"
    " 11 ModDate (as stored) 13 access: None, User or Owner\n"
    " 14 usage rights: Yes or No                    15 usage rights name\n"
    " 20-30 security facts 0-10 (20: encrypted, 30: encryption method)\n"
    " 31 number of form fields                      41-43 security facts 11-13\n"
    " 12, 16-19 and 32-40 are always empty.\n"
    "\n"
    "Options:\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a FILE that begins with -)\n";

std::string KeysHelp() {
    return std::string(kKeysHelp) + '\n' + PasswordOptionsHelp();
}

int RunKeys(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (TakeFileArgument(arg, optionsEnded, files)) continue;
        if (arg == "-h" || arg == "--help") {
            std::cout << KeysHelp();
            return kExitOk;
        }
        if (const auto status = TakePasswordOption("keys", args, i, passwordOptions))
            return *status;
    }
    if (files.size() != 1) {
        return UsageError("keys", files.empty() ? "no FILE given" : "give exactly one FILE");
    }
    std::string password;
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;

    TPDFLibrary library;
    const int32_t handle =
        library.QuickOpenFile(PathArgumentToUtf16(files[0]), PasswordToUtf16(password));
    if (handle == 0) return ReportOpenFailure(files[0], library.ErrorCode(), !password.empty());
    // A failure after the handle was made leaves the keys read so far; say so, but the file
    // did open.
    const int32_t lateError = library.ErrorCode();
    std::string out;
    for (int32_t key = 0; key < kKeyCount; ++key) {
        out += std::to_string(key);
        out += '\t';
        out += EscapeForLine(Utf16ToUtf8(library.QuickGetInformation(handle, key)));
        out += '\n';
    }
    library.QuickCloseFile(handle);
    std::cout << out << std::flush;
    if (lateError != 0) PrintError(files[0] + ": some facts could not be read");
    return std::cout ? kExitOk : kExitFile;
}

const TCliCommandRegistrar kKeysRegistrar({"keys",
                                           "print the 44 quick information keys of a PDF file",
                                           KeysHelp(), RunKeys});

}  // namespace

}  // namespace tallowin::cli
