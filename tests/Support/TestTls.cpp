/*
 * Makes keys and X.509 certificates with OpenSSL and writes them as PEM files into one temporary
 * folder. The authority's constructor creates the root that later signs what Issue asks for; Issue
 * and SelfSigned both go through Make, which builds the certificate with NewCertificate and stores
 * it with WritePem. Failures travel as null pointers or empty paths, so a caller learns of them
 * through Ok(). The files last only as long as the authority object, whose destructor removes the
 * folder.
 */
#include "tests/Support/TestTls.h"

#include "tests/Support/TestPaths.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

EVP_PKEY* NewKey() { return EVP_EC_gen("P-256"); }

bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context names issuer and subject, from which OpenSSL works out values such as "hash" and
    // "keyid:always".
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// "DNS:localhost,IP:127.0.0.1" for the names given.
std::string AltNames(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names) {
        in_addr a;
        if (!out.empty())
            out += ",";
        out += (inet_pton(AF_INET, n.c_str(), &a) == 1 ? "IP:" : "DNS:") + n;
    }
    return out;
}

// A certificate for key, named cn, signed by signerKey (signer null: by
// itself).
X509* NewCertificate(EVP_PKEY* key, const char* cn, X509* signer, EVP_PKEY* signerKey, int notBeforeDays,
    int notAfterDays, bool authority, const std::vector<std::string>& names)
{
    // From here on, ok carries the first failure forward: later steps are skipped and the single
    // exit at the end frees the certificate.
    X509* cert = X509_new();
    if (!cert)
        return nullptr;
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial positive within its eight bytes, since an ASN.1
    // INTEGER is signed.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    bool ok = X509_set_version(cert, 2) == 1 && bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    X509_NAME* name = X509_get_subject_name(cert);
    ok = ok && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                   reinterpret_cast<const unsigned char*>("Velnor tests"), -1, -1, 0) == 1;
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                   -1, -1, 0) == 1;
    // With no signer the certificate's own subject becomes its issuer, which makes it self-issued.
    ok = ok && X509_set_issuer_name(cert, signer ? X509_get_subject_name(signer) : name) == 1;
    // Both offsets are in days from now: -1 and 30 give a certificate valid since yesterday and
    // for 30 days more.
    ok = ok && X509_time_adj_ex(X509_getm_notBefore(cert), notBeforeDays, 0, nullptr)
        && X509_time_adj_ex(X509_getm_notAfter(cert), notAfterDays, 0, nullptr);
    ok = ok && X509_set_pubkey(cert, key) == 1;
    X509* issuer = signer ? signer : cert;
    ok = ok && AddExtension(cert, issuer, NID_basic_constraints, authority ? "critical,CA:TRUE" : "CA:FALSE");
    // The subject key identifier hashes the public key, so the key must be set already. It also
    // precedes the authority key identifier, which a self-signed certificate copies from itself.
    ok = ok && AddExtension(cert, issuer, NID_subject_key_identifier, "hash");
    ok = ok && AddExtension(cert, issuer, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        ok = ok && AddExtension(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature");
    } else {
        ok = ok && AddExtension(cert, issuer, NID_ext_key_usage, "serverAuth");
    }
    if (!names.empty())
        ok = ok && AddExtension(cert, issuer, NID_subject_alt_name, AltNames(names));
    // Signing comes last because the signature covers every field and extension set above.
    ok = ok && X509_sign(cert, signerKey ? signerKey : key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

// Writes the certificate when cert is given, otherwise the private key, without a passphrase.
bool WritePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = cert ? PEM_write_X509(f, cert) == 1
                   : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose comes first in the test so the file is closed even after a failed write; its result
    // also catches errors in flushing buffered bytes.
    return std::fclose(f) == 0 && ok;
}

}   // namespace

void InitTestTls()
{
    // A static local is initialised once, and threads arriving meanwhile wait for it to finish.
    static const bool done = OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS
            | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) == 1;
    (void)done;
}

TestCertificateAuthority& TestCertificateAuthority::Shared()
{
    static TestCertificateAuthority authority;
    return authority;
}

TestCertificateAuthority::TestCertificateAuthority()
{
    InitTestTls();
    dir = MakeTempDir("velnor-tls");
    rootKey = NewKey();
    if (dir.empty() || !rootKey) {
        std::fprintf(stderr, "TestCertificateAuthority: cannot make a key\n");
        return;
    }
    rootCert = NewCertificate(rootKey, "Velnor test authority", nullptr, nullptr, -1, 30, true, {});
    std::string path = dir + "/root.pem";
    if (!rootCert || !WritePem(path, rootCert, nullptr)) {
        std::fprintf(stderr, "TestCertificateAuthority: cannot make the root certificate\n");
        return;
    }
    // Set only after the root is on disk. Ok() tests this path, so an earlier return leaves the
    // authority unusable and SSL_CERT_FILE untouched.
    rootFile = path;
    setenv("SSL_CERT_FILE", rootFile.c_str(), 1);
}

TestCertificateAuthority::~TestCertificateAuthority()
{
    // The OpenSSL free functions accept null, so a half-built authority is cleaned up the same
    // way.
    X509_free(rootCert);
    EVP_PKEY_free(rootKey);
    RemoveTree(dir);
}

TestCertificate TestCertificateAuthority::Issue(const std::vector<std::string>& names, int notBeforeDays,
    int notAfterDays)
{
    return Make(names, notBeforeDays, notAfterDays, false);
}

TestCertificate TestCertificateAuthority::SelfSigned(const std::vector<std::string>& names)
{
    return Make(names, -1, 30, true);
}

TestCertificate TestCertificateAuthority::Make(const std::vector<std::string>& names, int notBeforeDays,
    int notAfterDays, bool selfSigned)
{
    TestCertificate out;
    if (!Ok())
        return out;
    EVP_PKEY* key = NewKey();
    if (!key)
        return out;
    const char* cn = names.empty() ? "no name" : names[0].c_str();
    // A self-signed certificate is built with the authority flag, so it carries CA:TRUE and the
    // signing key usage instead of serverAuth.
    X509* cert = selfSigned ? NewCertificate(key, cn, nullptr, nullptr, notBeforeDays, notAfterDays, true, names)
                            : NewCertificate(key, cn, rootCert, rootKey, notBeforeDays, notAfterDays, false, names);
    // The counter gives each certificate its own pair of files, server1.pem and server1.key first;
    // a failed attempt uses up its number too.
    std::string base = dir + "/server" + std::to_string(++issued);
    // Both paths are filled in together or not at all, so Ok() is never true for a certificate
    // without its key.
    if (cert && WritePem(base + ".pem", cert, nullptr) && WritePem(base + ".key", nullptr, key)) {
        out.certFile = base + ".pem";
        out.keyFile = base + ".key";
    }
    X509_free(cert);
    // The certificate held its own reference to the key, and the files now hold what the server
    // needs.
    EVP_PKEY_free(key);
    return out;
}
