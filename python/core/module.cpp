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
#include "engine/api/save_watcher.h"
#include "engine/api/text_codec.h"
#include "facts/document_fields.h"
#include "facts/fields_json.h"
#include "facts/file_edits.h"
#include "facts/file_facts.h"
#include "facts/hidden_metadata.h"
#include "facts/info_json.h"
#include "facts/product_version.h"
#include "facts/quick_keys.h"
#include "facts/revisions.h"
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

// The file's bytes of a source (none for a path), held while the engine reads them with the
// interpreter lock released. Only a C-contiguous buffer holds its bytes in order from its
// start, so any other raises TypeError (the package hands over a C-contiguous copy of a
// strided view). Made and destroyed with the interpreter lock held.
class TSourceBytes {
  public:
    explicit TSourceBytes(const py::object& data) {
        if (data.is_none()) return;
        if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_C_CONTIGUOUS) != 0) {
            PyErr_Clear();
            throw py::type_error("the file's bytes must be a C-contiguous buffer");
        }
        held_ = true;
    }
    ~TSourceBytes() {
        if (held_) PyBuffer_Release(&view_);
    }
    TSourceBytes(const TSourceBytes&) = delete;
    TSourceBytes& operator=(const TSourceBytes&) = delete;

    bool Held() const { return held_; }
    const char* Data() const { return static_cast<const char*>(view_.buf); }
    size_t Size() const { return static_cast<size_t>(view_.len); }

  private:
    Py_buffer view_{};
    bool held_ = false;
};

// What the engine opens for a source: its path, or a memory file holding its bytes.
struct TSource {
    std::u16string path;
    std::optional<TMemoryFile> memory;
};

void OpenSource(TSource& source, const std::string& path, const TSourceBytes& data) {
    if (data.Held()) {
        source.memory.emplace(data.Data(), data.Size());
        source.path = facts::PathArgumentToUtf16(source.memory->Path());
    } else {
        source.path = facts::PathArgumentToUtf16(path);
    }
}

// The end of revision (0: the whole file, -1 with no such revision: count then says how many
// there are); failure set when the file cannot be read.
int64_t ReadEndOf(const std::u16string& path, const std::u16string& password, int32_t revision,
                  facts::TFactsResult& result, int32_t& count) {
    if (revision <= 0) return -1;
    const auto end =
        facts::RevisionEnd(path, password, revision, result.failure, result.reason, count);
    return end ? *end : -2;
}

py::tuple Info(const py::bytes& path, const py::object& data, const py::bytes& password,
               bool all, int32_t revision, bool hidden) {
    const TSourceBytes buffer(data);
    const std::string name = path;
    const std::u16string password16 = facts::PasswordToUtf16(password);
    facts::TFactsResult result;
    facts::TJson json;
    int32_t count = 0;
    int64_t end = -1;
    {
        py::gil_scoped_release released;
        TSource source;
        OpenSource(source, name, buffer);
        end = ReadEndOf(source.path, password16, revision, result, count);
        if (result.failure == facts::TFactsFailure::None && end != -2) {
            result = facts::GatherFileFacts(source.path, password16, {}, end);
            if (result.failure == facts::TFactsFailure::None)
                json = facts::InfoJson(name, result.facts);
            if (result.failure == facts::TFactsFailure::None && all)
                facts::PutFieldsJson(
                    json, facts::ReadDocumentFields(source.path, result.password, {}, end).fields);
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
    }
    if (result.failure != facts::TFactsFailure::None)
        return py::make_tuple(FailureName(result.failure), result.reason, py::none(), false);
    if (end == -2) return py::make_tuple("no_revision", std::to_string(count), py::none(), false);
    return py::make_tuple("", "", ToPython(json), result.facts.fullLoadFailed);
}

py::tuple Keys(const py::bytes& path, const py::object& data, const py::bytes& password) {
    const TSourceBytes buffer(data);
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

py::tuple Revisions(const py::bytes& path, const py::object& data, const py::bytes& password) {
    const TSourceBytes buffer(data);
    const std::string name = path;
    const std::u16string password16 = facts::PasswordToUtf16(password);
    facts::TRevisionList list;
    facts::TJson json;
    {
        py::gil_scoped_release released;
        TSource source;
        OpenSource(source, name, buffer);
        list = facts::ListRevisions(source.path, password16);
        if (list.failure == facts::TFactsFailure::None) json = facts::RevisionsJson(name, list);
    }
    if (list.failure != facts::TFactsFailure::None)
        return py::make_tuple(FailureName(list.failure), list.reason, py::none());
    return py::make_tuple("", "", ToPython(json));
}

const char* RevertOutcomeName(facts::TRevertOutcome outcome) {
    switch (outcome) {
        case facts::TRevertOutcome::Done: return "";
        case facts::TRevertOutcome::Unreadable: return "unreadable";
        case facts::TRevertOutcome::NoSuchRevision: return "no_revision";
        default: return "refused";
    }
}

py::tuple Revert(const py::bytes& path, int32_t to, const py::bytes& target,
                 const py::bytes& password, bool force) {
    facts::TRevertRequest request;
    if (to >= 0) request.to = to;
    request.out = facts::PathArgumentToUtf16(target);
    request.force = force;
    request.password = facts::PasswordToUtf16(password);
    const std::u16string path16 = facts::PathArgumentToUtf16(path);
    facts::TRevertResult result;
    {
        py::gil_scoped_release released;
        result = facts::RevertRevisions(path16, request);
    }
    return py::make_tuple(FailureName(result.failure), result.reason,
                          RevertOutcomeName(result.outcome),
                          facts::RevertFailureText(result, "force=True"), result.kept,
                          result.count, result.end);
}


// Ctrl+C ends a save's wait for another save of its file. Once the save holds the stop signals
// itself, it ends the wait on its own and sends the signal on to the interpreter when done; a
// Ctrl+C that came earlier is pending in the interpreter, which only its own check answers (on
// the main thread), so the wait asks it, taking the interpreter lock for a moment.
class TInterruptibleWait final : public TSaveWatcher {
  public:
    TInterruptibleWait() = default;
    TInterruptibleWait(const TInterruptibleWait&) = delete;
    TInterruptibleWait& operator=(const TInterruptibleWait&) = delete;
    ~TInterruptibleWait() override {
        if (type_ == nullptr) return;
        const py::gil_scoped_acquire held;
        Py_XDECREF(type_);
        Py_XDECREF(value_);
        Py_XDECREF(trace_);
    }

    void WaitingForOtherSave(const std::u16string&) override {}
    bool CancelWait() override {
        const py::gil_scoped_acquire held;
        if (PyErr_CheckSignals() == 0) return false;
        PyErr_Fetch(&type_, &value_, &trace_);
        return true;
    }
    void LockUnavailable(const std::u16string&, int) override {}

    // With the interpreter lock held: raises what ended the wait (KeyboardInterrupt), if
    // anything did.
    void RaiseIfInterrupted() {
        if (type_ == nullptr) return;
        PyErr_Restore(type_, value_, trace_);
        type_ = value_ = trace_ = nullptr;
        throw py::error_already_set();
    }

  private:
    PyObject* type_ = nullptr;
    PyObject* value_ = nullptr;
    PyObject* trace_ = nullptr;
};

py::tuple EditResult(const facts::TEditResult& result, TInterruptibleWait& wait) {
    // Ctrl+C during the save (ending a wait for another save's lock, say) comes out as
    // KeyboardInterrupt rather than as the save's failure, which a caller might catch.
    wait.RaiseIfInterrupted();
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    return py::make_tuple(FailureName(result.failure), result.reason, result.saveFailed,
                          result.saveReason, result.xmpKept, result.note, result.invalidEdit);
}

// How the file is saved: as the command line's --incremental, --break-signatures, --force.
facts::TSaveRequest SaveRequest(bool incremental, bool breakSignatures, bool force,
                                TInterruptibleWait& wait) {
    facts::TSaveRequest request;
    request.watcher = &wait;
    request.incremental = incremental;
    request.breakSignatures = breakSignatures;
    request.force = force;
    request.keepReadOnly = true;
    return request;
}

// A save's file arguments as the facts layer takes them.
struct TSaveFiles {
    std::u16string path;
    std::u16string target;
    std::u16string password;
};

// Runs save(files) with the arguments converted first (a wrong one raises before anything is
// read) and the interpreter lock released while the file is read and saved.
template <typename TSave>
auto SaveUnlocked(const py::bytes& path, const py::bytes& target, const py::bytes& password,
                  TSave save) {
    const TSaveFiles files{facts::PathArgumentToUtf16(path), facts::PathArgumentToUtf16(target),
                           facts::PasswordToUtf16(password)};
    py::gil_scoped_release released;
    return save(files);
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
    TInterruptibleWait wait;
    const facts::TEditResult result =
        SaveUnlocked(path, target, password, [&](const TSaveFiles& files) {
            return facts::SetStrings(files.path, files.target, files.password, edits,
                                     SaveRequest(incremental, breakSignatures, force, wait));
        });
    return EditResult(result, wait);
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
    TInterruptibleWait wait;
    const facts::TEditResult result =
        SaveUnlocked(path, target, password, [&](const TSaveFiles& files) {
            return facts::SetDocumentFields(files.path, files.target, files.password, fields,
                                            SaveRequest(incremental, breakSignatures, force, wait));
        });
    return EditResult(result, wait);
}

py::tuple Strip(const py::bytes& path, const py::bytes& target, const py::bytes& password,
                bool incremental, bool breakSignatures, bool force) {
    TInterruptibleWait wait;
    const facts::TEditResult result =
        SaveUnlocked(path, target, password, [&](const TSaveFiles& files) {
            return facts::StripMetadata(files.path, files.target, files.password,
                                        SaveRequest(incremental, breakSignatures, force, wait));
        });
    return EditResult(result, wait);
}

// keep: kind names; a name that is no kind, or one that cannot be kept, raises ValueError.
py::tuple StripHidden(const py::bytes& path, const py::bytes& target, const py::bytes& password,
                      const std::vector<std::string>& keep, bool incremental, bool breakSignatures,
                      bool force) {
    std::vector<std::string> kinds;
    for (const std::string& kind : keep) {
        std::string error;
        if (kind.find(',') != std::string::npos || !facts::ParseHiddenKinds(kind, kinds, error))
            throw py::value_error(error.empty() ? "unknown kind '" + kind + "'" : error);
    }
    TInterruptibleWait wait;
    const facts::THiddenStripResult result =
        SaveUnlocked(path, target, password, [&](const TSaveFiles& files) {
            return facts::StripHiddenMetadata(
                files.path, files.target, files.password, kinds,
                SaveRequest(incremental, breakSignatures, force, wait));
        });
    return py::make_tuple(EditResult(result.edit, wait), result.kept, result.idFirstPartKept);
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
    module.attr("__version__") = tallowin::facts::kProductVersion;
    tallowin::PrepareEngineForThreads();
    module.def("info", &Info, py::arg("path"), py::arg("data"), py::arg("password"),
               py::arg("all"), py::arg("revision"), py::arg("hidden"),
               "(failure, reason, facts, full_load_failed) of one file, at a revision when "
               "revision > 0.");
    module.def("revisions", &Revisions, py::arg("path"), py::arg("data"), py::arg("password"),
               "(failure, reason, {file, revisions, damage}) of one file.");
    module.def("revert", &Revert, py::arg("path"), py::arg("to"), py::arg("target"),
               py::arg("password"), py::arg("force"),
               "(failure, reason, outcome, message, kept, count, end) of one revert; to < 0 "
               "keeps all but the last revision.");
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
