// What the standard security handler reads from an /Encrypt dictionary, and the method it
// implies. Both readers share this code; the few places where the quick reader reads the
// dictionary differently from the document loader are chosen by TPDFCryptVariant.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin {

class TPDFDictionary;

enum class TPDFCryptVariant {
    // The document loader: StdCF /Length counts bytes (multiplied by 8), /EncryptMetadata is
    // read for V 4 and 5, unsupported combinations give state 2, and Authenticate runs both
    // tests (an empty AES-256 password never counts as owner).
    Document,
    // The quick reader: StdCF /Length is taken as written (32 selects AES-256), /EncryptMetadata
    // is read for V 4 only, any non-zero /V gives state 1 (unsupported values then fail every
    // test), and Authenticate runs the owner test only when the user test fails.
    Quick,
};

enum class TPDFEncryptionMethod : int32_t {
    None = 0,
    RC4_40,
    RC4Other,  // key length 41 to 127 bits
    RC4_128,
    AES128,
    AES256R5,
    AES256R6,
};

// The record of values taken from /Encrypt (field order as the quick reader's record).
struct TPDFEncryptionSettings {
    int32_t Length = 40;  // key length in bits; the quick reader keeps StdCF /Length as written
    int32_t R = 0;
    int32_t V = 0;
    std::string O;
    std::string U;
    int32_t P = 0;          // permission bits as a 32-bit pattern
    uint8_t Algorithm = 0;  // 0 RC4, 1 AES
    std::string OE;         // OE, UE and Perms: AES-256 only
    std::string UE;
    std::string Perms;
    bool EncryptMetadata = true;
    // What the crypt filters named by /StrF, /StmF and /EFF encrypt: strings, streams and
    // embedded file streams. /Identity (also an absent entry; /EFF absent follows /StmF)
    // leaves them as stored.
    bool EncryptStrings = true;
    bool EncryptStreams = true;
    bool EncryptEmbeddedFiles = true;
    // The embedded files' crypt filter asks for the password only when an embedded file is
    // opened (/AuthEvent /EFOpen), not when the document is.
    bool EmbeddedFilesAuthOnOpen = false;
};

// Only the embedded files (attachments) are encrypted: strings and other streams are plain.
bool EncryptsOnlyEmbeddedFiles(const TPDFEncryptionSettings& settings);
// The document opens without a password: only embedded files are encrypted and their crypt
// filter asks for it when one of them is opened.
bool OpensWithoutPassword(const TPDFEncryptionSettings& settings);

// EncryptionState values.
constexpr int32_t kEncryptionNone = 0;
constexpr int32_t kEncryptionSupported = 1;
constexpr int32_t kEncryptionOther = 2;

// Reads an /Encrypt dictionary (nullptr: none) into settings and returns the EncryptionState.
// Values are taken only for a supported combination; otherwise the settings keep their
// defaults. Never fails on malformed entries: ill-typed values count as absent.
int32_t ReadEncryptionSettings(const TPDFDictionary* encrypt, TPDFCryptVariant variant,
                               TPDFEncryptionSettings& settings);

// True when the settings hold a combination of V and R the handler can authenticate.
bool IsSupportedCombination(const TPDFEncryptionSettings& settings);

// The method the settings select (None for an unsupported record).
TPDFEncryptionMethod DetermineMethod(const TPDFEncryptionSettings& settings,
                                     TPDFCryptVariant variant);

// File key length in bytes: 5, Length / 8, 16 or 32 (0 for None).
int32_t FileKeyLength(TPDFEncryptionMethod method, int32_t keyLengthBits);

bool IsAESMethod(TPDFEncryptionMethod method);
bool IsAES256Method(TPDFEncryptionMethod method);

// A PDF number as a 32-bit permission pattern: rounded, low 32 bits kept, so 4294967292 and
// -4 give the same bits. NaN and values beyond 64 bits give 0.
int32_t PermissionBits(double value);

}  // namespace tallowin
