// The JSON line reader of set --from-json over arbitrary bytes: nothing may crash (also in
// turning a line's members into the edits of any field and checking them), and what the
// facts' own writer produces must read back member for member, file names included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "facts/document_fields.h"
#include "facts/fields_json.h"
#include "facts/file_name_json.h"
#include "facts/json_line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tallowin::facts::TJson;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TJson object;
    std::string error;
    if (tallowin::facts::ReadJsonObjectLine(text, object, error)) {
        tallowin::facts::TFieldEdits edits;
        bool found = false;
        if (tallowin::facts::FieldEditsFromJson(object, edits, found, error))
            tallowin::facts::CheckFieldEdits(edits);
    }

    // The input as a file name and as a member value: the name reads back as the same bytes,
    // the value as what the writer made of it (invalid bytes replaced), and that is stable.
    TJson written = TJson::object();
    tallowin::facts::PutFileName(written, text);
    written["title"] = text;
    written["pages"] = static_cast<int64_t>(size);
    std::string name;
    if (!tallowin::facts::ReadJsonObjectLine(tallowin::facts::JsonLine(written), object, error))
        std::abort();
    if (text.find('\0') == std::string::npos && !text.empty() &&
        (!tallowin::facts::FileNameOf(object, name, error) || name != text))
        std::abort();
    const std::string title = object["title"].get<std::string>();
    TJson again = TJson::object();
    again["title"] = title;
    if (!tallowin::facts::ReadJsonObjectLine(tallowin::facts::JsonLine(again), object, error) ||
        object["title"].get<std::string>() != title)
        std::abort();
    return 0;
}
