// Throughput of the object parser and writer on a synthetic object text, and the cost of
// registering and releasing values in a large pool.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"

namespace tallowin {
namespace {

// About `bytes` of object text: one array of page-like dictionaries with names, numbers,
// references, literal and hex strings and nested arrays.
std::string SyntheticText(size_t bytes) {
    std::string text = "[\n";
    for (int i = 0; text.size() < bytes; ++i) {
        // Appends only: operator+ chains trip a false -Wrestrict of GCC 12 at -O3.
        text += "<< /Type /Page /Parent 3 0 R /MediaBox [ 0 0 612 792.5 ] /Rotate 0\n";
        text += "/Resources << /Font << /F1 ";
        text += std::to_string(i % 97);
        text += " 0 R >> /ProcSet [ /PDF /Text ] >>\n/Title (Chapter \\(";
        text += std::to_string(i);
        text += "\\) caf\\351 line\\n) /ID <0123456789ABCDEF>\n";
        text += "/Kids [ 1 0 R 2 0 R 3 0 R 4 0 R ] /Scale -1.25 /Weird#20Name true /N null >>\n";
    }
    text += "]";
    return text;
}

const std::string& Text50MB() {
    static const std::string text = SyntheticText(50u << 20);
    return text;
}

void BM_Parse50MB(benchmark::State& state) {
    const std::string& text = Text50MB();
    for (auto _ : state) {
        auto pool = std::make_unique<TPDFStructure>();
        TPDFObject* value = pool->ParseText(text);
        benchmark::DoNotOptimize(value);
        state.counters["values"] = static_cast<double>(pool->LiveCount());
        // Freeing the pool is measured on its own below.
        state.PauseTiming();
        pool.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FreePoolOf50MB(benchmark::State& state) {
    const std::string& text = Text50MB();
    for (auto _ : state) {
        state.PauseTiming();
        auto pool = std::make_unique<TPDFStructure>();
        pool->ParseText(text);
        state.ResumeTiming();
        pool.reset();
    }
}
BENCHMARK(BM_FreePoolOf50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Write50MB(benchmark::State& state) {
    const std::string& text = Text50MB();
    TPDFStructure pool;
    TPDFObject* value = pool.ParseText(text);
    size_t written = 0;
    for (auto _ : state) {
        std::string out = value->ToText();
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}
BENCHMARK(BM_Write50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RegisterTenMillion(benchmark::State& state) {
    for (auto _ : state) {
        TPDFStructure pool;
        for (int i = 0; i < 10'000'000; ++i) benchmark::DoNotOptimize(pool.NewNumber(i));
        state.PauseTiming();
        pool.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10'000'000);
}
BENCHMARK(BM_RegisterTenMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

// Editing one dictionary while the pool holds a million other values.
void BM_DeleteKeyInLargePool(benchmark::State& state) {
    TPDFStructure pool;
    for (int i = 0; i < 1'000'000; ++i) pool.NewNumber(i);
    TPDFDictionary* d = pool.NewDictionary();
    for (auto _ : state) {
        d->SetValue("Foo", pool.NewArray(std::vector<int32_t>{1, 2, 3}));
        d->DeleteKey("Foo");
    }
}
BENCHMARK(BM_DeleteKeyInLargePool);

void BM_FindNameInLargePool(benchmark::State& state) {
    TPDFStructure pool;
    for (int i = 0; i < 1'000'000; ++i) pool.NewName(std::to_string(i));
    for (auto _ : state) benchmark::DoNotOptimize(pool.FindName("777777"));
}
BENCHMARK(BM_FindNameInLargePool);

}  // namespace
}  // namespace tallowin
