// Inflate throughput of the engine's tolerant wrapper against zlib's inflate called directly
// into a buffer of the known size (the best zlib can do); the wrapper should cost next to
// nothing. Throughput is counted in decoded bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>

#include "engine/filters/flate.h"
#include "engine/filters/lzw.h"
#include "engine/filters/predictor.h"

namespace {

// Content-stream-like text with some binary noise: compresses about 4:1, like real pages.
const std::string& Sample() {
    static const std::string sample = [] {
        std::mt19937 rng(42);
        std::string s;
        while (s.size() < (16u << 20)) {
            s += "BT /F1 " + std::to_string(rng() % 40) + " Tf " + std::to_string(rng() % 600) +
                 " " + std::to_string(rng() % 800) + " Td (Revenue) Tj ET\n";
            for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(rng()));
        }
        return s;
    }();
    return sample;
}

const std::string& Packed() {
    static const std::string packed = [] {
        uLongf size = compressBound(Sample().size());
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(Sample().data()), Sample().size(),
                  Z_DEFAULT_COMPRESSION);
        out.resize(size);
        return out;
    }();
    return packed;
}

void BM_InflateBytes(benchmark::State& state) {
    Packed();  // built once, outside the timed loop
    for (auto _ : state) {
        std::string out = tallowin::InflateBytes(Packed());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Sample().size()));
}
BENCHMARK(BM_InflateBytes)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateDirect(benchmark::State& state) {
    Packed();
    for (auto _ : state) {
        std::string out(Sample().size(), '\0');
        z_stream zs{};
        inflateInit(&zs);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed().data()));
        zs.avail_in = static_cast<uInt>(Packed().size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Sample().size()));
}
BENCHMARK(BM_ZlibInflateDirect)->Unit(benchmark::kMillisecond);

void BM_DeflateBytes(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = tallowin::DeflateBytes(Sample());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Sample().size()));
}
BENCHMARK(BM_DeflateBytes)->Unit(benchmark::kMillisecond);

void BM_PngPredictor(benchmark::State& state) {
    // Rows of 4 colours x 1000 columns with every PNG type in turn.
    std::string rows;
    for (std::size_t i = 0; rows.size() < Sample().size(); ++i) {
        rows.push_back(static_cast<char>(i % 5));
        rows.append(Sample(), rows.size() % 1000, 4000);
    }
    tallowin::TPredictorParams params;
    params.Predictor = 15;
    params.Colors = 4;
    params.Columns = 1000;
    for (auto _ : state) {
        std::string out = tallowin::UndoPredictor(rows, params);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_PngPredictor)->Unit(benchmark::kMillisecond);

}  // namespace
