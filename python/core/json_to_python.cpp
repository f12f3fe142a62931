#include "core/json_to_python.h"

#include <string>
#include <unordered_map>

namespace tallowin::python {

namespace py = pybind11;

namespace {

// Built with the interpreter's own calls: this runs with the interpreter lock held for every
// file, so that what threads cannot share stays short.
PyObject* NewValue(const facts::TJson& value);

PyObject* NewText(const std::string& text) {
    // Text the facts hold is UTF-8; what is not is shown with U+FFFD, as in the JSON lines of
    // the command line.
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

// Room for the member names kept: the facts' own names and a few more.
constexpr size_t kKeptNames = 128;
// Longer names are a file's own (XMP paths), made each time.
constexpr size_t kKeptNameLength = 32;

// A member name, new reference. The facts' member names come back for every file: each is
// made once and kept with its hash, so that a dict is filled without decoding and hashing
// its names again. Names met after the room is full are made each time. Reached with the
// interpreter lock held only, which guards the cache.
PyObject* NewKey(const std::string& name) {
    static auto* const kept = new std::unordered_map<std::string, PyObject*>();
    if (const auto found = kept->find(name); found != kept->end()) {
        Py_INCREF(found->second);
        return found->second;
    }
    PyObject* key = NewText(name);
    if (key == nullptr || kept->size() >= kKeptNames || name.size() > kKeptNameLength)
        return key;
    // Hashed now, so that every dict it goes into finds the hash made.
    if (PyObject_Hash(key) == -1) {
        PyErr_Clear();
        return key;
    }
    Py_INCREF(key);
    kept->emplace(name, key);
    return key;
}

PyObject* NewDict(const facts::TJson& value) {
    PyObject* out = PyDict_New();
    if (out == nullptr) return nullptr;
    for (const auto& [name, member] : value.items()) {
        PyObject* key = NewKey(name);
        PyObject* item = key != nullptr ? NewValue(member) : nullptr;
        const bool stored = item != nullptr && PyDict_SetItem(out, key, item) == 0;
        Py_XDECREF(key);
        Py_XDECREF(item);
        if (!stored) {
            Py_DECREF(out);
            return nullptr;
        }
    }
    return out;
}

PyObject* NewList(const facts::TJson& value) {
    PyObject* out = PyList_New(static_cast<Py_ssize_t>(value.size()));
    if (out == nullptr) return nullptr;
    Py_ssize_t index = 0;
    for (const auto& item : value) {
        PyObject* made = NewValue(item);
        if (made == nullptr) {
            Py_DECREF(out);
            return nullptr;
        }
        PyList_SET_ITEM(out, index++, made);
    }
    return out;
}

PyObject* NewValue(const facts::TJson& value) {
    switch (value.type()) {
        case facts::TJson::value_t::object:
            return NewDict(value);
        case facts::TJson::value_t::array:
            return NewList(value);
        case facts::TJson::value_t::string:
            return NewText(value.get_ref<const std::string&>());
        case facts::TJson::value_t::boolean:
            return PyBool_FromLong(value.get<bool>() ? 1 : 0);
        case facts::TJson::value_t::number_integer:
            return PyLong_FromLongLong(value.get<int64_t>());
        case facts::TJson::value_t::number_unsigned:
            return PyLong_FromUnsignedLongLong(value.get<uint64_t>());
        case facts::TJson::value_t::number_float: {
            const double number = value.get<double>();
            // Written as null in a JSON line when it is not finite.
            if (number != number || number - number != 0) Py_RETURN_NONE;
            return PyFloat_FromDouble(number);
        }
        default:
            Py_RETURN_NONE;
    }
}

}  // namespace

pybind11::object ToPython(const facts::TJson& value) {
    PyObject* made = NewValue(value);
    if (made == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
}

}  // namespace tallowin::python
