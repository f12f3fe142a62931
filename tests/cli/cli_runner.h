// Runs the built tallowin-cli with arguments, environment, and standard input, and collects
// its exit status and output.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


#include "support/corpus_manifest.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace tallowin::testing {

struct TCliResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string CliPath() {
    if (const char* path = std::getenv("TALLOWIN_CLI")) return path;
    return std::string(TALLOWIN_BINARY_DIR) + "/cli/tallowin-cli";
}

inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// environment: "NAME=value" pairs set for the run only; TALLOWIN_PASSWORD is cleared unless
// given.
inline TCliResult RunCli(const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {},
                         const std::string& input = "") {
    ScratchFile in(input, ".in");
    ScratchFile out("", ".out");
    ScratchFile err("", ".err");
    std::string command = "env -u TALLOWIN_PASSWORD";
    // Appended piece by piece: g++ 12 takes "literal" + string temporaries for overlapping
    // copies and warns.
    const auto append = [&command](const char* separator, const std::string& word) {
        command += separator;
        command += ShellQuote(word);
    };
    for (const std::string& variable : environment) append(" ", variable);
    append(" ", CliPath());
    for (const std::string& arg : args) append(" ", arg);
    append(" <", in.Path());
    append(" >", out.Path());
    append(" 2>", err.Path());
    const int raw = std::system(command.c_str());
    TCliResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = ReadFileBytes(out.Path());
    result.err = ReadFileBytes(err.Path());
    return result;
}

// "N<TAB>text" lines into a key -> text map (text still escaped).
inline std::vector<std::string> KeyLines(const std::string& out) {
    std::vector<std::string> keys;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || line.substr(0, tab) != std::to_string(keys.size())) {
            return {};
        }
        keys.push_back(line.substr(tab + 1));
    }
    return keys;
}

// The tool's escaping of a text, so that expected texts compare with its lines.
inline std::string EscapedLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            static const char* const kHex = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The JSON objects of output written one per line.
inline std::vector<TJson> JsonLines(const std::string& out) {
    std::vector<TJson> objects;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        TJson object;
        EXPECT_TRUE(TJsonReader(out.substr(start, end - start)).Read(object))
            << out.substr(start, end - start);
        objects.push_back(object);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return objects;
}

}  // namespace tallowin::testing
