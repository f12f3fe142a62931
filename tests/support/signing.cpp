/*
 * Builds one signing identity for each TestSigner and runs outside tools against it. The
 * constructor makes an NSS database, an openssl key with a self-signed certificate, a PKCS#12
 * bundle of the two, and imports that bundle with trust flags. Sign and Verify run pdfsig on that
 * database. Certify passes the PEM key and certificate to certify.py. Every tool goes through Run,
 * so only its exit status and combined output are seen.
 */
#include "support/signing.h"

#include "support/tool_runner.h"

namespace tallowin::testing {

namespace {

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    // Each search starts again one byte after the last match, so overlapping matches count: "aaa"
    // in "aaaa" is found at 0 and at 1, giving 2.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

TestSigner::TestSigner() {
    const std::string nss = "sql:" + (folder_ / "nss").string();
    std::filesystem::create_directories(folder_ / "nss");
    const std::string key = (folder_ / "key.pem").string();
    const std::string cert = (folder_ / "cert.pem").string();
    const std::string p12 = (folder_ / "id.p12").string();
    // The && chain stops at the first failing step, so no later tool runs on a half-built database
    // and ready_ stays false. The bundle password "pw" must match pk12util's -W, and the nickname
    // "signer" must match certutil -M and Sign's -nick.
    ready_ = Run({"certutil", "-N", "-d", nss, "--empty-password"}).status == 0 &&
             Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                  "-out", cert, "-days", "3650", "-subj", "/CN=Tallowin Test Signer"})
                     .status == 0 &&
             Run({"openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12,
                  "-passout", "pass:pw", "-name", "signer"})
                     .status == 0 &&
             Run({"pk12util", "-i", p12, "-d", nss, "-W", "pw"}).status == 0 &&
             Run({"certutil", "-M", "-n", "signer", "-t", "CT,C,C", "-d", nss}).status == 0;
}

bool TestSigner::Sign(const std::filesystem::path& in, const std::filesystem::path& out,
                      const std::string& field, const std::string& password) const {
    std::vector<std::string> args = {"pdfsig", "-nssdir", "sql:" + (folder_ / "nss").string(),
                                     "-add-signature", "-nick", "signer",
                                     "-new-signature-field-name", field};
    // -upw is added only for a non-empty password, so an unencrypted input gets no password
    // option.
    if (!password.empty()) args.insert(args.end(), {"-upw", password});
    args.insert(args.end(), {in.string(), out.string()});
    // Success needs both a 0 exit status and the output file on disk.
    return Run(args).status == 0 && std::filesystem::exists(out);
}

bool TestSigner::Certify(const std::filesystem::path& in, const std::filesystem::path& out,
                         int level, bool byLock) const {
    std::vector<std::string> args = {
        "python3", std::string(TALLOWIN_SOURCE_DIR) + "/tests/support/certify.py", in.string(),
        out.string(), std::to_string(level), (folder_ / "cert.pem").string(),
        (folder_ / "key.pem").string()};
    // The "lock" word is added only when byLock is set.
    if (byLock) args.push_back("lock");
    return Run(args).status == 0;
}

SignatureVerdict TestSigner::Verify(const std::filesystem::path& file,
                                    const std::string& password) const {
    std::vector<std::string> args = {"pdfsig", "-nocert", "-nssdir",
                                     "sql:" + (folder_ / "nss").string()};
    if (!password.empty()) args.insert(args.end(), {"-upw", password});
    args.push_back(file.string());
    SignatureVerdict verdict;
    verdict.output = Run(args).output;
    // Both counts are found in pdfsig's text, so they depend on its exact wording; when pdfsig
    // cannot run, the output is empty and both counts are 0.
    verdict.signatures = CountOf(verdict.output, "Signature #");
    verdict.valid = CountOf(verdict.output, "Signature Validation: Signature is Valid.");
    return verdict;
}

}  // namespace tallowin::testing
