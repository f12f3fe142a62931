// The files a command works on: PATH arguments and the lines of --files-from, with folders
// expanded to the PDF files in them.
#pragma once

#include <string>
#include <vector>

namespace tallowin::cli {

struct TFileListOptions {
    // Folders also contribute the PDF files of their subfolders.
    bool recursive = false;
    // A file naming more paths, one per line ("-": standard input).
    std::string filesFrom;
    bool haveFilesFrom = false;
    // The paths of filesFrom are separated by NUL bytes instead of line ends.
    bool nulSeparated = false;
};

struct TFileItem {
    std::string path;
    // Set when the path could not be listed (a folder that cannot be read); the item then
    // fails with this message and exit status 2.
    std::string error;
};

struct TFileList {
    std::vector<TFileItem> items;
    // More than one file was named, or a folder or a list was: each failure then names its
    // file and a summary ends the run.
    bool many = false;
};

// A folder means the files in it whose names end in ".pdf" in any case, sorted by name
// (bytes); with recursive, subfolders too, each in place of its name. Symbolic links to
// folders met inside a folder are not followed (a folder named on the command line is).
// Anything else is taken as a file, so a missing one fails when it is worked on. False with
// error set when filesFrom cannot be read.
bool CollectFiles(const std::vector<std::string>& paths, const TFileListOptions& options,
                  TFileList& list, std::string& error);

}  // namespace tallowin::cli
