// Costs that a password prompt and a save of an encrypted file pay: the revision 6 password
// hash (run up to four times per open) and the per-object walks.
#include <benchmark/benchmark.h>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/security/crypto.h"
#include "engine/security/key_derivation.h"
#include "engine/security/object_crypt.h"

namespace tallowin {
namespace {

void BM_Revision6Hash(benchmark::State& state) {
    const std::string password(static_cast<size_t>(state.range(0)), 'p');
    const std::string salt(8, 's');
    const std::string extra(48, 'u');
    for (auto _ : state) benchmark::DoNotOptimize(Revision6Hash(password, salt, extra));
}
BENCHMARK(BM_Revision6Hash)->Arg(0)->Arg(127);

void BM_DecryptStream(benchmark::State& state) {
    const bool aes = state.range(1) != 0;
    const TPDFObjectCipher cipher{
        aes ? TPDFEncryptionMethod::AES128 : TPDFEncryptionMethod::RC4_128, true};
    const std::string key(16, 'k');
    const std::string plain(static_cast<size_t>(state.range(0)), 'x');
    const std::string sealed = aes ? AESEncryptString(key, plain) : RC4Crypt(key, plain);
    TPDFStructure pool;
    TPDFStream* stream = pool.NewStream(pool.NewDictionary(), sealed);
    for (auto _ : state) {
        TPDFCryptUndo undo;
        DecryptObjectTree(cipher, key, stream, &undo);
        benchmark::DoNotOptimize(stream->RawData().data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecryptStream)->Args({1 << 20, 0})->Args({1 << 20, 1});

}  // namespace
}  // namespace tallowin
