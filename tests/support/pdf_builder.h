// Builds small PDF files in tests: objects with known offsets, then cross-reference tables or
// streams that are correct or deliberately broken, and the end lines; PdfFile and FileWith
// for the common case of one table over a few objects.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tallowin::testing {

class PdfBuilder {
  public:
    explicit PdfBuilder(std::string header = "%PDF-1.4\n");

    // "<n> <g> obj\n<body>\nendobj\n"; returns the offset of the header's first digit.
    int64_t AddObject(int32_t number, const std::string& body, int32_t generation = 0);
    // A stream object: dictionary entries without the brackets, /Length added.
    int64_t AddStream(int32_t number, const std::string& entries, const std::string& data);
    // An object stream holding the given (number, body) objects, stored Flate-compressed
    // when asked; the objects become compressed entries of the next cross-reference stream.
    int64_t AddObjectStream(int32_t number,
                            const std::vector<std::pair<int32_t, std::string>>& objects,
                            bool compress = true);
    void AddRaw(const std::string& bytes) { bytes_ += bytes; }
    // Lists an entry in the next section without writing an object (any offset, even a
    // wrong one), replacing what that section would list for the number.
    void AddEntry(int32_t number, int64_t offset, int32_t generation = 0) {
        pending_[number] = Entry{1, offset, generation};
        if (number > highest_) highest_ = number;
    }

    // Lists a free entry (type 0) in the next section, freeing an older section's object.
    void AddFreeEntry(int32_t number, int32_t generation = 0) {
        pending_[number] = Entry{0, 0, generation};
        if (number > highest_) highest_ = number;
    }

    // The offset last written for an object (-1 when unknown).
    int64_t Offset(int32_t number) const;
    int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
    const std::string& Bytes() const { return bytes_; }

    struct TableOptions {
        // What ends each 18-byte entry: " \n" and "\r\n" give 20 bytes, "\n" 19, " \r\n" 21.
        std::string lineEnd = " \n";
        // List "0000000000 65535 f" as object 0.
        bool freeHead = true;
        // Number the first subsection from 1 although it starts with the free head.
        bool numberFromOne = false;
        // Extra trailer entries, e.g. "/Root 1 0 R".
        std::string trailerEntries;
        int64_t prev = -1;
        int64_t xrefStm = -1;
        // Write "trailer" and the dictionary (false leaves them out).
        bool writeTrailer = true;
    };
    // Lists the objects added since the last section, one subsection per run of numbers;
    // returns the offset of "xref".
    int64_t WriteXRefTable(const TableOptions& options);
    int64_t WriteXRefTable() { return WriteXRefTable(TableOptions()); }

    struct StreamOptions {
        std::vector<int32_t> widths = {1, 4, 2};
        // Explicit /Index text, e.g. "[0 3 10 2]"; empty: derived from the entries.
        std::string index;
        bool compress = true;
        // PNG Up predictor rows (/Predictor 12 with /Columns = sum of widths).
        bool predictor = false;
        std::string entries;  // extra dictionary entries
        int64_t prev = -1;
        // Free head for object 0.
        bool freeHead = true;
    };
    // A cross-reference stream object listing the objects added since the last section (and
    // itself); returns the offset of its header.
    int64_t WriteXRefStream(int32_t number, const StreamOptions& options);
    int64_t WriteXRefStream(int32_t number) { return WriteXRefStream(number, StreamOptions()); }

    // A cross-reference stream whose rows are given as they stand in its data, in the order
    // of the /Index text (which may be unsorted, overlap or promise more rows than there
    // are); a row of type -1 gives the stream's own offset. Flate-compressed; entries are
    // extra dictionary entries (/Size, /Root, /Prev ...). Nothing pending is listed.
    struct XRefRow {
        int type = 1;
        int64_t second = 0;
        int32_t third = 0;
    };
    int64_t WriteXRefStreamRows(int32_t number, const std::vector<XRefRow>& rows,
                                const std::string& index, const std::vector<int32_t>& widths,
                                const std::string& entries);

    // "startxref\n<value>\n<marker>".
    void WriteStartXRef(int64_t value, const std::string& marker = "%%EOF\n");

    // Highest object number seen plus one.
    int32_t NextNumber() const { return highest_ + 1; }

  private:
    struct Entry {
        int type = 1;  // 1 in use, 2 compressed
        int64_t second = 0;
        int32_t third = 0;
    };
    std::string bytes_;
    std::map<int32_t, Entry> pending_;
    std::map<int32_t, int64_t> offsets_;
    int32_t highest_ = 0;
};

// Big-endian field of the given width.
std::string BigEndian(uint64_t value, int width);

// zlib data that inflates to `prefix` and then `mebibytes` MiB of `fill` from about a
// thousandth of that: one compressed MiB after a full flush, repeated (the checksum at the
// end does not match).
std::string FlateBomb(std::size_t mebibytes, char fill = ' ', const std::string& prefix = "");

// One classic table entry ("0000001234 00000 n \n"), for tables written by hand.
std::string XRefEntry(int64_t offset, int32_t generation, char kind);

// A whole file from numbered objects: the header, each object, one classic table listing them,
// the trailer (/Size and `trailer`) and the end lines.
struct PdfFile {
    std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Object number -> the text between "N 0 obj\n" and "\nendobj\n".
    std::map<int32_t, std::string> objects;
    std::string trailer = "/Root 1 0 R";
    // Where Build put each object.
    std::map<int32_t, int64_t> offsets;

    std::string Build();
};

// The same with a "%PDF-1.4" header and /Root 1 0 R followed by `trailerExtra`.
std::string FileWith(const std::vector<std::pair<int, std::string>>& objects,
                     const std::string& trailerExtra = "");

}  // namespace tallowin::testing
