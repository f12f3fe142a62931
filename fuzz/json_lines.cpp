// The JSON line reader of set --from-json over arbitrary bytes: nothing may crash, and what
// the tool's own writer produces must read back member for member.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "cli/json_reader.h"
#include "cli/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> members;
    std::string error;
    tallowin::cli::ReadJsonStringMembers(text, members, error);

    // The input as a member value and name: the writer keeps valid UTF-8 as it is.
    tallowin::cli::TJsonObjectWriter writer;
    writer.String("file", text);
    writer.Integer("pages", static_cast<int64_t>(size));
    if (!tallowin::cli::ReadJsonStringMembers(writer.Text(), members, error)) std::abort();
    const std::string written = members["file"];
    tallowin::cli::TJsonObjectWriter again;
    again.String("file", written);
    // What the writer made of the text (invalid bytes replaced) is stable.
    if (!tallowin::cli::ReadJsonStringMembers(again.Text(), members, error) ||
        members["file"] != written)
        std::abort();
    return 0;
}
