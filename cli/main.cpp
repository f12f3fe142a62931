// tallowin-cli: the document information of PDF files from the command line. The first
// argument names a subcommand; each subcommand registers itself (command_registry.h).
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include <iostream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/exit_status.h"
#include "facts/product_version.h"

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
           "  -V, --version show the version\n"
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

// Past its first megabyte, the heap is backed by huge pages where the system gives them on
// request (transparent huge pages in "madvise" mode): the tables of a large file take tens of
// megabytes, and faulting them in 4 KB at a time cost more than building them. A small file
// never reaches that part, so it pays for no 2 MB page it does not need.
void UseHugePagesForLargeWork() {
    constexpr uintptr_t kSmallPart = uintptr_t{1} << 20;
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    // Mapped ahead of use (address space only), so that the part marked below is there.
    constexpr int kReserve = 192 << 20;
    mallopt(M_TOP_PAD, kReserve);
    const auto start = reinterpret_cast<uintptr_t>(sbrk(0));
    // Volatile: the compiler may otherwise drop an allocation freed unused. Where the system
    // refuses that much address space, the allocation fails, nothing is marked, and the heap
    // grows as usual once the pad is back to glibc's default.
    void* volatile grown = malloc(1 << 20);
    free(grown);
    constexpr int kDefaultTopPad = 128 << 10;
    mallopt(M_TOP_PAD, kDefaultTopPad);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t from = (start + kSmallPart + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = end & ~(kHugePage - 1);
    if (start != static_cast<uintptr_t>(-1) && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void PrintVersion(std::ostream& out) {
    using namespace tallowin;
    out << cli::kProgramName << " (" << facts::kProductName << ") " << facts::kProductVersion
        << "\nCopyright (c) The Tallowin developers\n";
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
    UseHugePagesForLargeWork();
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
    if (args[0] == "-V" || args[0] == "--version") {
        PrintVersion(std::cout);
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
