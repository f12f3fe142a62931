/*
 * Tests EncryptObjectTree and DecryptObjectTree, which walk an object tree and encrypt or decrypt
 * its strings and stream data under a cipher. The cipher carries the method, the EncryptMetadata
 * flag and switches for strings, streams and embedded files. The cases cover round trips for every
 * method and fresh AES vectors, and exempt stream types. They also cover crypt filter choice,
 * objects shared within a tree, damaged AES data, and the undo object that restores the stored
 * bytes. A last case has the security handler produce encrypted text while the tree itself stays
 * unchanged.
 */
#include "engine/security/object_crypt.h"

#include <gtest/gtest.h>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/security/crypto.h"
#include "engine/security/security_handler.h"

namespace tallowin {
namespace {

using M = TPDFEncryptionMethod;

// Strings sit at several depths (an array, a dictionary inside the array), alongside a hex string,
// a number and a name the walk must pass over. The empty string's encrypted size tells AES from
// RC4.
const char* kTree =
    "<< /Title (Plain title) /Kids [ (one) <00ff10> << /Deep [ (two) ] >> 7 /Name ] "
    "/Empty () >>";

struct Built {
    TPDFDictionary* root;
    TPDFStream* stream;
};

// kTree with a stream holding binary data under /S.
Built Build(TPDFStructure& pool) {
    auto* root = PDFCast<TPDFDictionary>(pool.ParseText(kTree));
    auto* streamDict = PDFCast<TPDFDictionary>(pool.ParseText("<< /Length 9 /Note (in dict) >>"));
    // Nine bytes including a NUL and 0xFF, given as an explicit length so the string is not cut at
    // the NUL.
    auto* stream = pool.NewStream(streamDict, std::string("stre\0am\xff!", 9));
    root->SetValue("S", stream);
    // Clears the changed flag so that tests can check the walk does not mark the tree as edited.
    root->SetChanged(false);
    return {root, stream};
}

// Compares whole trees through their serialized text.
std::string Text(const TPDFObject* value) {
    return value->ToText();
}

std::string StringAt(TPDFDictionary* root, const char* key) {
    return PDFCast<TPDFString>(root->GetValue(key, false))->Value();
}

struct MethodCase {
    M method;
    size_t keyLength;
};
// Lengths of the test key per method, from 10 bytes for RC4_40 up to 32 for AES256R6.
const MethodCase kMethods[] = {
    {M::RC4_40, 10}, {M::RC4Other, 12}, {M::RC4_128, 16}, {M::AES128, 16}, {M::AES256R6, 32}};

TEST(ObjectCryptTest, EncryptThenDecryptRestoresEveryStringAndStream) {
    for (const auto& m : kMethods) {
        SCOPED_TRACE(static_cast<int>(m.method));
        TPDFStructure pool;
        const Built tree = Build(pool);
        const std::string plain = Text(tree.root);
        const bool changedBefore = tree.root->IsChanged();
        // The second field is the EncryptMetadata flag; the strings, streams and embedded-file
        // switches keep their defaults, under which both the strings and the stream data are
        // expected to change.
        const TPDFObjectCipher cipher{m.method, true};
        const std::string key(m.keyLength, '\x42');

        EncryptObjectTree(cipher, key, tree.root);
        EXPECT_NE(StringAt(tree.root, "Title"), "Plain title");
        EXPECT_NE(tree.stream->RawData(), std::string("stre\0am\xff!", 9));
        EXPECT_EQ(tree.root->IsChanged(), changedBefore);  // not an edit
        if (IsAESMethod(m.method)) {
            // AES on an empty string gives a 16-byte vector plus one full padding block; the
            // 9-byte stream pads to 16, plus the vector makes 32, and /Length follows.
            EXPECT_EQ(StringAt(tree.root, "Empty").size(), 32u);  // vector + one padding block
            EXPECT_EQ(tree.stream->RawData().size(), 32u);
            EXPECT_EQ(tree.stream->Dictionary()->GetInteger("Length", 0), 32);
        } else {
            // RC4 keeps lengths, so the empty string stays empty and the stream stays 9 bytes.
            EXPECT_EQ(StringAt(tree.root, "Empty"), "");
            EXPECT_EQ(tree.stream->RawData().size(), 9u);
        }

        DecryptObjectTree(cipher, key, tree.root);
        EXPECT_EQ(Text(tree.root), plain);
        EXPECT_EQ(tree.root->IsChanged(), changedBefore);
    }
}

TEST(ObjectCryptTest, AesGivesDifferentBytesEachTime) {
    TPDFStructure pool;
    const Built a = Build(pool);
    const Built b = Build(pool);
    const TPDFObjectCipher cipher{M::AES128, true};
    const std::string key(16, 'k');
    EncryptObjectTree(cipher, key, a.root);
    // Same tree and same key, yet the bytes differ, so each encryption must draw a fresh vector.
    EncryptObjectTree(cipher, key, b.root);
    EXPECT_NE(StringAt(a.root, "Title"), StringAt(b.root, "Title"));
    EXPECT_NE(a.stream->RawData(), b.stream->RawData());
}

TEST(ObjectCryptTest, ExemptStreamsAreLeftAloneWithTheirDictionaries) {
    const struct {
        const char* type;
        bool encryptMetadata;
        bool exempt;
    } cases[] = {
        {"XRef", true, true},      {"XRef", false, true},    {"Metadata", false, true},
        {"Metadata", true, false}, {"ObjStm", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TPDFStructure pool;
        auto* dict = PDFCast<TPDFDictionary>(
            pool.ParseText(std::string("<< /Type /") + c.type + " /ID [(a) (b)] >>"));
        auto* stream = pool.NewStream(dict, "<x:xmpmeta/>");
        const std::string before = Text(stream);
        const TPDFObjectCipher cipher{M::RC4_128, c.encryptMetadata};
        EncryptObjectTree(cipher, std::string(16, 'k'), stream);
        // Text covers the dictionary's /ID strings as well as the data, so exemption must leave
        // both alone.
        EXPECT_EQ(Text(stream) == before, c.exempt);
        EXPECT_EQ(IsExemptStream(stream, cipher), c.exempt);
    }
}

// Each kind of data takes its crypt filter: strings /StrF, streams /StmF, embedded files /EFF;
// a stream's own first filter /Crypt overrides (Identity when it names none).
TEST(ObjectCryptTest, CryptFiltersDecideWhatEachWalkTouches) {
    const struct {
        const char* name;
        const char* dictionary;
        bool strings, streams, embeddedFiles;
        bool dataChanges, noteChanges;
    } cases[] = {
        {"all encrypted", "<< /Note (n) >>", true, true, true, true, true},
        {"strings plain", "<< /Note (n) >>", false, true, true, true, false},
        {"streams plain", "<< /Note (n) >>", true, false, true, false, false},
        {"attachments only: a page stream", "<< /Note (n) >>", false, false, true, false, false},
        {"attachments only: an embedded file", "<< /Type /EmbeddedFile /Note (n) >>", false,
         false, true, true, false},
        {"own Identity crypt filter", "<< /Filter /Crypt /Note (n) >>", true, true, true, false,
         false},
        {"own named crypt filter in a chain",
         "<< /Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name /StdCF >> null] /Note (n) >>",
         true, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFStructure pool;
        auto* root = PDFCast<TPDFDictionary>(pool.ParseText("<< /Title (t) >>"));
        auto* stream = pool.NewStream(PDFCast<TPDFDictionary>(pool.ParseText(c.dictionary)),
                                      "stream data");
        root->SetValue("S", stream);
        auto* note = PDFCast<TPDFString>(stream->Dictionary()->GetValue("Note", false));
        TPDFObjectCipher cipher{M::RC4_128, true, c.strings, c.streams, c.embeddedFiles};
        EncryptObjectTree(cipher, std::string(16, 'k'), root);
        EXPECT_EQ(StringAt(root, "Title") != "t", c.strings);
        EXPECT_EQ(stream->RawData() != "stream data", c.dataChanges);
        EXPECT_EQ(note->Value() != "n", c.noteChanges);
    }
}

TEST(ObjectCryptTest, SharedValuesAreHandledOnceAndEmptyKeysChangeNothing) {
    TPDFStructure pool;
    auto* shared = pool.NewString("shared", false);
    auto* array = pool.NewArray();
    array->Add(shared);
    // The same string object appears twice; visiting it twice would run RC4 over it again and
    // bring back the plain text.
    array->Add(shared);
    const TPDFObjectCipher cipher{M::RC4_128, true};
    const std::string key(16, 'k');
    EncryptObjectTree(cipher, key, array);
    EXPECT_EQ(shared->Value(), RC4Crypt(key, "shared"));  // once, not twice

    // Neither an empty key nor method None changes anything, so the value stays encrypted.
    DecryptObjectTree(cipher, "", array);
    EXPECT_EQ(shared->Value(), RC4Crypt(key, "shared"));
    DecryptObjectTree(TPDFObjectCipher{M::None, true}, key, array);
    EXPECT_EQ(shared->Value(), RC4Crypt(key, "shared"));
}

TEST(ObjectCryptTest, DamagedAesPaddingKeepsTheBytesAndShortDataIsEmpty) {
    TPDFStructure pool;
    const std::string key(16, 'k');
    const std::string iv(16, '\x01');
    // 32 bytes: a vector and one block whose last decrypted byte is 0, so not padding.
    const std::string block = std::string(15, 'a') + '\0';
    auto* zeroPad = pool.NewString(iv + AESEncryptCBCNoPadding(key, iv, block), true);
    // Ten bytes cannot even hold the 16-byte vector, so decryption yields an empty string.
    auto* shortData = pool.NewString("0123456789", false);
    auto* array = pool.NewArray(std::vector<TPDFObject*>{zeroPad, shortData});
    DecryptObjectTree(TPDFObjectCipher{M::AES128, true}, key, array);
    EXPECT_EQ(zeroPad->Value(), block);
    EXPECT_EQ(shortData->Value(), "");
}

TEST(ObjectCryptTest, UndoRestoresTheStoredBytesExactly) {
    TPDFStructure pool;
    const Built tree = Build(pool);
    const std::string before = Text(tree.root);
    const TPDFObjectCipher cipher{M::AES256R5, true};
    const std::string key(32, 'k');
    {
        TPDFCryptUndo undo;
        EncryptObjectTree(cipher, key, tree.root, &undo);
        EXPECT_NE(Text(tree.root), before);
    }  // restored on leaving the scope
    EXPECT_EQ(Text(tree.root), before);
    EXPECT_FALSE(tree.root->IsChanged());

    TPDFCryptUndo kept;
    EncryptObjectTree(cipher, key, tree.root, &kept);
    const std::string encrypted = Text(tree.root);
    // After Commit, Restore leaves the encrypted bytes in place.
    kept.Commit();
    kept.Restore();
    EXPECT_EQ(Text(tree.root), encrypted);
}

TEST(ObjectCryptTest, HandlerWritesEncryptedTextWithoutChangingTheValue) {
    TPDFStructure pool;
    const Built tree = Build(pool);
    const std::string before = Text(tree.root);
    TPDFEncryptionSettings settings;
    settings.V = 2;
    settings.R = 3;
    settings.Length = 128;
    TPDFSecurityHandler handler;
    handler.Configure(settings, "", kEncryptionSupported, 12);
    // No password accepted yet: no keys, nothing to do.
    EXPECT_EQ(handler.ComputeObjectKey(1, 0), "");
    const std::string key(16, 'k');
    // Uses the key it is given and returns the encrypted serialization, while the next lines check
    // that the tree keeps its plain text.
    const std::string text = handler.EncryptedText(key, tree.root);
    EXPECT_NE(text, before);
    EXPECT_EQ(Text(tree.root), before);
    EXPECT_EQ(text.find("Plain title"), std::string::npos);
}

}  // namespace
}  // namespace tallowin
