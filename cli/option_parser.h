// The one reader of every command's arguments (getopt_long underneath): options in any order
// among the PATHs, short ones bundled ("-rj4") or with their value glued on, long ones as
// "--name V" or "--name=V", "--" ending the options. Long options are taken by their full
// name only, so that a script keeps working when an option is added whose name begins the
// same way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallowin::cli {

struct TOption {
    // Without the dashes ("output").
    std::string longName;
    // 0 when the option has no short form.
    char shortName = 0;
    bool takesValue = false;
    // Called for each use, with the option as it was typed ("-o" or "--output") and its value
    // (empty for an option without one); setting error refuses the command line.
    std::function<void(const std::string& typed, const std::string& value, std::string& error)>
        take;
};

using TOptions = std::vector<TOption>;

// An option that only records that it was given.
TOption FlagOption(std::string longName, char shortName, bool& given);

// An option whose value is kept (the last one given wins).
TOption ValueOption(std::string longName, char shortName, std::optional<std::string>& value);

// Reads args (what follows the command's name) against options; -h and --help print help and
// end the run. The PATHs go to paths in the order given. Returns the exit status the command
// ends with when it must end now: after the help, or after a usage error has been reported
// (an unknown option, a missing value, one refused by its take).
std::optional<int> ParseOptions(const std::string& command, const std::string& help,
                                const std::vector<std::string>& args, const TOptions& options,
                                std::vector<std::string>& paths);

}  // namespace tallowin::cli
