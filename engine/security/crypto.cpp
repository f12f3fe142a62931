/*
 * Implements the security handler's primitives: digests and AES-CBC go through OpenSSL's EVP
 * calls, using algorithm objects fetched once into function-local statics, while RC4 is computed
 * in plain code. AESCBC is the single cipher path. The no-padding functions call it directly, and
 * the string functions wrap it with a leading 16-byte vector and n-bytes-of-value-n padding. Every
 * failure on the OpenSSL paths comes back as an empty string.
 */
#include "engine/security/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>

namespace tallowin {

namespace {

// Views a string's bytes as the unsigned pointer EVP calls expect; the pointer is valid only while
// s lives unchanged.
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Algorithms are fetched from the provider once and kept for the process (they are immutable
// and shared by threads): the fetch an EVP_md5() or EVP_aes_128_cbc() makes at every use
// costs more than digesting a password, and takes a lock every thread waits on.
const EVP_MD* FetchedDigest(const char* name) {
    return EVP_MD_fetch(nullptr, name, nullptr);
}

const EVP_CIPHER* FetchedCipher(const char* name) {
    return EVP_CIPHER_fetch(nullptr, name, nullptr);
}

// Empty when the fetch failed (md is null) or digesting fails; otherwise exactly the digest's own
// length, for example 16 bytes for MD5.
std::string Digest(const EVP_MD* md, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (md == nullptr || EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1)
        return std::string();
    return std::string(reinterpret_cast<const char*>(out), length);
}

// Picks the cipher by key length in bytes. Each static is fetched only on the first use of that
// size. The null default is what makes AESCBC reject any other length, such as a 20-byte key.
const EVP_CIPHER* AESCipher(size_t keyLength) {
    switch (keyLength) {
        case 16: {
            static const EVP_CIPHER* const cipher = FetchedCipher("AES-128-CBC");
            return cipher;
        }
        case 24: {
            static const EVP_CIPHER* const cipher = FetchedCipher("AES-192-CBC");
            return cipher;
        }
        case 32: {
            static const EVP_CIPHER* const cipher = FetchedCipher("AES-256-CBC");
            return cipher;
        }
        default:
            return nullptr;
    }
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string AESCBC(bool encrypt, const std::string& key, const std::string& iv,
                   const std::string& data) {
    const EVP_CIPHER* cipher = AESCipher(key.size());
    // Data must be whole blocks because padding is switched off below: 33 bytes fails here, 32
    // passes.
    if (cipher == nullptr || iv.size() != 16 || data.size() % 16 != 0) return std::string();
    if (data.empty()) return std::string();
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::string();
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, Bytes(key), Bytes(iv), encrypt ? 1 : 0) != 1)
        return std::string();
    // With padding off, blocks map one to one, so the string functions add and strip their own
    // padding instead.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // Room for one spare block beyond the input; resize below trims the string to the bytes
    // actually produced.
    std::string out(data.size() + 16, '\0');
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    // EVP lengths are int: process in chunks so that huge streams cannot overflow them.
    constexpr size_t kChunk = size_t{1} << 30;
    size_t done = 0;
    size_t written = 0;
    while (done < data.size()) {
        // A 3 GiB input runs as three 1 GiB updates; each part fits in the int length EVP takes.
        const size_t part = std::min(kChunk, data.size() - done);
        int produced = 0;
        if (EVP_CipherUpdate(ctx.get(), outBytes + written, &produced, Bytes(data) + done,
                             static_cast<int>(part)) != 1)
            return std::string();
        done += part;
        written += static_cast<size_t>(produced);
    }
    int produced = 0;
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + written, &produced) != 1) return std::string();
    written += static_cast<size_t>(produced);
    out.resize(written);
    return out;
}

}  // namespace

std::string MD5Digest(const std::string& data) {
    static const EVP_MD* const md = FetchedDigest("MD5");
    return Digest(md, data);
}
std::string SHA256Digest(const std::string& data) {
    static const EVP_MD* const md = FetchedDigest("SHA256");
    return Digest(md, data);
}
std::string SHA384Digest(const std::string& data) {
    static const EVP_MD* const md = FetchedDigest("SHA384");
    return Digest(md, data);
}
std::string SHA512Digest(const std::string& data) {
    static const EVP_MD* const md = FetchedDigest("SHA512");
    return Digest(md, data);
}

std::string RC4Crypt(const std::string& key, const std::string& data) {
    // Returning early also keeps the key schedule from taking key[i % 0].
    if (key.empty()) return data;
    std::array<uint8_t, 256> s;
    for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
    const size_t keyLength = key.size();
    uint8_t j = 0;
    // Key schedule: i covers only the 256 state slots, so key bytes past the 256th are never read;
    // j wraps through uint8_t arithmetic.
    for (size_t i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + s[i] + static_cast<uint8_t>(key[i % keyLength]));
        std::swap(s[i], s[j]);
    }
    std::string out(data.size(), '\0');
    uint8_t a = 0;
    uint8_t b = 0;
    // Keystream: a and b wrap at 256, and each output byte is the data byte XORed with s[s[a] +
    // s[b]].
    for (size_t k = 0; k < data.size(); ++k) {
        a = static_cast<uint8_t>(a + 1);
        b = static_cast<uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        const uint8_t keyByte = s[static_cast<uint8_t>(s[a] + s[b])];
        out[k] = static_cast<char>(static_cast<uint8_t>(data[k]) ^ keyByte);
    }
    return out;
}

std::string AESEncryptCBCNoPadding(const std::string& key, const std::string& iv,
                                   const std::string& data) {
    return AESCBC(true, key, iv, data);
}

std::string AESDecryptCBCNoPadding(const std::string& key, const std::string& iv,
                                   const std::string& data) {
    return AESCBC(false, key, iv, data);
}

std::string AESEncryptStringWithIV(const std::string& key, const std::string& iv,
                                   const std::string& data) {
    if (AESCipher(key.size()) == nullptr || iv.size() != 16) return std::string();
    // 20 bytes get 12 pad bytes of value 12; 32 bytes get a whole extra block of sixteen 16s, so
    // padding is never empty.
    const size_t pad = 16 - data.size() % 16;
    std::string padded = data;
    padded.append(pad, static_cast<char>(pad));
    std::string cipherText = AESCBC(true, key, iv, padded);
    if (cipherText.empty()) return std::string();
    // The vector goes in front so that AESDecryptString can split it back off the first 16 bytes.
    return iv + cipherText;
}

std::string AESEncryptString(const std::string& key, const std::string& data) {
    return AESEncryptStringWithIV(key, RandomBytes(16), data);
}

std::string AESDecryptString(const std::string& key, const std::string& data) {
    // Sixteen bytes or fewer hold at most the vector and no ciphertext block.
    if (data.size() <= 16) return std::string();
    // A ciphertext that is not whole blocks makes AESCBC return empty, and that empty result is
    // passed on.
    std::string plain = AESCBC(false, key, data.substr(0, 16), data.substr(16));
    if (plain.empty()) return std::string();
    // Padding that is not n bytes of value n is not padding: the data keeps every byte, as
    // other readers give it. Dropping it all would lose page content on the next save.
    const auto pad = static_cast<uint8_t>(plain.back());
    if (pad < 1 || pad > 16) return plain;
    // Checks every one of the last pad bytes; for example, ending in 03 03 03 drops three bytes,
    // while ending in 02 03 keeps all bytes.
    for (size_t i = plain.size() - pad; i < plain.size(); ++i)
        if (static_cast<uint8_t>(plain[i]) != pad) return plain;
    plain.erase(plain.size() - pad);
    return plain;
}

int RemainderMod3(const std::string& bytes) {
    // 256 = 1 (mod 3), so the number's remainder is that of its byte sum.
    unsigned sum = 0;
    // Bytes 0x01 0x02 read as 258, and their sum 3 gives the same remainder 0; bytes past the 16th
    // are ignored.
    for (size_t i = 0; i < bytes.size() && i < 16; ++i) sum += static_cast<uint8_t>(bytes[i]);
    return static_cast<int>(sum % 3);
}

std::string RandomBytes(size_t count) {
    std::string out(count, '\0');
    if (count == 0) return out;
    // RAND_bytes takes an int count, so larger requests go straight to the fallback below.
    if (count <= static_cast<size_t>(INT32_MAX) &&
        RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) == 1)
        return out;
    // OpenSSL's generator failed to seed: fall back to the kernel's generator so that vectors
    // are still unpredictable rather than fixed.
    std::random_device device;
    // Keeps only the low byte of each value the device returns.
    for (auto& c : out) c = static_cast<char>(device() & 0xFF);
    return out;
}

}  // namespace tallowin
