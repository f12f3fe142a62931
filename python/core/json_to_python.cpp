#include "core/json_to_python.h"

namespace tallowin::python {

namespace py = pybind11;

pybind11::object ToPython(const facts::TJson& value) {
    switch (value.type()) {
        case facts::TJson::value_t::object: {
            py::dict out;
            for (const auto& [name, member] : value.items()) out[py::str(name)] = ToPython(member);
            return out;
        }
        case facts::TJson::value_t::array: {
            py::list out;
            for (const auto& item : value) out.append(ToPython(item));
            return out;
        }
        case facts::TJson::value_t::string:
            // Text the facts hold is UTF-8; what is not is shown with U+FFFD, as in the JSON
            // lines of the command line.
            return py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
                value.get_ref<const std::string&>().data(),
                static_cast<Py_ssize_t>(value.get_ref<const std::string&>().size()), "replace"));
        case facts::TJson::value_t::boolean:
            return py::bool_(value.get<bool>());
        case facts::TJson::value_t::number_integer:
            return py::int_(value.get<int64_t>());
        case facts::TJson::value_t::number_unsigned:
            return py::int_(value.get<uint64_t>());
        case facts::TJson::value_t::number_float: {
            const double number = value.get<double>();
            // Written as null in a JSON line when it is not finite.
            if (number != number || number - number != 0) return py::none();
            return py::float_(number);
        }
        default:
            return py::none();
    }
}

}  // namespace tallowin::python
