#include "Engine/Http/TlsSession.h"

#include "Engine/Base/Trace.h"
#include "Engine/Http/SocketWait.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>

namespace {

// The socket BIO of OpenSSL writes with write(2), which raises SIGPIPE when
// the server has gone; this one sends with MSG_NOSIGNAL. Every receive and
// send first waits for the socket against the session's deadline; once it
// has passed, the call is reported as a retry (the handshake loop and Read
// and Write take that for the time-out).
TlsSession::Link* LinkOf(BIO* bio) { return static_cast<TlsSession::Link*>(BIO_get_data(bio)); }

int SocketWrite(BIO* bio, const char* data, int length)
{
    BIO_clear_retry_flags(bio);
    TlsSession::Link* link = LinkOf(bio);
    for (;;) {
        int ready = WaitSocket(link->socket, POLLOUT, link->deadlineMs);
        if (ready == 0) {
            BIO_set_retry_write(bio);
            return -1;
        }
        if (ready < 0)
            return -1;
        ssize_t n = ::send(link->socket, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return int(n);
    }
}

int SocketRead(BIO* bio, char* data, int length)
{
    BIO_clear_retry_flags(bio);
    TlsSession::Link* link = LinkOf(bio);
    for (;;) {
        int ready = WaitSocket(link->socket, POLLIN, link->deadlineMs);
        if (ready == 0) {
            BIO_set_retry_read(bio);
            return -1;
        }
        if (ready < 0)
            return -1;
        ssize_t n = ::recv(link->socket, data, size_t(length), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return int(n);
    }
}

long SocketCtrl(BIO*, int command, long, void*)
{
    // Nothing is buffered here: a flush always succeeds, other requests are
    // not supported.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int SocketCreate(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* SocketMethod()
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "velnor socket");
        if (m) {
            BIO_meth_set_write(m, SocketWrite);
            BIO_meth_set_read(m, SocketRead);
            BIO_meth_set_ctrl(m, SocketCtrl);
            BIO_meth_set_create(m, SocketCreate);
        }
        return m;
    }();
    return method;
}

// One client context for the process: TLS 1.2 at least, peers verified
// against the default trust store. SSL_new takes a reference to it, so it
// outlives every session.
SSL_CTX* Context()
{
    static SSL_CTX* context = []() -> SSL_CTX* {
        if (!TlsSession::InitLibrary())
            return nullptr;
        SSL_CTX* c = SSL_CTX_new(TLS_client_method());
        if (!c)
            return nullptr;
        SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
        // Servers that close without a close_notify are common; the body's
        // length or chunks (or the close itself) say where it ends.
        SSL_CTX_set_options(c, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
        SSL_CTX_set_verify(c, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_set_default_verify_paths(c) != 1)
            DiagErr("TlsSession: the system's trust store could not be loaded\n");
        return c;
    }();
    return context;
}

std::string LastErrorText(const char* otherwise)
{
    unsigned long e = ERR_peek_last_error();
    const char* text = e ? ERR_reason_error_string(e) : nullptr;
    return text ? text : otherwise;
}

}   // namespace

bool TlsSession::InitLibrary()
{
    static const bool ok = OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS
            | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) == 1;
    return ok;
}

std::string TlsSession::CertificateReason(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
    case X509_V_ERR_EMAIL_MISMATCH:
        return "Certificate is for another host";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "Certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "Certificate is not yet valid";
    default:
        return std::string("Certificate not trusted: ") + X509_verify_cert_error_string(verifyResult);
    }
}

std::unique_ptr<TlsSession> TlsSession::Start(int socket, const char* host, long long deadlineMs, Failure* failure,
    std::string* reason)
{
    *failure = Failure::Handshake;
    SSL_CTX* context = Context();
    const BIO_METHOD* method = SocketMethod();
    if (!context || !method) {
        *reason = "Secure connections are not available";
        return nullptr;
    }
    SSL* ssl = SSL_new(context);
    BIO* bio = ssl ? BIO_new(method) : nullptr;
    if (!bio) {
        SSL_free(ssl);
        *reason = "Secure connections are not available";
        return nullptr;
    }
    std::unique_ptr<TlsSession> session(new TlsSession(ssl));
    session->link.socket = socket;
    session->link.deadlineMs = deadlineMs;
    BIO_set_data(bio, &session->link);
    SSL_set_bio(ssl, bio, bio);

    // An address is checked against the certificate's IP addresses and is
    // not sent as a server name; a name is both.
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    in_addr address;
    in6_addr address6;
    bool named;
    if (inet_pton(AF_INET, host, &address) == 1 || inet_pton(AF_INET6, host, &address6) == 1) {
        named = X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1;
    } else {
        named = SSL_set_tlsext_host_name(ssl, host) == 1 && SSL_set1_host(ssl, host) == 1;
    }
    if (!host[0] || !named) {
        *reason = "Secure connection failed: the host name cannot be checked";
        return nullptr;
    }

    // The handshake as a whole is bounded by the deadline: each receive and
    // send of the socket waits for it (SocketRead, SocketWrite).
    ERR_clear_error();
    int rc = SSL_connect(ssl);
    if (rc == 1) {
        *failure = Failure::None;
        return session;
    }
    int error = SSL_get_error(ssl, rc);
    bool timedOut = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;

    session->broken = true;
    long verified = SSL_get_verify_result(ssl);
    if (timedOut) {
        *failure = Failure::TimedOut;
        *reason = "Server did not answer in time";
    } else if (verified != X509_V_OK) {
        *failure = Failure::Certificate;
        *reason = CertificateReason(verified);
    } else if (error == SSL_ERROR_SSL) {
        *reason = "Secure connection failed: " + LastErrorText("handshake failed");
    } else {
        *reason = "Secure connection failed: the server closed the connection";
    }
    ERR_clear_error();
    return nullptr;
}

TlsSession::~TlsSession()
{
    // A close_notify tells the server the end is deliberate; after a fatal
    // error OpenSSL must not send one.
    if (!broken) {
        ERR_clear_error();
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ERR_clear_error();
}

long TlsSession::Read(char* buffer, size_t size, bool* timedOut)
{
    *timedOut = false;
    if (broken)
        return -1;
    ERR_clear_error();
    int n = SSL_read(ssl, buffer, int(std::min<size_t>(size, INT_MAX)));
    if (n > 0)
        return n;
    int error = SSL_get_error(ssl, n);
    if (error == SSL_ERROR_ZERO_RETURN)
        return 0;
    broken = true;
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        *timedOut = true;
        return -1;
    }
    if (error == SSL_ERROR_SSL)
        DiagErr("TlsSession: receive failed: %s\n", LastErrorText("protocol error").c_str());
    ERR_clear_error();
    return -1;
}

bool TlsSession::Write(const char* bytes, size_t length, bool* timedOut)
{
    *timedOut = false;
    while (length > 0 && !broken) {
        ERR_clear_error();
        int n = SSL_write(ssl, bytes, int(std::min<size_t>(length, INT_MAX)));
        if (n > 0) {
            bytes += n;
            length -= size_t(n);
            continue;
        }
        int error = SSL_get_error(ssl, n);
        broken = true;
        *timedOut = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
        ERR_clear_error();
    }
    return length == 0;
}

bool TlsSession::HasPending() const { return SSL_pending(ssl) > 0; }

std::string TlsSession::Describe() const
{
    return std::string(SSL_get_version(ssl)) + " " + SSL_get_cipher_name(ssl);
}
