// An /Encrypt dictionary, a file identifier and a password from the fuzz input go through
// reading, every password test, the security facts and the object walks.
// Input: flags (bit 0: quick reader), password length n, 2n bytes of UTF-16 password,
// identifier length m, m identifier bytes, then the dictionary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/security/security_handler.h"

using namespace tallowin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    auto take = [&](size_t count) {
        count = std::min(count, size - at);
        std::string out(reinterpret_cast<const char*>(data + at), count);
        at += count;
        return out;
    };
    if (size < 2) return 0;
    const uint8_t flags = data[at++];
    const size_t passwordLength = data[at++];
    const std::string passwordBytes = take(passwordLength * 2);
    std::u16string password;
    for (size_t i = 0; i + 1 < passwordBytes.size(); i += 2)
        password.push_back(static_cast<char16_t>(static_cast<uint8_t>(passwordBytes[i]) |
                                                 static_cast<uint8_t>(passwordBytes[i + 1]) << 8));
    const size_t idLength = at < size ? data[at++] : 0;
    const std::string fileId = take(idLength);
    const std::string text = take(size - at);

    TPDFStructure pool;
    TPDFObject* encrypt = pool.ParseText(text);
    TPDFSecurityHandler handler((flags & 1) != 0 ? TPDFCryptVariant::Quick
                                                 : TPDFCryptVariant::Document);
    handler.ReadEncryptDictionary(encrypt, fileId);
    handler.Authenticate(password);
    for (int32_t type = -1; type <= 14; ++type) handler.SecurityInfo(type);
    if (handler.IsDecrypting()) {
        const std::string key = handler.ComputeObjectKey(1, 0);
        handler.EncryptedText(key, encrypt);
        handler.DecryptObject(key, encrypt);
    }
    return 0;
}
