#include "cli/option_parser.h"

#include <getopt.h>

#include <iostream>

#include "cli/exit_status.h"

namespace tallowin::cli {

namespace {

// getopt_long's codes: a PATH comes back as 1 (the optstring begins with '-'), a short option
// as its character, a long one as kLongCode plus its index, so that the two forms of one
// option stay apart where a message names the form that was typed.
constexpr int kPathCode = 1;
constexpr int kLongCode = 0x1000;
constexpr int kHelpLongCode = kLongCode - 1;

// "--name" of a long option as typed ("--name=value" or "--name").
std::string LongTyped(const char* element) {
    const std::string text = element;
    return text.substr(0, text.find('='));
}

std::string ShortTyped(int code) {
    return std::string("-") + static_cast<char>(code);
}

}  // namespace

TOption FlagOption(std::string longName, char shortName, bool& given) {
    return {std::move(longName), shortName, false,
            [&given](const std::string&, const std::string&, std::string&) { given = true; }};
}

TOption ValueOption(std::string longName, char shortName, std::optional<std::string>& value) {
    return {std::move(longName), shortName, true,
            [&value](const std::string&, const std::string& text, std::string&) {
                value = text;
            }};
}

std::optional<int> ParseOptions(const std::string& command, const std::string& help,
                                const std::vector<std::string>& args, const TOptions& options,
                                std::vector<std::string>& paths) {
    // getopt_long wants writable C strings, the program's name first.
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(kProgramName);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    // '-': PATHs come back in place, whatever POSIXLY_CORRECT says; ':': a missing value is
    // returned, not printed.
    std::string shortOptions = "-:h";
    std::vector<option> longOptions;
    for (size_t k = 0; k < options.size(); ++k) {
        const TOption& entry = options[k];
        if (entry.shortName != 0) {
            shortOptions += entry.shortName;
            if (entry.takesValue) shortOptions += ':';
        }
        longOptions.push_back({entry.longName.c_str(),
                               entry.takesValue ? required_argument : no_argument, nullptr,
                               kLongCode + static_cast<int>(k)});
    }
    longOptions.push_back({"help", no_argument, nullptr, kHelpLongCode});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    const auto shortIndex = [&](int code) -> const TOption* {
        for (const TOption& entry : options) {
            if (entry.shortName != 0 && entry.shortName == static_cast<char>(code)) return &entry;
        }
        return nullptr;
    };
    // A long option given by a shortened name is no option here.
    const auto exact = [&](int code, const char* element) {
        const std::string name =
            code == kHelpLongCode ? "help" : options[size_t(code - kLongCode)].longName;
        return LongTyped(element) == "--" + name;
    };

    opterr = 0;
    optind = 0;  // glibc: start afresh
    for (;;) {
        // Where a long option begins: it always starts an argument of its own.
        const int element = optind == 0 ? 1 : optind;
        const int code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(),
                                     nullptr);
        if (code == -1) break;
        if (code == kPathCode) {
            paths.emplace_back(optarg);
            continue;
        }
        if (code == '?' || code == ':') {
            // After an error getopt_long has moved past the argument that holds it.
            const char* last = argv[size_t(optind - 1)];
            if (optopt == 0) return UsageError(command, "unknown option " + LongTyped(last));
            if (optopt >= kLongCode) {
                const std::string typed = LongTyped(last);
                if (!exact(optopt, last)) return UsageError(command, "unknown option " + typed);
                return UsageError(command, "option " + typed +
                                               (code == ':' ? " needs a value" : " takes no value"));
            }
            const std::string typed = ShortTyped(optopt);
            if (code == ':') return UsageError(command, "option " + typed + " needs a value");
            return UsageError(command, "unknown option " + typed);
        }
        const bool isLong = code >= kHelpLongCode;
        if (isLong && !exact(code, argv[size_t(element)]))
            return UsageError(command, "unknown option " + LongTyped(argv[size_t(element)]));
        if (code == 'h' || code == kHelpLongCode) {
            std::cout << help;
            return kExitOk;
        }
        const TOption* entry = isLong ? &options[size_t(code - kLongCode)] : shortIndex(code);
        if (entry == nullptr) return UsageError(command, "unknown option " + ShortTyped(code));
        const std::string typed = isLong ? "--" + entry->longName : ShortTyped(code);
        std::string error;
        entry->take(typed, entry->takesValue && optarg != nullptr ? optarg : "", error);
        if (!error.empty()) return UsageError(command, error);
    }
    for (int i = optind; i < argc; ++i) paths.emplace_back(argv[size_t(i)]);
    return std::nullopt;
}

}  // namespace tallowin::cli
