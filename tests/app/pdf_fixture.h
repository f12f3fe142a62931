// Small PDF files written by the tests themselves, and the peer tools that encrypt and check
// them. Every file lives in a temporary folder that is removed with the fixture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/file_bytes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin::testing {

struct TPdfRecipe {
    std::string version = "1.7";
    // /Info entries with their PDF values, e.g. {"Title", "(A title)"}.
    std::vector<std::pair<std::string, std::string>> info;
    std::string catalogExtra;  // e.g. "/PageMode /UseOutlines"
    bool withPageTree = true;
    int pageCount = 1;
    std::string mediaBox = "[0 0 595.276 841.89]";
    bool badStartXref = false;  // the cross-reference chain cannot be followed
    std::string count;          // the root's /Count as written; empty: the page count
    std::string trailerExtra;   // e.g. "/Encrypt << ... >>"
};

inline std::string BuildPdf(const TPdfRecipe& recipe) {
    std::vector<std::string> bodies;
    std::string catalog = "<< /Type /Catalog";
    if (recipe.withPageTree) catalog += " /Pages 2 0 R";
    catalog += " " + recipe.catalogExtra + " >>";
    bodies.push_back(catalog);
    std::string kids;
    for (int i = 0; i < recipe.pageCount; ++i) kids += std::to_string(4 + i) + " 0 R ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                     (recipe.count.empty() ? std::to_string(recipe.pageCount) : recipe.count) + " >>");
    std::string info = "<<";
    for (const auto& [key, value] : recipe.info) info += " /" + key + " " + value;
    bodies.push_back(info + " >>");
    for (int i = 0; i < recipe.pageCount; ++i)
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + recipe.mediaBox + " >>");

    PdfBuilder pdf("%PDF-" + recipe.version + "\n%\xE2\xE3\xCF\xD3\n");
    for (size_t i = 0; i < bodies.size(); ++i)
        pdf.AddObject(static_cast<int32_t>(i + 1), bodies[i]);
    PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R /Info 3 0 R " + recipe.trailerExtra;
    const int64_t xref = pdf.WriteXRefTable(table);
    pdf.WriteStartXRef(recipe.badStartXref ? xref + 100000 : xref);
    return pdf.Bytes();
}

inline std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; returns its exit status and standard output.
inline std::pair<int, std::string> RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, output};
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace tallowin::testing
