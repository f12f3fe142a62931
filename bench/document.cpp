// Loading and saving whole documents: generated files with 10 000 and 100 000 pages and one
// of about 500 MB of image data, against the cost of reading and writing the same bytes.
// Files are made under /tmp on first use and never kept in the repository.
// BM_LoadGenerated and BM_SetTitle run on the files of bench/generate.py (the ones of
// bench/costs.sh) in $TALLOWIN_BENCH_DIR, default /tmp/tallowin-bench-save.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/page_tree.h"
#include "engine/objects/file_stream.h"
#include "engine/writer/document_writer.h"

namespace {

using namespace tallowin;

// A classic file: catalog 1, root 2, /Pages nodes of 100 pages each, every page with a
// small content stream, and imageCount images of imageBytes random bytes each.
std::string Generate(int pages, int imageCount, size_t imageBytes) {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<long long> offsets;
    // Records each object's byte offset under its number, growing the table with zeros for numbers
    // not yet written.
    auto add = [&](int number, const std::string& body) {
        if (static_cast<int>(offsets.size()) <= number) offsets.resize(number + 1, 0);
        offsets[number] = static_cast<long long>(out.size());
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    // Rounds up: 10 000 pages give 100 nodes, and 250 pages give 3.
    const int groups = (pages + 99) / 100;
    const int firstGroup = 3;
    const int firstPage = firstGroup + groups;
    // Numbering: the catalog is 1 and the root 2, the nodes follow from 3, then a page and its
    // content stream in pairs, then the images. With 50 pages and 50 images there is one node,
    // pages start at 4 and images at 104.
    const int firstImage = firstPage + 2 * pages;
    add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int g = 0; g < groups; ++g) kids += std::to_string(firstGroup + g) + " 0 R ";
    add(2, "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids +
               "] /MediaBox [0 0 612 792] >>");
    for (int g = 0; g < groups; ++g) {
        std::string groupKids;
        // The last node takes what is left: with 250 pages, node 2 gets 50.
        const int count = std::min(100, pages - g * 100);
        for (int i = 0; i < count; ++i) {
            groupKids += std::to_string(firstPage + 2 * (g * 100 + i)) + " 0 R ";
        }
        add(firstGroup + g, "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(count) +
                                " /Kids [" + groupKids + "] >>");
    }
    // A fixed seed makes the image bytes the same on every generation.
    std::mt19937 random(7);
    for (int p = 0; p < pages; ++p) {
        const int page = firstPage + 2 * p;
        const int group = firstGroup + p / 100;
        std::string resources;
        std::string content = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(p + 1) + ") Tj ET";
        // Each of the first imageCount pages draws its own image, numbered firstImage + p.
        if (p < imageCount) {
            resources =
                " /Resources << /XObject << /Im0 " + std::to_string(firstImage + p) + " 0 R >> >>";
            content += " q 612 0 0 792 0 0 cm /Im0 Do Q";
        }
        add(page, "<< /Type /Page /Parent " + std::to_string(group) + " 0 R /Contents " +
                      std::to_string(page + 1) + " 0 R" + resources + " >>");
        add(page + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    for (int i = 0; i < imageCount; ++i) {
        std::string data(imageBytes, '\0');
        for (char& c : data) c = static_cast<char>(random());
        // A width of 1000 at 3 bytes a pixel gives a height of imageBytes / 3000: 10 << 20 bytes
        // give a height of 3495, while Length gives the full byte count.
        add(firstImage + i, "<< /Type /XObject /Subtype /Image /Width 1000 /Height " +
                                std::to_string(imageBytes / 3000) +
                                " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
                                std::to_string(data.size()) + " >>\nstream\n" + data +
                                "\nendstream");
    }
    const long long xref = static_cast<long long>(out.size());
    // Entry 0 is the head of the free list. Each entry written below is 20 bytes: ten offset
    // digits, a five-digit generation, and n.
    out += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    char line[32];
    // Starts at 1 because add never writes entry 0, as object numbers begin at 1.
    for (size_t n = 1; n < offsets.size(); ++n) {
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", offsets[n]);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The file is made only when it cannot be read, so later runs reuse it. Its name depends on pages
// and images but not on imageBytes.
std::string FixturePath(int pages, int images, size_t imageBytes) {
    const std::string path =
        "/tmp/tallowin-bench-" + std::to_string(pages) + "p-" + std::to_string(images) + "i.pdf";
    if (access(path.c_str(), R_OK) != 0) {
        std::ofstream(path, std::ios::binary) << Generate(pages, images, imageBytes);
    }
    return path;
}

struct Fixture {
    int pages;
    int images;
    size_t imageBytes;
};
// Indexed by the benchmark argument; DenseRange(0, 2) runs all three.
const Fixture kFixtures[] = {{10000, 0, 0}, {100000, 0, 0}, {50, 50, 10u << 20}};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void BM_Load(benchmark::State& state) {
    const Fixture& f = kFixtures[state.range(0)];
    const std::u16string path = PathFromUtf8(FixturePath(f.pages, f.images, f.imageBytes));
    for (auto _ : state) {
        TPDFWideFileStream stream(path, kFileModeReadShareRead);
        TPDFDocument document;
        // Loaded with an empty password.
        if (document.LoadFromStream(stream, u"") != kLoadOk) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.PageCount());
    }
}

void BM_LoadAndSave(benchmark::State& state) {
    const Fixture& f = kFixtures[state.range(0)];
    const std::u16string path = PathFromUtf8(FixturePath(f.pages, f.images, f.imageBytes));
    // Each iteration writes over the same target.
    const std::u16string target = PathFromUtf8("/tmp/tallowin-bench-saved.pdf");
    for (auto _ : state) {
        TPDFWideFileStream stream(path, kFileModeReadShareRead);
        TPDFDocument document;
        if (document.LoadFromStream(stream, u"") != kLoadOk) state.SkipWithError("load failed");
        if (!SaveDocumentToFile(document, target)) state.SkipWithError("save failed");
    }
}

// The floor: read the file and write its bytes to a new file, flushed like a save.
void BM_ReadAndWriteBytes(benchmark::State& state) {
    const Fixture& f = kFixtures[state.range(0)];
    const std::string path = FixturePath(f.pages, f.images, f.imageBytes);
    for (auto _ : state) {
        const std::string bytes = ReadAll(path);
        FILE* out = std::fopen("/tmp/tallowin-bench-copy.pdf", "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fflush(out);
        // The fsync makes the floor pay for reaching the disk, as a save does.
        fsync(fileno(out));
        std::fclose(out);
    }
}

// The files of bench/generate.py, the same as the command-line cost table.
const char* const kGenerated[] = {"pages-100000", "pages-100000-objstm", "images-500MB"};

// The index is the benchmark argument and must stay within the three names in kGenerated.
std::string GeneratedPath(int64_t index) {
    const char* folder = std::getenv("TALLOWIN_BENCH_DIR");
    return std::string(folder != nullptr ? folder : "/tmp/tallowin-bench-save") + "/" +
           kGenerated[index] + ".pdf";
}

// Loaded as the engine interface loads a file: kept open and read where needed.
bool Loaded(benchmark::State& state, const std::string& path, TPDFDocument& document) {
    // A missing file is reported with a hint, not generated here.
    if (access(path.c_str(), R_OK) != 0) {
        state.SkipWithError("missing generated file: run bench/generate.py");
        return false;
    }
    if (document.LoadFromPath(PathFromUtf8(path), u"") != kLoadOk) {
        state.SkipWithError("load failed");
        return false;
    }
    return true;
}

void BM_LoadGenerated(benchmark::State& state) {
    const std::string path = GeneratedPath(state.range(0));
    state.SetLabel(kGenerated[state.range(0)]);
    for (auto _ : state) {
        TPDFDocument document;
        // Loaded has already recorded the error, so the loop stops.
        if (!Loaded(state, path, document)) break;
        benchmark::DoNotOptimize(document.PageCount());
    }
}

// What `tallowin-cli set FILE --title T -o OUT` does, without the process around it.
void BM_SetTitle(benchmark::State& state) {
    const std::string path = GeneratedPath(state.range(0));
    const std::u16string target = PathFromUtf8("/tmp/tallowin-bench-titled.pdf");
    state.SetLabel(kGenerated[state.range(0)]);
    for (auto _ : state) {
        TPDFDocument document;
        if (!Loaded(state, path, document)) break;
        document.SetInfoText("Title", u"T");
        if (!SaveDocumentToFile(document, target)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    // Only this target is removed; the saved and copied files of the other benchmarks stay in
    // /tmp.
    std::remove("/tmp/tallowin-bench-titled.pdf");
}

// Three fixed iterations per file, reported in milliseconds.
BENCHMARK(BM_Load)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAndSave)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndWriteBytes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadGenerated)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetTitle)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
