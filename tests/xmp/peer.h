// Independent readers for what the metadata code writes: python3's ElementTree for packets,
// pikepdf for saved files, qpdf for encrypted fixtures.
#pragma once

#include <string>
#include <vector>

namespace tallowin::xmptest {

struct TRun {
    int status = -1;  // exit status, -1 when the program could not run
    std::string output;
};

// Runs the program without a shell; stdout and stderr together.
TRun Run(const std::vector<std::string>& args);

// A fresh folder in the build tree.
std::string ScratchFolder(const std::string& name);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// The packet as python3's ElementTree reads it, one line per property of each
// rdf:Description ("<n> dc:title Alt Report [x-default]", "<n> pdf:Producer = P",
// "<n> @rdf:about=uuid", an empty rdf:about left out); "ERROR ..." when it does not parse as an
// x:xmpmeta packet.
std::string ElementTreeListing(const std::string& packet);

// The python3 that has pikepdf, or empty; whether qpdf runs.
std::string PikepdfPython();
bool HaveQpdf();

}  // namespace tallowin::xmptest
