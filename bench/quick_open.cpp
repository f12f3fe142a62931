// In-process cost of a quick open (QuickOpenFile and all 44 keys) on files with a growing
// number of pages, and on a file whose size comes from one large image stream. The cost
// should follow the cross-reference data, not the bytes of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "engine/api/pdf_library.h"

namespace {

// /tmp/tallowin-bench-quick-<pages>-<image MB>.pdf, written once.
std::string Fixture(int pages, int imageMegabytes) {
    const std::string path = "/tmp/tallowin-bench-quick-" + std::to_string(pages) + "-" +
                             std::to_string(imageMegabytes) + ".pdf";
    if (std::ifstream(path).good()) return path;
    std::ofstream out(path + ".part", std::ios::binary);
    std::map<int, long long> offsets;
    auto object = [&](int number, const std::string& body) {
        offsets[number] = out.tellp();
        out << number << " 0 obj\n" << body << "\nendobj\n";
    };
    out << "%PDF-1.7\n";
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(5 + i) + " 0 R ";
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>");
    object(3, "<< /Title (Benchmark) /Producer (bench_quick_open) >>");
    const std::string image(static_cast<size_t>(imageMegabytes) << 20, '\x5a');
    object(4, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /Length " +
                  std::to_string(image.size()) + " >>\nstream\n" + image + "\nendstream");
    for (int i = 0; i < pages; ++i) {
        object(5 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    }
    const long long xref = out.tellp();
    const int size = 5 + pages;
    out << "xref\n0 " << size << "\n0000000000 65535 f \n";
    char entry[32];
    for (int n = 1; n < size; ++n) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offsets[n]);
        out << entry;
    }
    out << "trailer\n<< /Size " << size << " /Root 1 0 R /Info 3 0 R >>\nstartxref\n"
        << xref << "\n%%EOF\n";
    out.close();
    std::rename((path + ".part").c_str(), path.c_str());
    return path;
}

void QuickOpen(benchmark::State& state) {
    const std::string path =
        Fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::u16string widePath(path.begin(), path.end());
    for (auto _ : state) {
        tallowin::TPDFLibrary library;
        const int32_t handle = library.QuickOpenFile(widePath, u"");
        if (handle == 0) state.SkipWithError("quick open failed");
        for (int32_t key = 0; key < 44; ++key) {
            benchmark::DoNotOptimize(library.QuickGetInformation(handle, key));
        }
        library.QuickCloseFile(handle);
    }
}

// (pages, image megabytes): the page count grows the cross-reference data; the image only
// grows the file.
BENCHMARK(QuickOpen)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10, 0})
    ->Args({10, 256})
    ->Unit(benchmark::kMillisecond);

}  // namespace
