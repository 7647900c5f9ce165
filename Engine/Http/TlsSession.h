#pragma once

// The TLS client side of one connection, over a socket that is already
// connected (to the server, or through a proxy's tunnel to it). The
// handshake offers TLS 1.2 or later, names the server (SNI) and checks its
// certificate against the system's trust store, found through OpenSSL's
// default paths (so SSL_CERT_FILE and SSL_CERT_DIR work as in every OpenSSL
// program), and against the host: DNS names for a name, IP addresses for an
// address. A certificate that fails ends the handshake; there is no way past
// it.
//
// Reads and writes never raise SIGPIPE. The handshake, and every read and
// write after it, give up at the deadline of the exchange (SetDeadline).
//
// Threads: one session is used by one thread at a time; sessions of several
// threads share one process-wide context, which is safe.

#include <cstddef>
#include <memory>
#include <string>

typedef struct ssl_st SSL;

class TlsSession {
public:
    enum class Failure {
        None,
        Certificate,   // the server's certificate was not accepted
        TimedOut,      // the server did not answer the handshake in time
        Handshake,     // anything else: not TLS, no common protocol, closed
    };

    // Runs the handshake on socket (not owned) for host, giving up at
    // deadlineMs (SteadyMs). On failure: null, with *failure and *reason set
    // ("Certificate not trusted: self-signed certificate", "Certificate is
    // for another host", ...).
    static std::unique_ptr<TlsSession> Start(int socket, const char* host, long long deadlineMs, Failure* failure,
        std::string* reason);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // The time by which the next reads and writes must be done (SteadyMs).
    void SetDeadline(long long deadlineMs) { link.deadlineMs = deadlineMs; }
    // >0 bytes read, 0 the server closed, -1 an error or the deadline
    // (*timedOut says which).
    long Read(char* buffer, size_t size, bool* timedOut);
    // Sends every byte; false on an error or the time-out (*timedOut).
    bool Write(const char* bytes, size_t length, bool* timedOut);
    // Decrypted bytes waiting to be read.
    bool HasPending() const;
    // "TLSv1.3 TLS_AES_256_GCM_SHA384", for traces.
    std::string Describe() const;

    // The words for an OpenSSL certificate verification code: "Certificate
    // has expired", "Certificate is for another host", "Certificate not
    // trusted: <OpenSSL's text>".
    static std::string CertificateReason(long verifyResult);
    // Sets OpenSSL up for this process (once, from any thread): without a
    // clean-up at exit, so connections still pooled then can be freed.
    // Every user of OpenSSL in the process calls it before anything else.
    static bool InitLibrary();

    // What the session's socket reads and writes know of it.
    struct Link {
        int socket = -1;
        long long deadlineMs = 0;
    };

private:
    explicit TlsSession(SSL* s) : ssl(s) {}
    SSL* ssl;
    Link link;   // the data of the session's socket reader and writer
    bool broken = false;   // a fatal error or a time-out: no close_notify
};
