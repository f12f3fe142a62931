/*
 * Turns a PDF /Encrypt dictionary into TPDFEncryptionSettings, then derives the encryption method
 * and file key length from those settings. ReadEncryptionSettings resets the settings, checks
 * /Filter and the /V and /R pair, and for /V 4 and 5 uses ReadCryptFilterUse to learn which crypt
 * filter strings, streams and embedded files use. It then takes the method and key length from
 * that filter. The variant chooses between quick-reader and document-loader conventions: what an
 * unsupported file reports, and whether the filter's /Length stays in bytes or becomes bits.
 * DetermineMethod and FileKeyLength read the filled settings; the helpers at the top treat a null
 * dictionary or a wrongly typed entry as absent.
 */
#include "engine/security/encryption_settings.h"

#include <cmath>

#include "engine/objects/object.h"

namespace tallowin {

namespace {

// A null dictionary gives null, so lookups can chain through a missing /CF or filter without
// checks.
const TPDFObject* Entry(const TPDFDictionary* dict, const char* key) {
    return dict == nullptr ? nullptr : dict->GetValue(key, true);
}

// Rejects NaN and infinities, so callers never round or cast a non-finite value.
bool Number(const TPDFDictionary* dict, const char* key, double& value) {
    const auto* number = PDFCast<TPDFNumeric>(Entry(dict, key));
    if (number == nullptr || !std::isfinite(number->Value())) return false;
    value = number->Value();
    return true;
}

// Rounded to the nearest integer and clamped into 32 bits (a hostile /V of 1e300 must not
// overflow).
int32_t Integer(const TPDFDictionary* dict, const char* key, int32_t defaultValue) {
    double value = 0;
    if (!Number(dict, key, value)) return defaultValue;
    // Rounds to nearest under the default rounding mode, so 2.6 becomes 3 and 2.5 becomes 2.
    value = std::nearbyint(value);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Empty both when the entry is missing and when it is not a string.
std::string Bytes(const TPDFDictionary* dict, const char* key) {
    const auto* string = PDFCast<TPDFString>(Entry(dict, key));
    return string == nullptr ? std::string() : string->Value();
}

bool IsName(const TPDFObject* value, const char* name) {
    const auto* n = PDFCast<TPDFName>(value);
    return n != nullptr && n->Value() == name;
}

// Which crypt filter each kind of data uses. /StmF, /StrF and /EFF each name /Identity
// (nothing encrypted; also when absent, and /EFF absent means what /StmF says) or a filter
// of /CF. One file key serves them all, so every filter in use must agree on method and
// key length.
struct TCryptFilterUse {
    const TPDFDictionary* filter = nullptr;  // the filter in use (nullptr: none)
    bool strings = false;
    bool streams = false;
    bool embeddedFiles = false;
    // Whether the embedded-file filter's /AuthEvent is /EFOpen.
    bool embeddedFilesOnOpen = false;
};

// False when a name matches neither Identity nor a /CF entry, or when the filters in use disagree;
// the flags in use are then left partly set.
bool ReadCryptFilterUse(const TPDFDictionary* encrypt, TCryptFilterUse& use) {
    const auto* filters = PDFCast<TPDFDictionary>(Entry(encrypt, "CF"));
    // False for a name that is neither Identity nor a filter of /CF.
    auto pick = [&](const TPDFObject* value, const TPDFDictionary*& chosen) {
        chosen = nullptr;
        const auto* name = PDFCast<TPDFName>(value);
        if (name == nullptr || name->Value() == "Identity") return true;
        chosen = PDFCast<TPDFDictionary>(Entry(filters, name->Value().c_str()));
        return chosen != nullptr;
    };
    const TPDFDictionary* streams = nullptr;
    const TPDFDictionary* strings = nullptr;
    const TPDFDictionary* embedded = nullptr;
    const TPDFObject* eff = Entry(encrypt, "EFF");
    if (!pick(Entry(encrypt, "StmF"), streams) || !pick(Entry(encrypt, "StrF"), strings) ||
        !pick(eff != nullptr ? eff : Entry(encrypt, "StmF"), embedded))
        return false;
    use.streams = streams != nullptr;
    use.strings = strings != nullptr;
    use.embeddedFiles = embedded != nullptr;
    use.embeddedFilesOnOpen = embedded != nullptr && IsName(Entry(embedded, "AuthEvent"), "EFOpen");
    auto sameAs = [](const TPDFDictionary* a, const TPDFDictionary* b) {
        // An absent filter (Identity) agrees with anything, and a dictionary agrees with itself.
        if (a == nullptr || b == nullptr || a == b) return true;
        const auto* cfmA = PDFCast<TPDFName>(Entry(a, "CFM"));
        const auto* cfmB = PDFCast<TPDFName>(Entry(b, "CFM"));
        const auto* lengthA = PDFCast<TPDFNumeric>(Entry(a, "Length"));
        const auto* lengthB = PDFCast<TPDFNumeric>(Entry(b, "Length"));
        // Both filters need a /CFM name with the same value; /Length must be absent in both or
        // numerically equal.
        return cfmA != nullptr && cfmB != nullptr && cfmA->Value() == cfmB->Value() &&
               (lengthA == nullptr) == (lengthB == nullptr) &&
               (lengthA == nullptr || lengthA->Value() == lengthB->Value());
    };
    if (!sameAs(streams, strings) || !sameAs(streams, embedded) || !sameAs(strings, embedded))
        return false;
    // Streams' filter first, then strings', then embedded files'; they agree anyway after the
    // checks above.
    use.filter = streams != nullptr ? streams : strings != nullptr ? strings : embedded;
    // Nothing encrypted at all: the standard filter still tells the method the keys are for.
    if (use.filter == nullptr) use.filter = PDFCast<TPDFDictionary>(Entry(filters, "StdCF"));
    return true;
}

void TakeCommon(const TPDFDictionary* encrypt, int32_t v, int32_t r,
                TPDFEncryptionSettings& settings) {
    settings.V = v;
    settings.R = r;
    settings.O = Bytes(encrypt, "O");
    settings.U = Bytes(encrypt, "U");
    double p = 0;
    // /P is reduced to 32 bits by PermissionBits; an absent or non-numeric /P gives 0.
    settings.P = Number(encrypt, "P", p) ? PermissionBits(p) : 0;
}

void ReadEncryptMetadata(const TPDFDictionary* encrypt, TPDFEncryptionSettings& settings) {
    if (const auto* flag = PDFCast<TPDFBoolean>(Entry(encrypt, "EncryptMetadata")))
        settings.EncryptMetadata = flag->Value();
}

}  // namespace

int32_t PermissionBits(double value) {
    if (!std::isfinite(value)) return 0;
    value = std::nearbyint(value);
    // Keeps the value inside the int64_t range before the cast.
    if (value >= 9.2e18 || value <= -9.2e18) return 0;
    const auto wide = static_cast<int64_t>(value);
    // Keeps the low 32 bits: -4 and 4294967292 both become -4.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide) & 0xFFFFFFFFu));
}

int32_t ReadEncryptionSettings(const TPDFDictionary* encrypt, TPDFCryptVariant variant,
                               TPDFEncryptionSettings& settings) {
    const bool quick = variant == TPDFCryptVariant::Quick;
    settings = TPDFEncryptionSettings{};
    // The quick variant starts Length at 0 instead of the struct's default.
    if (quick) settings.Length = 0;
    if (encrypt == nullptr) return kEncryptionNone;

    const int32_t v = Integer(encrypt, "V", 0);
    const int32_t r = Integer(encrypt, "R", 0);
    // The quick reader calls any non-zero /V "encrypted with a known handler" and lets the
    // password tests fail; the document loader reports unsupported combinations as state 2.
    const int32_t unsupported =
        quick ? (v != 0 ? kEncryptionSupported : kEncryptionOther) : kEncryptionOther;
    if (!IsName(Entry(encrypt, "Filter"), "Standard")) return unsupported;

    if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
        TakeCommon(encrypt, v, r, settings);
        // /V 1 with /R 2 is fixed at 40 bits; otherwise /Length, defaulting to 40.
        settings.Length = (v == 1 && r == 2) ? 40 : Integer(encrypt, "Length", 40);
        return kEncryptionSupported;
    }
    if (!((v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6)))) return unsupported;

    // /EncryptMetadata is read for every /V 4, but for /V 5 only by the document loader.
    if (v == 4 || !quick) ReadEncryptMetadata(encrypt, settings);
    TCryptFilterUse use;
    if (!ReadCryptFilterUse(encrypt, use)) {
        // Reset so that a rejected filter setup leaves none of the fields TakeCommon or earlier
        // reads may have set.
        settings = TPDFEncryptionSettings{};
        if (quick) settings.Length = 0;
        return unsupported;
    }
    settings.EncryptStrings = use.strings;
    settings.EncryptStreams = use.streams;
    settings.EncryptEmbeddedFiles = use.embeddedFiles;
    settings.EmbeddedFilesAuthOnOpen = use.embeddedFilesOnOpen;
    const TPDFDictionary* filter = use.filter;
    const TPDFObject* cfm = Entry(filter, "CFM");
    const bool hasLength = PDFCast<TPDFNumeric>(Entry(filter, "Length")) != nullptr;
    const int32_t written = Integer(filter, "Length", 0);
    // The document loader counts the crypt filter's /Length in bytes.
    const int32_t bits = written > INT32_MAX / 8 || written < INT32_MIN / 8 ? 0 : written * 8;

    if (v == 4 && (IsName(cfm, "AESV2") || IsName(cfm, "V2"))) {
        const bool aes = IsName(cfm, "AESV2");
        TakeCommon(encrypt, v, r, settings);
        settings.Algorithm = aes ? 1 : 0;
        if (hasLength)
            settings.Length = quick ? written : bits;
        else
            // Writers that leave the RC4 crypt filter without /Length state the key length
            // in the dictionary's own /Length (in bits); 40 only when neither says.
            settings.Length = aes ? 128 : Integer(encrypt, "Length", 40);
        return kEncryptionSupported;
    }
    if (v == 5 && IsName(cfm, "AESV3")) {
        TakeCommon(encrypt, v, r, settings);
        settings.Algorithm = 1;
        settings.OE = Bytes(encrypt, "OE");
        settings.UE = Bytes(encrypt, "UE");
        settings.Perms = Bytes(encrypt, "Perms");
        if (quick)
            settings.Length = !hasLength ? 32 : (written == 256 ? 32 : written);
        else
            settings.Length = hasLength ? bits : 128;
        return kEncryptionSupported;
    }
    // Identity or another crypt filter, /CFM None, no StdCF: nothing is taken.
    settings = TPDFEncryptionSettings{};
    if (quick) settings.Length = 0;
    return unsupported;
}

bool EncryptsOnlyEmbeddedFiles(const TPDFEncryptionSettings& settings) {
    return settings.EncryptEmbeddedFiles && !settings.EncryptStrings && !settings.EncryptStreams;
}

// True only when embedded files alone are encrypted and their filter authenticates on /EFOpen.
bool OpensWithoutPassword(const TPDFEncryptionSettings& settings) {
    return EncryptsOnlyEmbeddedFiles(settings) && settings.EmbeddedFilesAuthOnOpen;
}

// The same /V and /R pairs ReadEncryptionSettings accepts.
bool IsSupportedCombination(const TPDFEncryptionSettings& s) {
    return ((s.V == 1 || s.V == 2) && (s.R == 2 || s.R == 3)) || (s.V == 4 && s.R == 4) ||
           (s.V == 5 && (s.R == 5 || s.R == 6));
}

TPDFEncryptionMethod DetermineMethod(const TPDFEncryptionSettings& s, TPDFCryptVariant variant) {
    if (!IsSupportedCombination(s)) return TPDFEncryptionMethod::None;
    if (s.Algorithm == 1) {
        // Quick marks AES-256 by a 32-byte Length, the loader by /V 5; quick AES with Length 16
        // gives AES128.
        const bool aes256 = variant == TPDFCryptVariant::Quick ? s.Length == 32 : s.V == 5;
        if (!aes256) return TPDFEncryptionMethod::AES128;
        return s.R == 6 ? TPDFEncryptionMethod::AES256R6 : TPDFEncryptionMethod::AES256R5;
    }
    // RC4 goes by bits: exactly 40 is RC4_40, 41 to 127 is RC4Other, and any other length is
    // RC4_128.
    if (s.Length == 40) return TPDFEncryptionMethod::RC4_40;
    if (s.Length > 40 && s.Length < 128) return TPDFEncryptionMethod::RC4Other;
    return TPDFEncryptionMethod::RC4_128;
}

int32_t FileKeyLength(TPDFEncryptionMethod method, int32_t keyLengthBits) {
    switch (method) {
        case TPDFEncryptionMethod::RC4_40:
            return 5;
        case TPDFEncryptionMethod::RC4Other:
            // Whole bytes of the bit length: 56 gives 7, and 60 also gives 7.
            return keyLengthBits / 8;
        case TPDFEncryptionMethod::RC4_128:
        case TPDFEncryptionMethod::AES128:
            return 16;
        case TPDFEncryptionMethod::AES256R5:
        case TPDFEncryptionMethod::AES256R6:
            return 32;
        default:
            return 0;
    }
}

// AES128 or either AES-256 revision.
bool IsAESMethod(TPDFEncryptionMethod method) {
    return method == TPDFEncryptionMethod::AES128 || IsAES256Method(method);
}

bool IsAES256Method(TPDFEncryptionMethod method) {
    return method == TPDFEncryptionMethod::AES256R5 || method == TPDFEncryptionMethod::AES256R6;
}

}  // namespace tallowin
