/*
 * Expands command-line paths and the entries of a --files-from list into the ordered items a batch
 * works on. CollectFiles appends the list's paths after the PATH arguments, then hands every path
 * to AddPath, which replaces a folder with the PDF files AddFolder finds in it and keeps anything
 * else as given. The many flag is raised by a folder, by a list, or by more than one item.
 */
#include "cli/file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace tallowin::cli {

namespace {

bool HasPdfExtension(const std::string& name) {
    // A name shorter than four bytes cannot end in ".pdf"; the last four bytes are lowered, so
    // "scan.PDF" matches.
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".pdf";
}

std::string Joined(const std::string& folder, const std::string& name) {
    // Avoids a double slash: "docs/" and "docs" joined with "a.pdf" both give "docs/a.pdf".
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

void AddFolder(const std::string& folder, bool recursive, std::vector<TFileItem>& items) {
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    // An unreadable folder becomes an item carrying the error, so the run reports it in its place
    // instead of stopping the listing.
    if (!directory) {
        items.push_back({folder, "cannot list the folder: " + std::string(std::strerror(errno))});
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // Sorting by bytes makes the order independent of the order readdir returns entries in.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = Joined(folder, name);
        struct stat link {};
        // lstat does not follow links, so a link to a folder is not S_ISDIR here and is never
        // recursed into; an entry that lstat cannot see is skipped without a report.
        if (::lstat(path.c_str(), &link) != 0) continue;
        if (S_ISDIR(link.st_mode)) {
            // Recursion adds the subfolder's files at the subfolder's place in the sorted order.
            if (recursive) AddFolder(path, recursive, items);
            continue;
        }
        if (!HasPdfExtension(name)) continue;
        // A link is taken when it leads to a file, never when it leads to a folder.
        struct stat target {};
        if (S_ISLNK(link.st_mode) &&
            (::stat(path.c_str(), &target) != 0 || S_ISDIR(target.st_mode)))
            continue;
        items.push_back({path, {}});
    }
}

void AddPath(const std::string& path, bool recursive, std::vector<TFileItem>& items, bool& many) {
    struct stat info {};
    // stat follows links, so a link to a folder named on the command line is expanded; an empty
    // path or one stat cannot see is kept as a file and fails when worked on.
    if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        // A folder counts as many even when it holds one PDF file or none.
        many = true;
        AddFolder(path, recursive, items);
    } else {
        items.push_back({path, {}});
    }
}

bool ReadList(std::istream& in, char separator, std::vector<std::string>& paths) {
    std::string path;
    while (std::getline(in, path, separator)) {
        // Drops the carriage return of a CRLF line; empty entries are skipped in either separator
        // mode.
        if (separator == '\n' && !path.empty() && path.back() == '\r') path.pop_back();
        if (!path.empty()) paths.push_back(path);
    }
    // getline stops at end of stream or on a read error; only reaching end of stream counts as a
    // complete read.
    return in.eof();
}

}  // namespace

bool CollectFiles(const std::vector<std::string>& paths, const TFileListOptions& options,
                  TFileList& list, std::string& error) {
    std::vector<std::string> all = paths;
    if (options.haveFilesFrom) {
        list.many = true;
        const char separator = options.nulSeparated ? '\0' : '\n';
        bool read = false;
        // "-" reads the list from standard input.
        if (options.filesFrom == "-") {
            read = ReadList(std::cin, separator, all);
        } else {
            // Binary mode keeps every byte, so NUL separators and carriage returns reach ReadList
            // unchanged.
            std::ifstream file(options.filesFrom, std::ios::binary);
            read = file && ReadList(file, separator, all);
            // errno is taken from the failed open here; a list that opened but failed while being
            // read is reported below without a cause.
            if (!file.is_open()) {
                error = "cannot read the list " + options.filesFrom + ": " + std::strerror(errno);
                return false;
            }
        }
        if (!read) {
            error = "cannot read the list " + options.filesFrom;
            return false;
        }
    }
    for (const std::string& path : all) AddPath(path, options.recursive, list.items, list.many);
    // Two or more items from plain PATH arguments also make the run many.
    if (list.items.size() > 1) list.many = true;
    return true;
}

}  // namespace tallowin::cli
