// Signed fixtures made as signers make them: a key and a self-signed certificate from
// openssl, kept in an NSS database that pdfsig signs with, and certifications (an author's
// signature with a DocMDP level) made by certify.py with the same key. pdfsig judges them.
#pragma once

#include <filesystem>
#include <string>

#include "support/scratch_folder.h"

namespace tallowin::testing {

struct SignatureVerdict {
    int signatures = 0;
    // Signatures whose digest and structure pdfsig accepts (the certificate is not judged:
    // it is made by the test and trusted by nobody).
    int valid = 0;
    std::string output;
};

class TestSigner {
  public:
    TestSigner();
    // False when the tools (openssl, certutil, pk12util, pdfsig) are missing or failed.
    bool Ready() const { return ready_; }
    // pdfsig -add-signature into a new field; password opens an encrypted input.
    bool Sign(const std::filesystem::path& in, const std::filesystem::path& out,
              const std::string& field, const std::string& password = "") const;
    // A certification of level 1, 2 or 3 appended to a small file with a classic table.
    // With byLock, an approval signature whose field's /Lock dictionary names the level
    // instead (no /Perms).
    bool Certify(const std::filesystem::path& in, const std::filesystem::path& out,
                 int level, bool byLock = false) const;
    SignatureVerdict Verify(const std::filesystem::path& file,
                            const std::string& password = "") const;

  private:
    ScratchFolder folder_;
    bool ready_ = false;
};

}  // namespace tallowin::testing
