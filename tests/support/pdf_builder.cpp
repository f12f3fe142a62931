/*
 * Assembles PDF bytes for tests in one growing string, recording where each object lands so that
 * cross-reference sections can point at it. The Add methods append objects and record an entry in
 * pending_. WriteXRefTable or a WriteXRefStream form then emits a section for those entries and
 * clears pending_, so each section covers only what was added since the previous one. offsets_
 * keeps the last direct offset of each number for Offset, and highest_ drives /Size and NextNumber
 * across all sections. PdfFile::Build and FileWith run the common sequence: objects, one table,
 * then startxref.
 */
#include "support/pdf_builder.h"

#include <zlib.h>

#include <cstdio>

namespace tallowin::testing {

namespace {

// zlib itself rather than the engine's encoder, so that fixtures do not depend on the code
// under test.
std::string DeflateBytes(const std::string& bytes) {
    // compressBound is the largest output compress2 can produce, so the buffer never has to grow.
    // size is updated to the real length and trimmed to it below, and a failure yields an empty
    // string.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        return {};
    }
    out.resize(size);
    return out;
}

std::string Padded(int64_t value, int width) {
    char buffer[32];
    // Zero-pads to the width, e.g. Padded(1234, 10) gives "0000001234"; a value with more digits
    // than the width is written in full.
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return buffer;
}

// Runs of consecutive numbers as (first, count).
std::vector<std::pair<int32_t, int32_t>> Runs(const std::vector<int32_t>& numbers) {
    // Expects ascending numbers: {0, 1, 2, 7, 8} gives (0, 3) and (7, 2). A repeated or smaller
    // number starts a new run.
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t n : numbers) {
        if (!runs.empty() && runs.back().first + runs.back().second == n) {
            ++runs.back().second;
        } else {
            runs.emplace_back(n, 1);
        }
    }
    return runs;
}

}  // namespace

std::string FlateBomb(std::size_t mebibytes, char fill, const std::string& prefix) {
    const std::string block(std::size_t{1} << 20, fill);
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    // Room for one block's compressed form, with slack for the zlib header, flush markers and
    // trailer.
    std::string buffer(compressBound(static_cast<uLong>(block.size())) + 64, '\0');
    // Each call compresses its input on its own (a full flush forgets what came before), so
    // the block's bytes can be repeated; the first call also writes the zlib header.
    auto compressBlock = [&](int flush, const std::string& input) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        zs.avail_in = static_cast<uInt>(input.size());
        zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
        zs.avail_out = static_cast<uInt>(buffer.size());
        deflate(&zs, flush);
        return buffer.substr(0, buffer.size() - zs.avail_out);
    };
    // The prefix is compressed first, so its output carries the zlib header. With an empty prefix
    // it is just the header and a flush marker.
    std::string out = compressBlock(Z_FULL_FLUSH, prefix);
    const std::string repeated = compressBlock(Z_FULL_FLUSH, block);
    // Copies the one compressed block rather than compressing again, so large sizes stay cheap to
    // build.
    for (std::size_t i = 0; i < mebibytes; ++i) out += repeated;
    // Z_FINISH with no input writes the last block and the Adler-32 of what deflate actually saw,
    // which is the prefix and a single block.
    out += compressBlock(Z_FINISH, std::string());
    deflateEnd(&zs);
    return out;
}

// Fills from the last byte backwards: BigEndian(0x1234, 3) gives 00 12 34, and bytes above the
// width are dropped, so BigEndian(0x1234, 1) gives 34.
std::string BigEndian(uint64_t value, int width) {
    std::string bytes(static_cast<size_t>(width), '\0');
    for (int k = width - 1; k >= 0; --k) {
        bytes[static_cast<size_t>(k)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

PdfBuilder::PdfBuilder(std::string header) : bytes_(std::move(header)) {}

int64_t PdfBuilder::AddObject(int32_t number, const std::string& body, int32_t generation) {
    // The offset is taken before appending. Adding the same number again replaces its pending
    // entry, so the next section lists the later copy.
    const int64_t offset = Size();
    bytes_ +=
        std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    pending_[number] = Entry{1, offset, generation};
    offsets_[number] = offset;
    if (number > highest_) highest_ = number;
    return offset;
}

int64_t PdfBuilder::AddStream(int32_t number, const std::string& entries, const std::string& data) {
    // /Length counts the data alone; the newline before "endstream" lies outside it.
    return AddObject(number, "<<" + entries + " /Length " + std::to_string(data.size()) +
                                 ">>\nstream\n" + data + "\nendstream");
}

int64_t PdfBuilder::AddObjectStream(int32_t number,
                                    const std::vector<std::pair<int32_t, std::string>>& objects,
                                    bool compress) {
    std::string table;
    std::string body;
    // Offsets are measured from the start of the body, and /First is the table's length. For
    // example, (5, "<<>>") and (6, "42") give the table "5 0 6 5 ", /First 8, and the body
    // "<<>>\n42\n".
    for (const auto& [n, text] : objects) {
        table += std::to_string(n) + " " + std::to_string(body.size()) + " ";
        body += text + "\n";
    }
    const std::string data = table + body;
    const std::string entries = "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                                std::to_string(table.size()) +
                                (compress ? " /Filter /FlateDecode" : "");
    const int64_t offset = AddStream(number, entries, compress ? DeflateBytes(data) : data);
    int32_t index = 0;
    for (const auto& entry : objects) {
        // Type 2 entries hold the stream's number and the object's index in it. offsets_ is not
        // touched, so Offset does not report these objects.
        pending_[entry.first] = Entry{2, number, index++};
        if (entry.first > highest_) highest_ = entry.first;
    }
    return offset;
}

int64_t PdfBuilder::Offset(int32_t number) const {
    const auto it = offsets_.find(number);
    return it == offsets_.end() ? -1 : it->second;
}

int64_t PdfBuilder::WriteXRefTable(const TableOptions& options) {
    const int64_t offset = Size();
    // The map yields numbers in ascending order after the optional 0, and Runs splits them into
    // subsections. Pending 1, 2, 3 and 7 with the free head give "0 4" and "7 1".
    std::vector<int32_t> numbers;
    if (options.freeHead) numbers.push_back(0);
    for (const auto& [n, entry] : pending_) {
        // A pending object 0 is never listed; only freeHead writes that slot.
        if (n != 0) numbers.push_back(n);
    }
    bytes_ += "xref\n";
    bool firstRun = true;
    for (const auto& [first, count] : Runs(numbers)) {
        // Only the first subsection's heading shifts, so each of its entries then stands one
        // number off from the object it describes.
        const int32_t shown = firstRun && options.numberFromOne ? first + 1 : first;
        firstRun = false;
        bytes_ += std::to_string(shown) + " " + std::to_string(count) + "\n";
        for (int32_t n = first; n < first + count; ++n) {
            if (n == 0 && options.freeHead) {
                bytes_ += "0000000000 65535 f" + options.lineEnd;
                continue;
            }
            // A type 2 entry from AddObjectStream is written as an in-use line holding its stream
            // number and index.
            const Entry& entry = pending_.at(n);
            bytes_ += Padded(entry.second, 10) + " " + Padded(entry.third, 5) +
                      (entry.type == 0 ? " f" : " n") + options.lineEnd;
        }
    }
    if (options.writeTrailer) {
        // /Size follows the highest number in every section so far, not just this one.
        bytes_ += "trailer\n<< /Size " + std::to_string(highest_ + 1);
        if (!options.trailerEntries.empty()) bytes_ += " " + options.trailerEntries;
        if (options.prev >= 0) bytes_ += " /Prev " + std::to_string(options.prev);
        if (options.xrefStm >= 0) bytes_ += " /XRefStm " + std::to_string(options.xrefStm);
        bytes_ += " >>\n";
    }
    // Clearing makes the next section list only what is added after this point.
    pending_.clear();
    return offset;
}

int64_t PdfBuilder::WriteXRefStream(int32_t number, const StreamOptions& options) {
    const int64_t offset = Size();
    // The stream lists itself: its entry goes into pending_ before the rows are built, using the
    // offset of the header about to be written.
    pending_[number] = Entry{1, offset, 0};
    offsets_[number] = offset;
    if (number > highest_) highest_ = number;

    std::vector<int32_t> numbers;
    if (options.freeHead) numbers.push_back(0);
    for (const auto& [n, entry] : pending_) {
        if (n != 0) numbers.push_back(n);
    }
    const auto& w = options.widths;
    int columns = 0;
    // columns is the number of bytes per row, 7 with the default widths {1, 4, 2}; widths must
    // hold three values.
    for (int width : w) columns += width;
    std::string rows;
    for (int32_t n : numbers) {
        // With freeHead, object 0 gets a free row with generation 65535.
        Entry entry = n == 0 && options.freeHead ? Entry{0, 0, 65535} : pending_.at(n);
        rows += BigEndian(static_cast<uint64_t>(entry.type), w[0]) +
                BigEndian(static_cast<uint64_t>(entry.second), w[1]) +
                BigEndian(static_cast<uint64_t>(entry.third), w[2]);
    }
    std::string data = rows;
    std::string filter;
    if (options.predictor) {
        // PNG Up rows: each byte minus the byte above it, after a filter-type byte 2.
        data.clear();
        std::string previous(static_cast<size_t>(columns), '\0');
        // The first row is differenced against zeros. With widths {1, 4, 2}, rows 01 00 00 00 0F
        // 00 00 and 01 00 00 00 20 00 00 become 02 01 00 00 00 0F 00 00 and 02 00 00 00 00 11 00
        // 00.
        for (size_t at = 0; at + static_cast<size_t>(columns) <= rows.size(); at += columns) {
            data += '\x02';
            for (int c = 0; c < columns; ++c) {
                data += static_cast<char>(rows[at + c] - previous[static_cast<size_t>(c)]);
            }
            previous = rows.substr(at, static_cast<size_t>(columns));
        }
        filter = " /DecodeParms << /Columns " + std::to_string(columns) + " /Predictor 12 >>";
    }
    // A predictor alone still turns on Flate, and /Filter is put before /DecodeParms.
    if (options.compress || options.predictor) {
        data = DeflateBytes(data);
        filter = " /Filter /FlateDecode" + filter;
    }
    std::string index = options.index;
    // The default is built from the runs, e.g. "[0 4 7 1 ]". An explicit options.index is written
    // as given, whatever rows follow.
    if (index.empty()) {
        index = "[";
        for (const auto& [first, count] : Runs(numbers)) {
            index += std::to_string(first) + " " + std::to_string(count) + " ";
        }
        index += "]";
    }
    std::string entries = "/Type /XRef /Size " + std::to_string(highest_ + 1) + " /W [" +
                          std::to_string(w[0]) + " " + std::to_string(w[1]) + " " +
                          std::to_string(w[2]) + "] /Index " + index + filter;
    if (options.prev >= 0) entries += " /Prev " + std::to_string(options.prev);
    if (!options.entries.empty()) entries += " " + options.entries;
    pending_.clear();
    bytes_ += std::to_string(number) + " 0 obj\n<<" + entries + " /Length " +
              std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream\nendobj\n";
    return offset;
}

int64_t PdfBuilder::WriteXRefStreamRows(int32_t number, const std::vector<XRefRow>& rows,
                                        const std::string& index,
                                        const std::vector<int32_t>& widths,
                                        const std::string& entries) {
    const int64_t offset = Size();
    offsets_[number] = offset;
    if (number > highest_) highest_ = number;
    std::string data;
    for (const XRefRow& row : rows) {
        // A type -1 row becomes {1, offset, 0}, pointing at this stream's own header.
        const XRefRow own{1, offset, 0};
        const XRefRow& r = row.type < 0 ? own : row;
        data += BigEndian(static_cast<uint64_t>(r.type), widths[0]) +
                BigEndian(static_cast<uint64_t>(r.second), widths[1]) +
                BigEndian(static_cast<uint64_t>(r.third), widths[2]);
    }
    // Always deflated. No /Size is added, so entries must supply one where it is needed.
    data = DeflateBytes(data);
    // Pending entries are dropped unlisted, so no later section lists them either.
    pending_.clear();
    bytes_ += std::to_string(number) + " 0 obj\n<< /Type /XRef /W [" + std::to_string(widths[0]) +
              " " + std::to_string(widths[1]) + " " + std::to_string(widths[2]) + "] /Index " +
              index + " /Filter /FlateDecode " + entries + " /Length " +
              std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    return offset;
}

void PdfBuilder::WriteStartXRef(int64_t value, const std::string& marker) {
    bytes_ += "startxref\n" + std::to_string(value) + "\n" + marker;
}

std::string XRefEntry(int64_t offset, int32_t generation, char kind) {
    // Ten digits, a space, five digits, a space, the kind and " \n" make the classic 20 bytes.
    return Padded(offset, 10) + " " + Padded(generation, 5) + " " + kind + " \n";
}

std::string PdfFile::Build() {
    PdfBuilder pdf(header);
    // Offsets are rebuilt on each call, and objects go out in ascending number order from the map.
    // Default options supply the free head, " \n" line ends and /Size.
    offsets.clear();
    for (const auto& [number, body] : objects) offsets[number] = pdf.AddObject(number, body);
    PdfBuilder::TableOptions options;
    options.trailerEntries = trailer;
    pdf.WriteStartXRef(pdf.WriteXRefTable(options));
    return pdf.Bytes();
}

std::string FileWith(const std::vector<std::pair<int, std::string>>& objects,
                     const std::string& trailerExtra) {
    PdfBuilder pdf("%PDF-1.4\n");
    // Objects are written in the order given, but the table lists them sorted by number, because
    // pending_ is a map.
    for (const auto& [number, body] : objects) pdf.AddObject(number, body);
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R" + trailerExtra;
    pdf.WriteStartXRef(pdf.WriteXRefTable(options));
    return pdf.Bytes();
}

}  // namespace tallowin::testing
