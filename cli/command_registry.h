// The subcommands of tallowin-cli. Each command file registers itself with a static
// TCliCommandRegistrar, so adding a command needs no edit of the dispatcher.
#pragma once

#include <string>
#include <vector>

namespace tallowin::cli {

struct TCliCommand {
    std::string name;
    // One line for the overview of --help.
    std::string summary;
    // The full help of the command, options included.
    std::string help;
    // Arguments after the command name; returns the exit status.
    int (*run)(const std::vector<std::string>& args) = nullptr;
};

// Every registered command, ordered by name.
std::vector<TCliCommand> RegisteredCommands();

class TCliCommandRegistrar {
  public:
    explicit TCliCommandRegistrar(TCliCommand command);
};

}  // namespace tallowin::cli
