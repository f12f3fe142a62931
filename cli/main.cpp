// tallowin-cli: the document information of PDF files from the command line. The first
// argument names a subcommand; each subcommand registers itself (command_registry.h).
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/exit_status.h"

namespace {

using tallowin::cli::RegisteredCommands;
using tallowin::cli::TCliCommand;

void PrintOverview(std::ostream& out) {
    out << "Usage: tallowin-cli COMMAND [OPTIONS] PATH...\n"
           "       tallowin-cli COMMAND --help\n"
           "\n"
           "Shows, sets and strips the document information of PDF files. A PATH that is a\n"
           "folder means the PDF files in it.\n"
           "\n"
           "Commands:\n";
    for (const TCliCommand& command : RegisteredCommands()) {
        out << "  " << command.name
            << std::string(command.name.size() < 8 ? 8 - command.name.size() : 1, ' ')
            << command.summary << '\n';
    }
    out << "\n"
           "Options:\n"
           "  -h, --help    show this help (with a COMMAND: that command's help)\n"
           "\n"
           "Exit status: 0 success; 1 wrong usage; 2 a file is missing, unreadable or not a\n"
           "PDF file; 3 a password is needed, the given password is wrong, or the file is\n"
           "encrypted for certificates; 4 saving failed. With several files: the highest.\n";
}

// A command lives for one run of reading and writing: the tables it builds and frees in
// steps of megabytes are kept in the heap for reuse rather than mapped afresh each time,
// whose every page then faults in again (a third of the time of a large file).
void KeepFreedMemoryForReuse() {
    constexpr int kMaxMappedThreshold = 32 << 20;  // the largest glibc accepts
    constexpr int kTrimThreshold = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, kMaxMappedThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

const TCliCommand* FindCommand(const std::vector<TCliCommand>& commands, const std::string& name) {
    for (const TCliCommand& command : commands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tallowin::cli;
    KeepFreedMemoryForReuse();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return UsageError("", "no command given");
    const std::vector<TCliCommand> commands = RegisteredCommands();
    if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        if (args.size() > 1) {
            if (const TCliCommand* command = FindCommand(commands, args[1])) {
                std::cout << command->help;
                return kExitOk;
            }
            return UsageError("", "unknown command " + args[1]);
        }
        PrintOverview(std::cout);
        return kExitOk;
    }
    const TCliCommand* command = FindCommand(commands, args[0]);
    if (command == nullptr) return UsageError("", "unknown command " + args[0]);
    try {
        return command->run(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const std::exception& error) {
        // The engine never throws; this guards the tool's own code (e.g. out of memory).
        PrintError(std::string("unexpected failure: ") + error.what());
        return kExitFile;
    }
}
