// Small documents built in code for the document tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/pdf_builder.h"

namespace tallowin::testfixture {

// A file with the given (number, body) objects, a classic table and /Root 1 0 R.
inline std::string FileWith(const std::vector<std::pair<int, std::string>>& objects,
                            const std::string& trailerExtra = "") {
    testing::PdfBuilder pdf("%PDF-1.4\n");
    for (const auto& [number, body] : objects) pdf.AddObject(number, body);
    testing::PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R" + trailerExtra;
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    return pdf.Bytes();
}

}  // namespace tallowin::testfixture
