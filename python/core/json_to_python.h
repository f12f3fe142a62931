// A JSON value of the facts layer as the Python value json.loads would give for it.
#pragma once

#include <pybind11/pybind11.h>

#include "facts/info_json.h"

namespace tallowin::python {

pybind11::object ToPython(const facts::TJson& value);

}  // namespace tallowin::python
