// Reading the cross-reference chain of a generated file with a million objects, classic table
// and object-stream variants, from memory and through the file stream; and the damaged-file
// scan over the same bytes. The files are generated into /tmp on first use (the stream
// variant by qpdf) and never committed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/objects/file_stream.h"
#include "engine/structure/raw_analyser.h"
#include "engine/structure/xref_reader.h"

namespace {

using namespace tallowin;
namespace fs = std::filesystem;

// Objects are numbered 1 to kObjects, so the table holds kObjects + 1 entries, including the free
// entry for object 0.
constexpr int kObjects = 1000000;
const char* const kClassicPath = "/tmp/tallowin-bench-xref-classic.pdf";
const char* const kStreamPath = "/tmp/tallowin-bench-xref-objstm.pdf";

// Builds the whole file in memory. Each entry records bytes.size() just before its object is
// appended, so entry n holds the offset where "n 0 obj" begins.
void WriteClassic() {
    std::string bytes = "%PDF-1.5\n";
    std::string table = "xref\n0 " + std::to_string(kObjects + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (int n = 1; n <= kObjects; ++n) {
        // Every entry is exactly 20 bytes (10-digit offset, space, 5-digit generation, space,
        // type, space, newline), which fits entry with room for the terminating NUL.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", bytes.size());
        table += entry;
        // Objects 1 and 2 form a catalog and an empty page tree, so the trailer's /Root resolves.
        // All other objects are small dictionaries.
        if (n == 1) {
            bytes += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
        } else if (n == 2) {
            bytes += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
        } else {
            bytes += std::to_string(n) + " 0 obj\n<< /N " + std::to_string(n) + " >>\nendobj\n";
        }
    }
    // startxref must point at the "xref" keyword, which begins where the last object ends.
    const size_t xref = bytes.size();
    bytes += table + "trailer\n<< /Size " + std::to_string(kObjects + 1) +
             " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(kClassicPath, std::ios::binary) << bytes;
}

bool Prepare() {
    // The lambda runs once per process, so a failed generation is not retried within a run. The
    // classic file comes first because the stream variant is converted from it.
    static const bool ready = [] {
        if (!fs::exists(kClassicPath)) WriteClassic();
        if (!fs::exists(kStreamPath)) {
            const std::string command = std::string("qpdf --object-streams=generate ") +
                                        "--preserve-unreferenced " + kClassicPath + " " +
                                        kStreamPath + " > /dev/null 2>&1";
            // A failed conversion leaves no output behind, so a later run does not take a partial
            // file as ready.
            if (std::system(command.c_str()) != 0) std::remove(kStreamPath);
        }
        // Every benchmark here skips unless both files exist, including those that read only the
        // classic one.
        return fs::exists(kClassicPath) && fs::exists(kStreamPath);
    }();
    return ready;
}

std::string ReadWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Counts each entry the reader reports through OnEntry, starting from the section that
// FindStartXRef locates. The count drives the items-per-second rate.
int64_t ReadChain(TPDFXRefReader& reader, benchmark::State& state) {
    int64_t entries = 0;
    reader.OnEntry = [&entries](int32_t, int32_t, char, int64_t) { ++entries; };
    if (!reader.ReadSection(reader.FindStartXRef())) state.SkipWithError("chain not read");
    return entries;
}

// The file is read once, outside the timed loop. Each iteration times only building a fresh reader
// over the buffer and walking it, so no state carries over between iterations.
void ChainFromMemory(benchmark::State& state, const char* path) {
    if (!Prepare()) return state.SkipWithError("could not generate the files");
    const std::string bytes = ReadWhole(path);
    int64_t entries = 0;
    for (auto _ : state) {
        TPDFXRefReader reader(bytes.data(), static_cast<int64_t>(bytes.size()));
        entries = ReadChain(reader, state);
    }
    // Every iteration reads the same bytes, so the last count stands for all of them.
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * entries);
}

// The file is opened anew in each iteration, so the open and the reads through the stream are
// timed, unlike in ChainFromMemory.
void ChainFromFile(benchmark::State& state, const char* path) {
    if (!Prepare()) return state.SkipWithError("could not generate the files");
    int64_t entries = 0;
    for (auto _ : state) {
        TPDFWideFileStream stream(PathFromUtf8(path), kFileModeReadShareRead);
        TPDFXRefReader reader(stream);
        entries = ReadChain(reader, state);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.SetItemsProcessed(state.iterations() * entries);
}

// Times the damaged-file scan over all the bytes, without using the cross-reference data. Its rate
// is in bytes, and the header count it finds is reported as a counter.
void ScanWhole(benchmark::State& state, const char* path) {
    if (!Prepare()) return state.SkipWithError("could not generate the files");
    const std::string bytes = ReadWhole(path);
    int32_t found = 0;
    for (auto _ : state) {
        TPDFRawAnalyser scan;
        scan.Scan(bytes);
        found = scan.ObjectCount();
    }
    state.counters["headers"] = found;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// BENCHMARK_CAPTURE passes the path as the extra argument, and the second name becomes the suffix
// that tells the variants apart.
BENCHMARK_CAPTURE(ChainFromMemory, classic, kClassicPath)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChainFromFile, classic, kClassicPath)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChainFromMemory, objectStreams, kStreamPath)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChainFromFile, objectStreams, kStreamPath)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanWhole, classic, kClassicPath)->Unit(benchmark::kMillisecond);

}  // namespace
