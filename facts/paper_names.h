// The names of standard paper sizes, for a page size given in points.
#pragma once

#include <optional>
#include <string>

namespace tallowin::facts {

// "A4", "Letter", ... where width and height are a standard paper size within a point, either
// way up; nothing otherwise. ISO 216 A and B series (A0 to A10, B0 to B10), ISO 269 C series
// envelopes (C0 to C10), and the North American sizes Letter, Legal, Tabloid (Ledger when
// landscape), Executive and Statement.
std::optional<std::string> PaperName(double width, double height);

}  // namespace tallowin::facts
