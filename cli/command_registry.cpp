#include "cli/command_registry.h"

#include <algorithm>

namespace tallowin::cli {

namespace {
// A function-local list, so that registrars in other files never see it uninitialised.
std::vector<TCliCommand>& CommandList() {
    static std::vector<TCliCommand> commands;
    return commands;
}
}  // namespace

TCliCommandRegistrar::TCliCommandRegistrar(TCliCommand command) {
    CommandList().push_back(std::move(command));
}

std::vector<TCliCommand> RegisteredCommands() {
    std::vector<TCliCommand> commands = CommandList();
    std::sort(commands.begin(), commands.end(),
              [](const TCliCommand& a, const TCliCommand& b) { return a.name < b.name; });
    return commands;
}

}  // namespace tallowin::cli
