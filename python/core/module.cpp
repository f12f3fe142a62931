// tallowin._core: the facts and edits of the facts layer for the Python package around it
// (python/tallowin), which turns their results into values and exceptions. The engine works
// with the interpreter lock released, so threads work on files side by side; every call has
// engine instances of its own and shares nothing with another call.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json_to_python.h"
#include "core/memory_file.h"
#include "engine/api/hidden_metadata_operations.h"
#include "engine/api/library_threads.h"
#include "engine/api/text_codec.h"
#include "facts/document_fields.h"
#include "facts/fields_json.h"
#include "facts/file_edits.h"
#include "facts/file_facts.h"
#include "facts/hidden_metadata.h"
#include "facts/info_json.h"
#include "facts/quick_keys.h"
#include "facts/utf_text.h"

namespace py = pybind11;

namespace tallowin::python {

namespace {

// The failure's name in the results below; the package maps each to its exception.
const char* FailureName(facts::TFactsFailure failure) {
    switch (failure) {
        case facts::TFactsFailure::None:
            return "";
        case facts::TFactsFailure::Cancelled:
        case facts::TFactsFailure::Password:
            return "password";
        case facts::TFactsFailure::NotFound:
            return "not_found";
        case facts::TFactsFailure::CannotRead:
            return "cannot_read";
        case facts::TFactsFailure::Folder:
            return "folder";
        case facts::TFactsFailure::NotPdf:
            return "not_pdf";
        case facts::TFactsFailure::OtherSecurityHandler:
            return "other_security_handler";
    }
    return "not_pdf";
}

// What the engine opens for a source: its path, or a memory file holding its bytes.
struct TSource {
    std::u16string path;
    std::optional<TMemoryFile> memory;
};

void OpenSource(TSource& source, const std::string& path,
                const std::optional<py::buffer_info>& data) {
    if (data) {
        source.memory.emplace(static_cast<const char*>(data->ptr),
                              static_cast<size_t>(data->size * data->itemsize));
        source.path = facts::PathArgumentToUtf16(source.memory->Path());
    } else {
        source.path = facts::PathArgumentToUtf16(path);
    }
}

// The file's bytes of a source (nothing for a path). Taken with the interpreter lock held;
// the view stays valid while the engine reads them with the lock released.
std::optional<py::buffer_info> BufferOf(const py::object& data) {
    if (data.is_none()) return std::nullopt;
    return py::reinterpret_borrow<py::buffer>(data).request();
}

py::tuple Info(const py::bytes& path, const py::object& data, const py::bytes& password,
               bool all, bool hidden) {
    std::optional<py::buffer_info> buffer = BufferOf(data);
    const std::string name = path;
    const std::u16string password16 = facts::PasswordToUtf16(password);
    facts::TFactsResult result;
    facts::TJson json;
    {
        py::gil_scoped_release released;
        TSource source;
        OpenSource(source, name, buffer);
        result = facts::GatherFileFacts(source.path, password16);
        if (result.failure == facts::TFactsFailure::None)
            json = facts::InfoJson(name, result.facts);
        if (result.failure == facts::TFactsFailure::None && all)
            facts::PutFieldsJson(json,
                                 facts::ReadDocumentFields(source.path, result.password).fields);
        if (result.failure == facts::TFactsFailure::None && hidden) {
            const facts::THiddenFacts found =
                facts::ReadHiddenMetadata(source.path, result.password);
            if (found.failure == facts::TFactsFailure::NotPdf) {
                json["hidden"] = nullptr;
            } else {
                result.failure = found.failure;
                result.reason = found.reason;
                json["hidden"] = facts::HiddenJson(found.places);
            }
        }
    }
    if (result.failure != facts::TFactsFailure::None)
        return py::make_tuple(FailureName(result.failure), result.reason, py::none(), false);
    return py::make_tuple("", "", ToPython(json), result.facts.fullLoadFailed);
}

py::tuple Keys(const py::bytes& path, const py::object& data, const py::bytes& password) {
    std::optional<py::buffer_info> buffer = BufferOf(data);
    const std::string name = path;
    const std::u16string password16 = facts::PasswordToUtf16(password);
    facts::TQuickKeys result;
    {
        py::gil_scoped_release released;
        TSource source;
        OpenSource(source, name, buffer);
        result = facts::ReadQuickKeys(source.path, password16);
    }
    if (result.failure != facts::TFactsFailure::None)
        return py::make_tuple(FailureName(result.failure), result.reason, py::none(), false);
    py::list keys;
    for (const std::u16string& key : result.keys) {
        const std::string text = facts::ToUtf8(key);
        keys.append(py::str(text));
    }
    return py::make_tuple("", "", keys, result.incomplete);
}

py::tuple EditResult(const facts::TEditResult& result) {
    return py::make_tuple(FailureName(result.failure), result.reason, result.saveFailed,
                          result.saveReason, result.xmpKept, result.note, result.invalidEdit);
}

// How the file is saved: as the command line's --incremental, --break-signatures, --force.
facts::TSaveRequest SaveRequest(bool incremental, bool breakSignatures, bool force) {
    facts::TSaveRequest request;
    request.incremental = incremental;
    request.breakSignatures = breakSignatures;
    request.force = force;
    request.keepReadOnly = true;
    return request;
}

// values: one entry per field of StringFields(), UTF-8 bytes or None (not set).
py::tuple SetStrings(const py::bytes& path, const py::bytes& target, const py::bytes& password,
                     const std::vector<std::optional<py::bytes>>& values, bool incremental,
                     bool breakSignatures, bool force) {
    if (values.size() != facts::kStringFieldCount)
        throw py::value_error("one value per string field is needed");
    facts::TStringEdits edits;
    for (size_t k = 0; k < facts::kStringFieldCount; ++k) {
        if (values[k]) edits.values[k] = Utf8ToUnicode(std::string(*values[k]));
    }
    const std::u16string path16 = facts::PathArgumentToUtf16(path);
    const std::u16string target16 = facts::PathArgumentToUtf16(target);
    const std::u16string password16 = facts::PasswordToUtf16(password);
    facts::TEditResult result;
    {
        py::gil_scoped_release released;
        result = facts::SetStrings(path16, target16, password16, edits,
                                   SaveRequest(incremental, breakSignatures, force));
    }
    return EditResult(result);
}

// The edits of a JSON object with the members 'set --from-json' reads (fields_json.h); a
// member of the wrong kind, or an edit refused without the file, raises ValueError.
facts::TFieldEdits FieldEditsOf(const std::string& json) {
    const facts::TJson object = facts::TJson::parse(json, nullptr, false);
    if (object.is_discarded() || !object.is_object())
        throw py::value_error("edits are no JSON object");
    facts::TFieldEdits edits;
    bool found = false;
    std::string error;
    if (!facts::FieldEditsFromJson(object, edits, found, error)) throw py::value_error(error);
    // Read-only properties are refused by the save unless they keep what they hold.
    if (const auto errors = facts::CheckFieldEditsForSave(edits); !errors.empty())
        throw py::value_error(errors.front().message);
    return edits;
}

py::tuple SetFields(const py::bytes& path, const py::bytes& target, const py::bytes& password,
                    const py::bytes& edits, bool incremental, bool breakSignatures, bool force) {
    const facts::TFieldEdits fields = FieldEditsOf(edits);
    const std::u16string path16 = facts::PathArgumentToUtf16(path);
    const std::u16string target16 = facts::PathArgumentToUtf16(target);
    const std::u16string password16 = facts::PasswordToUtf16(password);
    facts::TEditResult result;
    {
        py::gil_scoped_release released;
        result = facts::SetDocumentFields(path16, target16, password16, fields,
                                          SaveRequest(incremental, breakSignatures, force));
    }
    return EditResult(result);
}

py::tuple Strip(const py::bytes& path, const py::bytes& target, const py::bytes& password,
                bool incremental, bool breakSignatures, bool force) {
    const std::u16string path16 = facts::PathArgumentToUtf16(path);
    const std::u16string target16 = facts::PathArgumentToUtf16(target);
    const std::u16string password16 = facts::PasswordToUtf16(password);
    facts::TEditResult result;
    {
        py::gil_scoped_release released;
        result = facts::StripMetadata(path16, target16, password16,
                                      SaveRequest(incremental, breakSignatures, force));
    }
    return EditResult(result);
}

// keep: kind names; a name that is no kind, or one that cannot be kept, raises ValueError.
py::tuple StripHidden(const py::bytes& path, const py::bytes& target, const py::bytes& password,
                      const std::vector<std::string>& keep, bool incremental,
                      bool breakSignatures, bool force) {
    std::vector<std::string> kinds;
    for (const std::string& kind : keep) {
        std::string error;
        if (kind.find(',') != std::string::npos || !facts::ParseHiddenKinds(kind, kinds, error))
            throw py::value_error(error.empty() ? "unknown kind '" + kind + "'" : error);
    }
    const std::u16string path16 = facts::PathArgumentToUtf16(path);
    const std::u16string target16 = facts::PathArgumentToUtf16(target);
    const std::u16string password16 = facts::PasswordToUtf16(password);
    facts::THiddenStripResult result;
    {
        py::gil_scoped_release released;
        result = facts::StripHiddenMetadata(path16, target16, password16, kinds,
                                            SaveRequest(incremental, breakSignatures, force));
    }
    return py::make_tuple(EditResult(result.edit), result.kept, result.idFirstPartKept);
}

std::vector<std::string> StringFields() {
    std::vector<std::string> names;
    for (const facts::TStringField& field : facts::kStringFields) names.emplace_back(field.name);
    return names;
}

}  // namespace

}  // namespace tallowin::python

PYBIND11_MODULE(_core, module) {
    using namespace tallowin::python;
    module.doc() = "The engine side of the tallowin package; use the package's functions.";
    tallowin::PrepareEngineForThreads();
    module.def("info", &Info, py::arg("path"), py::arg("data"), py::arg("password"),
               py::arg("all"), py::arg("hidden"),
               "(failure, reason, facts, full_load_failed) of one file.");
    module.def("keys", &Keys, py::arg("path"), py::arg("data"), py::arg("password"),
               "(failure, reason, the 44 key texts, incomplete) of one file.");
    module.def("set_strings", &SetStrings, py::arg("path"), py::arg("target"),
               py::arg("password"), py::arg("values"), py::arg("incremental"),
               py::arg("break_signatures"), py::arg("force"),
               "(failure, reason, save_failed, save_reason, xmp_kept, note, invalid) of one edit.");
    module.def("set_fields", &SetFields, py::arg("path"), py::arg("target"),
               py::arg("password"), py::arg("edits"), py::arg("incremental"),
               py::arg("break_signatures"), py::arg("force"),
               "(failure, reason, save_failed, save_reason, xmp_kept, note, invalid) of one edit "
               "given as a JSON object with the members 'set --from-json' reads.");
    module.def("strip", &Strip, py::arg("path"), py::arg("target"), py::arg("password"),
               py::arg("incremental"), py::arg("break_signatures"), py::arg("force"),
               "(failure, reason, save_failed, save_reason, xmp_kept, note, invalid) of one "
               "strip.");
    module.def("strip_hidden", &StripHidden, py::arg("path"), py::arg("target"),
               py::arg("password"), py::arg("keep"), py::arg("incremental"),
               py::arg("break_signatures"), py::arg("force"),
               "((failure, reason, save_failed, save_reason, xmp_kept, note, invalid), kept, "
               "id_first_part_kept) of one strip of the hidden metadata too.");
    module.def("hidden_kinds", &tallowin::HiddenMetadataKinds, "The kinds of hidden metadata.");
    module.def("string_fields", &StringFields, "The names of the strings set() takes, in order.");
}
