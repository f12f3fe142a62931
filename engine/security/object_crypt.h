// Decryption and encryption of the strings and streams of one object's value, walked in
// place. A TPDFCryptUndo given to a walk records every byte string it replaced so that the
// original bytes (and Changed marks) can be put back exactly: the writer encrypts a value,
// serialises it and restores it without any visible change to the document, and the quick
// reader decrypts a cached value for reading and restores the bytes as stored in the file.
#pragma once

#include <string>
#include <vector>

#include "engine/security/encryption_settings.h"

namespace tallowin {

class TPDFObject;
class TPDFString;
class TPDFStream;
class TPDFNumeric;

class TPDFCryptUndo {
  public:
    TPDFCryptUndo() = default;
    // Restores what is still recorded. The values must outlive the undo record.
    ~TPDFCryptUndo();
    TPDFCryptUndo(const TPDFCryptUndo&) = delete;
    TPDFCryptUndo& operator=(const TPDFCryptUndo&) = delete;

    // Puts back every recorded byte string, newest first, and forgets the records.
    void Restore();
    // Keeps the current bytes and forgets the records.
    void Commit();

    void RecordString(TPDFString* value);
    void RecordStream(TPDFStream* value);
    void RecordLength(TPDFNumeric* value);

  private:
    enum class Kind { String, Stream, Length };
    struct Record {
        Kind kind;
        TPDFObject* value;
        std::string bytes;
        double number = 0;
        bool changed = false;
    };
    std::vector<Record> records_;
};

// What the walks need besides the key: the cipher and what it applies to.
struct TPDFObjectCipher {
    TPDFEncryptionMethod Method = TPDFEncryptionMethod::None;
    bool EncryptMetadata = true;
    bool EncryptStrings = true;
    bool EncryptStreams = true;
    bool EncryptEmbeddedFiles = true;
};

// A stream both walks leave alone (data and dictionary): /Type /XRef; /Type /Metadata when
// metadata stays plain; a stream whose crypt filter is Identity: its own first filter /Crypt
// (named by /DecodeParms /Name, Identity when none), else the document's filter for embedded
// files (/Type /EmbeddedFile) or for streams.
bool IsExemptStream(const TPDFStream* stream, const TPDFObjectCipher& cipher);

// Byte-level ciphers of the method: RC4 keeps the length; AES removes or adds the vector and
// padding (AES data shorter than one block after the vector gives empty bytes).
std::string DecryptBytes(const TPDFObjectCipher& cipher, const std::string& key,
                         const std::string& bytes);
std::string EncryptBytes(const TPDFObjectCipher& cipher, const std::string& key,
                         const std::string& bytes);

// Walk a value depth first (dictionaries, arrays, streams: data first, then dictionary) and
// replace each string's and stream's bytes. Changed marks stay as they were: neither walk is
// an edit. When a stream's data changes length (AES) and its /Length is a direct number, the
// number follows the data so that the value written stays consistent. Each value is handled
// once even when it sits in several containers; nesting deeper than 512 levels is not walked.
// An empty key leaves everything unchanged.
void DecryptObjectTree(const TPDFObjectCipher& cipher, const std::string& key, TPDFObject* value,
                       TPDFCryptUndo* undo = nullptr);
void EncryptObjectTree(const TPDFObjectCipher& cipher, const std::string& key, TPDFObject* value,
                       TPDFCryptUndo* undo = nullptr);

}  // namespace tallowin
