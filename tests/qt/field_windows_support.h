// Files for the field windows' tests: copies of corpus files the user may write, and what
// pikepdf, an independent reader, finds in them.
#pragma once

#include <filesystem>
#include <string>

#include "qt/qt_application.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin::testing {

// A writable copy of a corpus file in `folder`; empty when the corpus is missing.
inline std::filesystem::path WritableCopy(const ScratchFolder& folder, const std::string& corpusName,
                                          const std::string& name) {
    const auto source = CorpusFile(corpusName);
    if (!std::filesystem::exists(source)) return {};
    const auto target = folder / name;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
    return target;
}

// pikepdf's view of one field: "info=<docinfo value> xmp=<XMP value>" ("-" where absent).
inline std::string PikepdfField(const std::filesystem::path& file, const std::string& infoKey,
                                const std::string& xmpName, const std::string& password = "") {
    const std::string python = PikepdfPython();
    if (python.empty()) return "no pikepdf";
    const std::string script =
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1], password=sys.argv[2])\n"
        "info = pdf.docinfo.get('/' + sys.argv[3])\n"
        "meta = pdf.open_metadata()\n"
        "xmp = meta.get(sys.argv[4])\n"
        "print('info=%s xmp=%s' % ('-' if info is None else str(info), '-' if xmp is None else xmp))\n";
    RunResult result = Run({python, "-c", script, file.string(), password, infoKey, xmpName});
    while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result.output;
}

}  // namespace tallowin::testing
