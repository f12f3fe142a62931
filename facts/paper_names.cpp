/*
 * Matches a page size in points against tables of standard papers held in millimetres or inches.
 * Each table entry is turned into points and compared either way up, with each side allowed to be
 * off by kTolerance. PaperName checks landscape Tabloid first, then the ISO table, then the
 * American one, and the first entry that fits gives the name.
 */
#include "facts/paper_names.h"

#include <cmath>

namespace tallowin::facts {

namespace {

struct TPaper {
    const char* name;
    double width;  // portrait, in the unit below
    double height;
};

constexpr double kPointsPerMillimetre = 72.0 / 25.4;
constexpr double kPointsPerInch = 72.0;
// Applies to each side on its own. For example, A4 is 210 mm = 595.28 pt by 297 mm = 841.89 pt, so
// a 595 by 842 page matches (off by 0.28 and 0.11).
constexpr double kTolerance = 1.0;  // points

// ISO 216 and ISO 269, millimetres.
constexpr TPaper kIsoPapers[] = {
    {"A0", 841, 1189}, {"A1", 594, 841},  {"A2", 420, 594},  {"A3", 297, 420},
    {"A4", 210, 297},  {"A5", 148, 210},  {"A6", 105, 148},  {"A7", 74, 105},
    {"A8", 52, 74},    {"A9", 37, 52},    {"A10", 26, 37},   {"B0", 1000, 1414},
    {"B1", 707, 1000}, {"B2", 500, 707},  {"B3", 353, 500},  {"B4", 250, 353},
    {"B5", 176, 250},  {"B6", 125, 176},  {"B7", 88, 125},   {"B8", 62, 88},
    {"B9", 44, 62},    {"B10", 31, 44},   {"C0", 917, 1297}, {"C1", 648, 917},
    {"C2", 458, 648},  {"C3", 324, 458},  {"C4", 229, 324},  {"C5", 162, 229},
    {"C6", 114, 162},  {"C7", 81, 114},   {"C8", 57, 81},    {"C9", 40, 57},
    {"C10", 28, 40},
};

// Inches.
constexpr TPaper kAmericanPapers[] = {
    {"Letter", 8.5, 11},   {"Legal", 8.5, 14},     {"Tabloid", 11, 17},
    {"Executive", 7.25, 10.5}, {"Statement", 5.5, 8.5},
};

bool Matches(double width, double height, double paperWidth, double paperHeight) {
    return std::fabs(width - paperWidth) <= kTolerance &&
           std::fabs(height - paperHeight) <= kTolerance;
}

}  // namespace

std::optional<std::string> PaperName(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    // Tabloid on its side has a name of its own.
    if (Matches(width, height, 17 * kPointsPerInch, 11 * kPointsPerInch)) return "Ledger";
    const auto find = [&](const auto& papers, double unit) -> std::optional<std::string> {
        for (const TPaper& paper : papers) {
            const double w = paper.width * unit;
            const double h = paper.height * unit;
            // The second test swaps the entry's sides, so a landscape A4 (842 by 595) also gives
            // "A4".
            if (Matches(width, height, w, h) || Matches(width, height, h, w)) return paper.name;
        }
        return std::nullopt;
    };
    if (auto name = find(kIsoPapers, kPointsPerMillimetre)) return name;
    return find(kAmericanPapers, kPointsPerInch);
}

}  // namespace tallowin::facts
