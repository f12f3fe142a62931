/*
 * Computes by hand the standard security handler's /Encrypt entries and each object's stored
 * bytes, from a password pair and the first /ID string. The constructor derives everything up
 * front: fileKey_, O and U, and for AES-256 also OE, UE and Perms. Dictionary and PasswordEntries
 * only format those values as hex strings. Encrypt and EncryptUnpadded derive each object's key
 * from fileKey_ through ObjectKey. RC4 and AES-128 share the MD5-based path, while AES-256 uses
 * its own branch with fixed salts and a fixed 32-byte file key.
 */
#include "security/hand_encryption.h"

#include <algorithm>

#include "engine/security/crypto.h"
#include "engine/security/key_derivation.h"
#include "security/hex.h"

namespace tallowin::testing {

namespace {

// All-zero vector used only to wrap the file key into UE and OE and to encrypt Perms.
const std::string kZeroVector(16, '\0');
// Every AES object shares this vector, so the same plain text always gives the same stored bytes.
const std::string kFixedVector(16, '\x11');

// Low byte first, keeping only `bytes` bytes: for example, 0x12345678 with 3 bytes gives 78 56 34,
// and -4 as uint32 with 4 bytes gives FC FF FF FF.
std::string LittleEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Appends the fixed 32-byte constant and cuts the result to 32 bytes, so passwords longer than 32
// bytes lose their tail and an empty password yields the constant alone.
std::string Padded(const std::string& password) {
    const std::string padding =
        FromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
    return (password + padding).substr(0, 32);
}

// XORs every key byte with `value`; the 19 extra RC4 passes use values 1 to 19.
std::string XorKey(const std::string& key, int value) {
    std::string out = key;
    for (char& c : out) c = static_cast<char>(c ^ value);
    return out;
}

}  // namespace

THandEncryption::THandEncryption(THandMethod method, const std::string& user,
                                 const std::string& owner, const std::string& fileId,
                                 THandOptions options)
    : method_(method), options_(options) {
    const auto permissions = static_cast<uint32_t>(options.permissions);
    if (method == THandMethod::AES256) {
        // Revision 6: salts, the iterated hash, the wrapped file key and /Perms.
        fileKey_ = std::string(32, '\x5c');
        const std::string userSalts = "uvsaltxxuksaltxx";
        const std::string ownerSalts = "ovsaltxxoksaltxx";
        // U and O are each a hash followed by all 16 salt bytes; the first 8 salt bytes feed this
        // hash, and the last 8 feed the hash that wraps the file key into UE or OE.
        u_ = Revision6Hash(user, userSalts.substr(0, 8), "") + userSalts;
        ue_ = AESEncryptCBCNoPadding(Revision6Hash(user, userSalts.substr(8), ""), kZeroVector,
                                     fileKey_);
        // The owner hashes take u_ as extra input, so U must be computed before O.
        o_ = Revision6Hash(owner, ownerSalts.substr(0, 8), u_) + ownerSalts;
        oe_ = AESEncryptCBCNoPadding(Revision6Hash(owner, ownerSalts.substr(8), u_), kZeroVector,
                                     fileKey_);
        // Sixteen plain bytes (4 permission bytes, four 0xFF, T or F, and the 7 letters) form
        // exactly one AES block under the file key.
        perms_ = AESEncryptCBCNoPadding(
            fileKey_, kZeroVector,
            LittleEndian(permissions, 4) + "\xFF\xFF\xFF\xFF" +
                (options.encryptMetadata ? "T" : "F") + "adbrand");
        return;
    }
    const bool revision2 = method == THandMethod::RC4_40;
    // RC4_40 uses 5-byte keys (40 bits), and every other method here uses 16-byte keys.
    const size_t length = revision2 ? 5 : 16;
    // O: the padded user password under a key from the owner password.
    std::string ownerKey = MD5Digest(Padded(owner));
    // From revision 3 on, the digest is rehashed 50 more times, each time over only its first
    // `length` bytes.
    if (!revision2)
        for (int i = 0; i < 50; ++i) ownerKey = MD5Digest(ownerKey.substr(0, length));
    ownerKey.resize(length);
    o_ = RC4Crypt(ownerKey, Padded(user));
    // Revision 3 and later re-encrypt O 19 more times, with the key XORed with 1 up to 19 in turn.
    if (!revision2)
        for (int i = 1; i <= 19; ++i) o_ = RC4Crypt(XorKey(ownerKey, i), o_);
    // The file key from the user password, O, P and the first /ID string.
    fileKey_ = MD5Digest(Padded(user) + o_ + LittleEndian(permissions, 4) + fileId +
                         (options.encryptMetadata || method != THandMethod::AES128
                              ? ""
                              : "\xFF\xFF\xFF\xFF"));
    // The four 0xFF bytes above are added only for AES128 when metadata stays plain; 50 more MD5
    // rounds follow, as for the owner key.
    if (!revision2)
        for (int i = 0; i < 50; ++i) fileKey_ = MD5Digest(fileKey_.substr(0, length));
    fileKey_.resize(length);
    // Revision 2's U is the padding constant under the file key, 32 bytes long.
    if (revision2) {
        u_ = RC4Crypt(fileKey_, Padded(""));
        return;
    }
    // From revision 3 on, U encrypts the MD5 of the padding constant plus the /ID, runs 20 RC4
    // passes in all, and is then filled out with 16 zero bytes to 32.
    u_ = RC4Crypt(fileKey_, MD5Digest(Padded("") + fileId));
    for (int i = 1; i <= 19; ++i) u_ = RC4Crypt(XorKey(fileKey_, i), u_);
    u_ += std::string(16, '\0');
}

std::string THandEncryption::PasswordEntries() const {
    // /P is written in signed decimal, so the default permissions of -4 appear as -4.
    std::string entries = " /O " + HexString(o_) + " /U " + HexString(u_) + " /P " +
                          std::to_string(options_.permissions);
    if (method_ == THandMethod::AES256)
        entries += " /OE " + HexString(oe_) + " /UE " + HexString(ue_) + " /Perms " +
                   HexString(perms_);
    if (!options_.encryptMetadata) entries += " /EncryptMetadata false";
    return entries;
}

std::string THandEncryption::Dictionary() const {
    const std::string values = PasswordEntries();
    switch (method_) {
        case THandMethod::RC4_40:
            return "<< /Filter /Standard /V 1 /R 2 /Length 40" + values + " >>";
        case THandMethod::RC4_128:
            return "<< /Filter /Standard /V 2 /R 3 /Length 128" + values + " >>";
        case THandMethod::AES128:
            return "<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 "
                   "/AuthEvent /DocOpen /Length 16 >> >> /StmF /StdCF /StrF /StdCF" +
                   values + " >>";
        case THandMethod::AES256:
            return "<< /Filter /Standard /V 5 /R 6 /Length 256 /CF << /StdCF << /CFM /AESV3 "
                   "/AuthEvent /DocOpen /Length 32 >> >> /StmF /StdCF /StrF /StdCF" +
                   values + " >>";
    }
    // Reached only for a method value outside the four enumerators, which yields an empty
    // dictionary.
    return {};
}

std::string THandEncryption::ObjectKey(int32_t number) const {
    // AES-256 objects use the file key itself, with no per-object digest.
    if (method_ == THandMethod::AES256) return fileKey_;
    // The file key plus the object number's low 3 bytes plus two zero generation bytes; AES-128
    // also appends the 4 bytes "sAlT" before hashing.
    std::string seed = fileKey_ + LittleEndian(static_cast<uint32_t>(number), 3) + '\0' + '\0';
    if (method_ == THandMethod::AES128) seed += "sAlT";
    // The key is truncated to the file key length plus 5, at most 16: RC4_40 gets 5 + 5 = 10
    // bytes, and the 16-byte keys stay 16.
    return MD5Digest(seed).substr(0, std::min<size_t>(fileKey_.size() + 5, 16));
}

std::string THandEncryption::Encrypt(int32_t number, const std::string& plain) const {
    if (method_ == THandMethod::RC4_40 || method_ == THandMethod::RC4_128)
        return RC4Crypt(ObjectKey(number), plain);
    // Always adds 1 to 16 bytes, each holding the pad length: 10 plain bytes get six bytes of 6,
    // and 16 bytes get a whole block of sixteen 16s.
    const size_t padding = 16 - plain.size() % 16;
    return EncryptUnpadded(number, plain + std::string(padding, static_cast<char>(padding)));
}

std::string THandEncryption::EncryptUnpadded(int32_t number, const std::string& plain) const {
    // The stored form is the 16-byte vector followed by the ciphertext, so 16 plain bytes are
    // stored as 32.
    return kFixedVector + AESEncryptCBCNoPadding(ObjectKey(number), kFixedVector, plain);
}

// Wraps the lowercase hex digits in angle brackets: bytes 0A FF become "<0aff>".
std::string HexString(const std::string& bytes) {
    std::string text(1, '<');
    text += ToHex(bytes);
    text += '>';
    return text;
}

}  // namespace tallowin::testing
