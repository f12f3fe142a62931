/*
 * Derives and checks the standard security handler's keys. For RC4 and AES-128, the file key is an
 * MD5 digest of the padded password, O, P, the file ID and an optional metadata marker,
 * strengthened by 50 more digests except in the short 40-bit form; the user test recomputes U from
 * that key and compares it. For AES-256, a hash of the password and an 8-byte salt from U or O
 * must equal their first 32 bytes, and a second hash with the next salt unwraps the file key from
 * UE or OE. The older owner test recovers the user password from O and reruns the user test.
 */
#include "engine/security/key_derivation.h"

#include <algorithm>
#include <cstdint>

#include "engine/security/crypto.h"

namespace tallowin {

namespace {

// Zero initialisation vector for the CBC decryptions in Unwrap and PermissionsFromPerms.
const std::string kZeroVector(16, '\0');

// Low byte first: P = -4 (bit pattern FFFFFFFC) gives the bytes FC FF FF FF.
std::string LittleEndian32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

// Used for the extra RC4 passes, whose keys are the file or owner key with every byte XORed with
// the pass number.
std::string XorEach(const std::string& key, int value) {
    std::string out = key;
    for (auto& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ value);
    return out;
}

// 40-bit RC4 of revision 2 or earlier skips the 50 extra digests and uses the short U test.
bool IsShortForm(const TPDFEncryptionSettings& settings, TPDFEncryptionMethod method) {
    return method == TPDFEncryptionMethod::RC4_40 && settings.R <= 2;
}

// A 5-byte password keeps its 5 bytes followed by the first 27 padding bytes; an empty password
// becomes the whole padding; anything past 32 bytes is dropped.
std::string PaddedPassword(const std::string& passwordBytes) {
    return (passwordBytes.substr(0, 32) + PasswordPadding()).substr(0, 32);
}

// Bytes [from, from + count) of value, or zero bytes when value is shorter than 48 bytes (a
// short /U or /O carries no salts).
std::string Salt(const std::string& value, size_t from) {
    return value.size() >= 48 ? value.substr(from, 8) : std::string(8, '\0');
}

// A /U shorter than 48 bytes is zero-filled, so the owner hash always gets exactly 48 extra bytes.
std::string First48(const std::string& value) {
    std::string out = value.substr(0, 48);
    out.resize(48, '\0');
    return out;
}

// The 32-byte AES-256 file key wrapped in /UE or /OE.
std::optional<std::string> Unwrap(const std::string& intermediateKey, const std::string& wrapped) {
    // Only the first 32 bytes are used; a result that is not 32 bytes is treated as a failed
    // unwrap.
    if (wrapped.size() < 32) return std::nullopt;
    std::string key = AESDecryptCBCNoPadding(intermediateKey, kZeroVector, wrapped.substr(0, 32));
    if (key.size() != 32) return std::nullopt;
    return key;
}

}  // namespace

const std::string& PasswordPadding() {
    // The length is passed explicitly because the bytes contain zeros, which would end a C string.
    static const std::string padding(
        "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
        "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
        32);
    return padding;
}

std::string ComputeFileKey(const TPDFEncryptionSettings& settings, TPDFEncryptionMethod method,
                           const std::string& fileId, const std::string& passwordBytes) {
    // MD5 yields 16 bytes, so the length is clamped to 16: RC4_40 gives 5, AES128 gives 16, and a
    // 56-bit RC4Other key gives 7.
    const auto n = static_cast<size_t>(std::clamp(FileKeyLength(method, settings.Length), 0, 16));
    std::string input = PaddedPassword(passwordBytes);
    input += settings.O;
    input += LittleEndian32(settings.P);
    input += fileId;
    // With plain metadata, four 0xFF bytes join the input, so the EncryptMetadata flag changes the
    // key.
    if (!settings.EncryptMetadata) input += "\xFF\xFF\xFF\xFF";
    std::string digest = MD5Digest(input);
    // Each extra round hashes only the first n bytes of the previous digest.
    if (!IsShortForm(settings, method))
        for (int i = 0; i < 50; ++i) digest = MD5Digest(digest.substr(0, n));
    return digest.substr(0, n);
}

std::string ComputeUValue(const TPDFEncryptionSettings& settings, TPDFEncryptionMethod method,
                          const std::string& fileId, const std::string& fileKey) {
    // In the short form, U is the padding RC4-encrypted under the key, and it is compared in full.
    if (IsShortForm(settings, method)) return RC4Crypt(fileKey, PasswordPadding());
    // The MD5 of padding and ID is encrypted once, then 19 more times with the key XORed with 1 to
    // 19; 16 zero bytes make up the 32 bytes.
    std::string value = RC4Crypt(fileKey, MD5Digest(PasswordPadding() + fileId));
    for (int i = 1; i <= 19; ++i) value = RC4Crypt(XorEach(fileKey, i), value);
    return value + std::string(16, '\0');
}

std::string UserPasswordFromO(const TPDFEncryptionSettings& settings, TPDFEncryptionMethod method,
                              const std::string& ownerPasswordBytes) {
    const auto n = static_cast<size_t>(std::clamp(FileKeyLength(method, settings.Length), 0, 16));
    // Unlike ComputeFileKey, the 50 extra rounds rehash the whole 16-byte digest.
    std::string digest = MD5Digest(PaddedPassword(ownerPasswordBytes));
    if (!IsShortForm(settings, method))
        for (int i = 0; i < 50; ++i) digest = MD5Digest(digest);
    const std::string ownerKey = digest.substr(0, n);
    // RC4 undoes itself, so revision 2 needs one pass. Later revisions reverse the 20 passes in
    // the order 19 down to 0.
    if (settings.R == 2) return RC4Crypt(ownerKey, settings.O);
    std::string value = settings.O;
    for (int i = 19; i >= 0; --i) value = RC4Crypt(XorEach(ownerKey, i), value);
    return value;
}

std::string Revision6Hash(const std::string& passwordBytes, const std::string& salt,
                          const std::string& extra) {
    // K starts as SHA-256 of password, salt and extra; each round then feeds it back in.
    std::string k = SHA256Digest(passwordBytes + salt + extra);
    // The stop rule (last byte of E at most i - 31) always holds once i reaches 286, so the
    // loop is bounded whatever the data.
    for (int i = 0;; ++i) {
        // K is at least 32 bytes (a SHA-256, SHA-384 or SHA-512 digest), so bytes 0 to 15 are the
        // AES-128 key and 16 to 31 are the vector.
        const std::string block = passwordBytes + k + extra;
        std::string k1;
        k1.reserve(block.size() * 64);
        for (int r = 0; r < 64; ++r) k1 += block;
        const std::string e = AESEncryptCBCNoPadding(k.substr(0, 16), k.substr(16, 16), k1);
        if (e.size() < 16) return std::string(32, '\0');  // cannot happen: k1 is whole blocks
        // The remainder of E's first 16 bytes modulo 3 picks the next digest: 0 gives SHA-256, 1
        // SHA-384, 2 SHA-512.
        switch (RemainderMod3(e.substr(0, 16))) {
            case 0:
                k = SHA256Digest(e);
                break;
            case 1:
                k = SHA384Digest(e);
                break;
            default:
                k = SHA512Digest(e);
                break;
        }
        // At least 64 rounds run (i from 0 to 63); at i = 63 the loop stops only if E's last byte
        // is at most 32.
        if (i >= 63 && static_cast<uint8_t>(e.back()) <= i - 31) break;
    }
    // K may be 48 or 64 bytes long; only its first 32 form the hash.
    return k.substr(0, 32);
}

std::string AES256Hash(TPDFEncryptionMethod method, const std::string& passwordBytes,
                       const std::string& salt, const std::string& extra) {
    if (method == TPDFEncryptionMethod::AES256R6) return Revision6Hash(passwordBytes, salt, extra);
    // Revision 5 is a single SHA-256 of the same concatenation.
    return SHA256Digest(passwordBytes + salt + extra);
}

std::optional<std::string> TestUserPassword(const TPDFEncryptionSettings& settings,
                                            TPDFEncryptionMethod method, const std::string& fileId,
                                            const std::string& passwordBytes) {
    if (method == TPDFEncryptionMethod::None) return std::nullopt;
    if (IsAES256Method(method)) {
        const std::string& u = settings.U;
        if (u.size() < 32) return std::nullopt;
        // AES-256 uses at most 127 password bytes.
        const std::string pw = passwordBytes.substr(0, 127);
        // Validation salt at byte 32, key salt at byte 40; the user hash takes no extra bytes,
        // while the owner hash takes the 48 bytes of U.
        if (AES256Hash(method, pw, Salt(u, 32), "") != u.substr(0, 32)) return std::nullopt;
        return Unwrap(AES256Hash(method, pw, Salt(u, 40), ""), settings.UE);
    }
    const std::string key = ComputeFileKey(settings, method, fileId, passwordBytes);
    const std::string u = ComputeUValue(settings, method, fileId, key);
    // Outside the short form only 16 bytes are compared, because ComputeUValue's last 16 bytes are
    // zeros.
    const bool match = IsShortForm(settings, method)
                           ? settings.U == u
                           : settings.U.size() >= 16 && settings.U.compare(0, 16, u, 0, 16) == 0;
    if (!match) return std::nullopt;
    return key;
}

std::optional<std::string> TestOwnerPassword(const TPDFEncryptionSettings& settings,
                                             TPDFEncryptionMethod method, const std::string& fileId,
                                             const std::string& passwordBytes) {
    if (method == TPDFEncryptionMethod::None) return std::nullopt;
    if (IsAES256Method(method)) {
        const std::string& o = settings.O;
        if (o.size() < 32) return std::nullopt;
        const std::string pw = passwordBytes.substr(0, 127);
        const std::string u48 = First48(settings.U);
        if (AES256Hash(method, pw, Salt(o, 32), u48) != o.substr(0, 32)) return std::nullopt;
        return Unwrap(AES256Hash(method, pw, Salt(o, 40), u48), settings.OE);
    }
    // The returned key is the file key of the recovered user password, so both tests yield the
    // same key.
    return TestUserPassword(settings, method, fileId,
                            UserPasswordFromO(settings, method, passwordBytes));
}

std::optional<int32_t> PermissionsFromPerms(const std::string& perms, const std::string& fileKey) {
    // /Perms must hold one 16-byte block, and the key must be an AES-256 file key.
    if (perms.size() < 16 || fileKey.size() != 32) return std::nullopt;
    const std::string plain = AESDecryptCBCNoPadding(fileKey, kZeroVector, perms.substr(0, 16));
    // Bytes 9 to 11 of the plain block must read "adb".
    if (plain.size() != 16 || plain.compare(9, 3, "adb") != 0) return std::nullopt;
    uint32_t bits = 0;
    // Bytes 0 to 3, low byte first, give the pattern: FC FF FF FF gives -4.
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<uint8_t>(plain[i]);
    return static_cast<int32_t>(bits);
}

}  // namespace tallowin
