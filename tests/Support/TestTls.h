#pragma once

// Certificates made while a test runs: a certificate authority of the test
// process (a fresh key and a self-signed root) that issues server
// certificates for the names and addresses a test asks for, and self-signed
// certificates beside it. Keys and certificates live in a private temporary
// folder that is removed at exit; nothing trusts them but the test process
// and the browsers it starts with SSL_CERT_FILE naming the root.
//
//   TestCertificateAuthority& ca = TestCertificateAuthority::Shared();
//   TestHttpServer server;
//   server.UseTls(ca.Issue({"localhost", "127.0.0.1"}));
//   ... fetch server.Url("/") ...   (an https URL)
//
// Threads: Shared() may be called from any thread; Issue and SelfSigned
// from one at a time.

#include <string>
#include <vector>

// Sets OpenSSL up for a test's servers and certificates as the engine does
// (TlsSession::InitLibrary): without a clean-up at exit, which would pull
// the library from under client connections still kept then. Once per
// process, from any thread; the engine's own set-up does the same.
void InitTestTls();

struct TestCertificate {
    std::string certFile;   // PEM
    std::string keyFile;    // PEM, unencrypted
    bool Ok() const { return !certFile.empty() && !keyFile.empty(); }
};

class TestCertificateAuthority {
public:
    // The authority of this process. Made on first use, which also points
    // SSL_CERT_FILE at its root, so call it before the first secure
    // connection of the process.
    static TestCertificateAuthority& Shared();

    bool Ok() const { return !rootFile.empty(); }
    // The root certificate (PEM), for SSL_CERT_FILE.
    const std::string& RootFile() const { return rootFile; }

    // A server certificate for names: DNS names, and IPv4 addresses as IP
    // addresses. It is valid from notBeforeDays to notAfterDays from now
    // (negative: in the past).
    TestCertificate Issue(const std::vector<std::string>& names, int notBeforeDays = -1, int notAfterDays = 30);
    // The same, signed by its own key instead of the authority's.
    TestCertificate SelfSigned(const std::vector<std::string>& names);

    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

private:
    TestCertificateAuthority();
    TestCertificate Make(const std::vector<std::string>& names, int notBeforeDays, int notAfterDays, bool selfSigned);

    std::string dir;
    std::string rootFile;
    struct evp_pkey_st* rootKey = nullptr;
    struct x509_st* rootCert = nullptr;
    int issued = 0;
};
