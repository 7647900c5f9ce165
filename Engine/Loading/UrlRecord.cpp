// The URL Standard's basic URL parser (without state override) and its
// serialiser, https://url.spec.whatwg.org/#concept-basic-url-parser.
#include "Engine/Loading/UrlRecord.h"

#include <cstdint>
#include <cstring>

namespace {

// Upper-case digits make one spelling of each escape that AppendEncoded writes: byte 0x2F becomes
// "%2F", not "%2f".
constexpr char kHex[] = "0123456789ABCDEF";

// Percent-encode sets, from the smallest.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Tells whether a byte must be escaped in a given part of the URL. '%' is in none of the sets, so
// escapes already present in the input pass through unchanged and are not encoded twice.
bool InSet(unsigned char c, EncodeSet set)
{
    // Catches DEL and the non-ASCII bytes as well as controls, so a multi-byte UTF-8 character is
    // escaped byte by byte: C3 A9 becomes "%C3%A9".
    if (c < 0x20 || c > 0x7E)
        return true;
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case EncodeSet::Path:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{'
            || c == '}';
    case EncodeSet::Userinfo:
        // The range from '[' to '^' covers '[', '\', ']' and '^'. Together with '/', ':' and '@'
        // this stops a user name or password from being read as a delimiter when the URL is parsed
        // again.
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{'
            || c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^')
            || c == '|';
    }
    return true;
}

void AppendEncoded(std::string* out, char ch, EncodeSet set)
{
    // The unsigned copy matters: with a signed char, c >> 4 on a byte above 0x7F would give a
    // negative index into kHex.
    unsigned char c = (unsigned char)ch;
    if (InSet(c, set)) {
        out->push_back('%');
        out->push_back(kHex[c >> 4]);
        out->push_back(kHex[c & 15]);
    } else {
        out->push_back(ch);
    }
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only the first argument is folded, so b must be given in lower case.
bool EqualsIgnoringCase(std::string_view a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (AsciiLower(a[i]) != b[i])
            return false;
    return true;
}

// Dot segments count in escaped form too, in either case of the hex digit. The path buffer keeps
// "%2e" as typed, so "/a/%2E%2E/b" resolves to "/b".
bool IsSingleDot(std::string_view s) { return s == "." || EqualsIgnoringCase(s, "%2e"); }

bool IsDoubleDot(std::string_view s)
{
    return s == ".." || EqualsIgnoringCase(s, ".%2e") || EqualsIgnoringCase(s, "%2e.")
        || EqualsIgnoringCase(s, "%2e%2e");
}

// Accepts the old '|' spelling as input, while the normalized test below takes just ':'. The Path
// state turns "C|" into "C:" before storing it, so code that looks at stored paths uses the
// normalized test.
bool IsWindowsDriveLetter(std::string_view s) { return s.size() == 2 && IsAsciiAlpha(s[0]) && (s[1] == ':' || s[1] == '|'); }
bool IsNormalizedDriveLetter(std::string_view s) { return s.size() == 2 && IsAsciiAlpha(s[0]) && s[1] == ':'; }

// The drive letter must be a whole segment: "c:/x" and "c|?q" match, "c:x" does not.
bool StartsWithDriveLetter(std::string_view s)
{
    if (s.size() < 2 || !IsWindowsDriveLetter(s.substr(0, 2)))
        return false;
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

void ShortenPath(UrlRecord* url)
{
    if (url->scheme == "file" && url->path.size() == 1 && IsNormalizedDriveLetter(url->path[0]))
        return;
    if (!url->path.empty())
        url->path.pop_back();
}

// Invalid UTF-8 reads as U+FFFD, as a decoder of the input would give it.
std::string ValidUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        // The lead byte's top bits give the sequence length. 0 marks a byte that cannot start a
        // sequence, such as a stray continuation byte.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = length > 0 && i + length <= s.size();
        uint32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; ok && k < length; k++) {
            unsigned char d = (unsigned char)s[i + k];
            ok = (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Rejects overlong forms, values above U+10FFFF and surrogates, which have well-formed bit
        // patterns but are not valid UTF-8. C0 AF, for example, decodes to 0x2F in two bytes and
        // so does not pass as '/'.
        ok = ok && !((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000)
            || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF));
        if (ok) {
            out.append(s.data() + i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // One replacement per maximal bad prefix: skip continuation bytes.
            i++;
            // length now serves as a budget of continuation bytes that belong to the bad lead
            // byte. For E2 82 41 it starts at 3, 82 is skipped, and the loop stops at 41, giving
            // one U+FFFD followed by "A".
            while (i < s.size() && ((unsigned char)s[i] >> 6) == 2 && length > 1) {
                i++;
                length--;
            }
        }
    }
    return out;
}

// A scheme leads to one of three routes. URLs with an authority go through Authority, Host,
// perhaps Port, and PathStart; file URLs go through the File states, which have no credentials or
// port; other schemes without a slash go to OpaquePath. Relative references enter by NoScheme and
// borrow from the base. The routes meet again in Query and Fragment, and Fragment has no way out
// but the end of input.
enum class State {
    SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative, RelativeSlash,
    SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port, File, FileSlash, FileHost,
    PathStart, Path, OpaquePath, Query, Fragment
};

}   // namespace

bool UrlIsSpecialScheme(std::string_view s)
{
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// -1 means no default. It is also the value of UrlRecord's port when none is to be written, and a
// parsed port cannot equal it.
int UrlDefaultPort(std::string_view s)
{
    if (s == "http" || s == "ws")
        return 80;
    if (s == "https" || s == "wss")
        return 443;
    if (s == "ftp")
        return 21;
    return -1;
}

bool UrlRecord::IsSpecial() const { return UrlIsSpecialScheme(scheme); }

// An opaque path is one string in path[0], returned as it stands. Otherwise each segment gets a
// leading slash, so a final empty segment yields the trailing one: {"a", ""} becomes "/a/".
std::string UrlRecord::PathString() const
{
    if (opaquePath)
        return path.empty() ? std::string() : path[0];
    std::string out;
    for (const std::string& segment : path) {
        out += '/';
        out += segment;
    }
    return out;
}

// Rebuilds the text from fields that are already encoded, so nothing is escaped here. The fragment
// is written for Parts::Whole alone; callers wanting it with another choice must add it
// themselves.
std::string UrlRecord::Serialize(Parts parts) const
{
    std::string out = scheme + ":";
    if (hasHost) {
        out += "//";
        if (parts != Parts::NoCredentials && IncludesCredentials()) {
            out += username;
            if (!password.empty() && parts != Parts::NoPassword)
                out += ":" + password;
            // With no user name and the password left out, the '@' would stand alone. ":pw@h"
            // therefore becomes "h" for NoPassword, while Whole keeps ":pw@h".
            if (!username.empty() || parts != Parts::NoPassword)
                out += '@';
        }
        out += host;
        if (port >= 0)
            out += ":" + std::to_string(port);
    } else if (!opaquePath && path.size() > 1 && path[0].empty()) {
        // "web+demo:/.//not-a-host/": keeps the path from reading as a host.
        out += "/.";
    }
    out += PathString();
    if (hasQuery)
        out += "?" + query;
    if (hasFragment && parts == Parts::Whole)
        out += "#" + fragment;
    return out;
}

bool UrlHasCredentials(std::string_view serialised)
{
    // Only an authority holds '@' before the path.
    if (serialised.find('@') == std::string_view::npos)
        return false;
    UrlRecord url;
    const char* why = nullptr;
    return ParseUrl(serialised, nullptr, &url, &why) && url.IncludesCredentials();
}

// Returns the input byte for byte when there is no password to remove or when it does not parse.
// Otherwise the result is a fresh serialisation, which may be normalised in other ways too.
std::string UrlWithoutPassword(std::string_view serialised)
{
    UrlRecord url;
    const char* why = nullptr;
    if (serialised.find('@') == std::string_view::npos || !ParseUrl(serialised, nullptr, &url, &why)
        || url.password.empty())
        return std::string(serialised);
    // NoPassword drops the fragment, so it is put back here. Testing hasFragment rather than the
    // text keeps a bare trailing "#".
    return url.Serialize(UrlRecord::Parts::NoPassword) + (url.hasFragment ? "#" + url.fragment : "");
}

// Replaces both fields, so an empty argument clears its field. The inputs are raw text: user "a:b"
// is stored as "a%3Ab", which keeps the first ':' in the serialised URL as the separator.
void UrlSetCredentials(UrlRecord* url, std::string_view user, std::string_view password)
{
    url->username.clear();
    url->password.clear();
    for (char c : user)
        AppendEncoded(&url->username, c, EncodeSet::Userinfo);
    for (char c : password)
        AppendEncoded(&url->password, c, EncodeSet::Userinfo);
}

// Runs a state machine over the cleaned input, one byte per turn. base may be null, in which case
// relative input fails. url is reset before anything is read, so base must be a different object
// and raw must not view url's strings. On failure url is left empty and *reason holds the text; on
// success url holds encoded parts ready for Serialize.
bool ParseUrl(std::string_view raw, const UrlRecord* base, UrlRecord* url, const char** reason)
{
    *url = UrlRecord();
    // Leading and trailing C0 controls and spaces go; tabs and newlines go
    // from anywhere.
    size_t first = 0;
    size_t last = raw.size();
    while (first < last && (unsigned char)raw[first] <= 0x20)
        first++;
    while (last > first && (unsigned char)raw[last - 1] <= 0x20)
        last--;
    std::string cleaned;
    cleaned.reserve(last - first);
    for (size_t i = first; i < last; i++)
        if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r')
            cleaned.push_back(raw[i]);
    // Runs after the tabs and newlines are gone, so bytes they separated are decoded together. The
    // states below can then copy bytes without checking them, as the delimiters they look for are
    // ASCII and cannot occur inside a multi-byte sequence.
    const std::string input = ValidUtf8(cleaned);
    const size_t n = input.size();

    State state = State::SchemeStart;
    std::string buffer;
    bool atSignSeen = false;
    bool insideBrackets = false;
    // Stays set across several '@' signs, so only the first ':' splits name from password:
    // "a:b:c@h" gives user "a" and password "b%3Ac".
    bool passwordTokenSeen = false;
    // Mirrors url->IsSpecial() for the scheme in use. It makes '\' act as '/', requires a host and
    // selects the query encode set, so it must be updated wherever the scheme is set.
    bool special = false;
    auto fail = [&](const char* why) {
        *reason = why;
        *url = UrlRecord();
        return false;
    };
    // Looks one byte past p. The bound check also guarantees that a state which then skips that
    // byte with p++ does not jump over the end position.
    auto remainingStartsWith = [&](size_t p, char c) { return p + 1 < n && input[p + 1] == c; };

    for (size_t p = 0;; p++) {
        // EOF is one step past the end; a state that steps back reads it again.
        const bool eof = p >= n;
        // The input may itself contain a NUL byte, so c alone cannot signal the end; the states
        // test eof as well.
        const char c = eof ? '\0' : input[p];
        switch (state) {
        case State::SchemeStart:
            if (!eof && IsAsciiAlpha(c)) {
                buffer.push_back(AsciiLower(c));
                state = State::Scheme;
            } else {
                state = State::NoScheme;
                // Undoes the loop's p++ so that the next state reads the same byte. At p == 0 the
                // unsigned value wraps to its maximum and the increment brings it back to 0.
                p--;
            }
            break;
        case State::Scheme:
            if (!eof && (IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.')) {
                buffer.push_back(AsciiLower(c));
            } else if (c == ':' && !eof) {
                url->scheme = buffer;
                buffer.clear();
                special = url->IsSpecial();
                if (url->scheme == "file") {
                    state = State::File;
                } else if (special && base && base->scheme == url->scheme) {
                    state = State::SpecialRelativeOrAuthority;
                } else if (special) {
                    state = State::SpecialAuthoritySlashes;
                } else if (remainingStartsWith(p, '/')) {
                    state = State::PathOrAuthority;
                    p++;
                } else {
                    url->opaquePath = true;
                    // Creates the single element that the OpaquePath state and PathString index as
                    // path[0].
                    url->path.assign(1, std::string());
                    state = State::OpaquePath;
                }
            } else {
                buffer.clear();
                state = State::NoScheme;
                // What looked like a scheme was not one, as in "a/b", so the whole input is read
                // again as a relative reference. The loop's increment turns this value into 0.
                p = size_t(-1);   // starts over
            }
            break;
        case State::NoScheme:
            // A base with an opaque path, such as "mailto:x", has no segments to resolve against,
            // so a fragment is the one thing that may be applied to it.
            if (!base || (base->opaquePath && c != '#'))
                return fail(base ? "relative location against a base that cannot have one"
                                 : "relative location without a base");
            if (base->opaquePath && c == '#') {
                url->scheme = base->scheme;
                url->opaquePath = true;
                url->path = base->path;
                url->hasQuery = base->hasQuery;
                url->query = base->query;
                url->hasFragment = true;
                state = State::Fragment;
            } else {
                url->scheme = base->scheme;
                special = url->IsSpecial();
                state = base->scheme != "file" ? State::Relative : State::File;
                p--;
            }
            break;
        case State::SpecialRelativeOrAuthority:
            if (c == '/' && !eof && remainingStartsWith(p, '/')) {
                state = State::SpecialAuthorityIgnoreSlashes;
                p++;
            } else {
                state = State::Relative;
                p--;
            }
            break;
        case State::PathOrAuthority:
            if (c == '/' && !eof) {
                state = State::Authority;
            } else {
                state = State::Path;
                p--;
            }
            break;
        case State::Relative:
            url->scheme = base->scheme;
            if (!eof && (c == '/' || (special && c == '\\'))) {
                state = State::RelativeSlash;
            } else {
                // Starts as a copy of the base without its fragment, then drops what the reference
                // replaces. Empty input keeps path and query, "?q" keeps the path, and "#f" keeps
                // both. With base path "/a/b/c", "../d" loses "c" here and "b" in the Path state,
                // giving "/a/d".
                url->username = base->username;
                url->password = base->password;
                url->hasHost = base->hasHost;
                url->host = base->host;
                url->port = base->port;
                url->path = base->path;
                url->hasQuery = base->hasQuery;
                url->query = base->query;
                if (!eof && c == '?') {
                    url->hasQuery = true;
                    url->query.clear();
                    state = State::Query;
                } else if (!eof && c == '#') {
                    url->hasFragment = true;
                    state = State::Fragment;
                } else if (!eof) {
                    url->hasQuery = false;
                    url->query.clear();
                    ShortenPath(url);
                    state = State::Path;
                    p--;
                }
            }
            break;
        case State::RelativeSlash:
            if (special && !eof && (c == '/' || c == '\\')) {
                state = State::SpecialAuthorityIgnoreSlashes;
            } else if (!eof && c == '/') {
                state = State::Authority;
            } else {
                // A single leading slash keeps the base's host, port and credentials but not its
                // path or query.
                url->username = base->username;
                url->password = base->password;
                url->hasHost = base->hasHost;
                url->host = base->host;
                url->port = base->port;
                state = State::Path;
                p--;
            }
            break;
        case State::SpecialAuthoritySlashes:
            if (c == '/' && !eof && remainingStartsWith(p, '/')) {
                state = State::SpecialAuthorityIgnoreSlashes;
                p++;
            } else {
                state = State::SpecialAuthorityIgnoreSlashes;
                p--;
            }
            break;
        case State::SpecialAuthorityIgnoreSlashes:
            if (eof || (c != '/' && c != '\\')) {
                state = State::Authority;
                p--;
            }
            break;
        case State::Authority:
            if (!eof && c == '@') {
                // An earlier '@' turned out to be part of the credentials, so it is restored in
                // escaped form: "a@b@h" gives user "a%40b" and host "h". The '%' is not encoded
                // again by AppendEncoded.
                if (atSignSeen)
                    buffer.insert(0, "%40");
                atSignSeen = true;
                for (char b : buffer) {
                    if (b == ':' && !passwordTokenSeen) {
                        passwordTokenSeen = true;
                        continue;
                    }
                    AppendEncoded(passwordTokenSeen ? &url->password : &url->username, b, EncodeSet::Userinfo);
                }
                buffer.clear();
            } else if (eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                if (atSignSeen && buffer.empty())
                    return fail("no host name after the user name");
                p -= buffer.size() + 1;
                buffer.clear();
                state = State::Host;
            } else {
                buffer.push_back(c);
            }
            break;
        case State::Host:
            // Colons inside brackets belong to an IPv6 address: in "[::1]:80" only the last one
            // starts the port.
            if (!eof && c == ':' && !insideBrackets) {
                if (buffer.empty())
                    return fail("no host name");
                std::string host;
                if (!ParseUrlHost(buffer, !special, &host, reason))
                    return fail(*reason);
                url->hasHost = true;
                url->host = host;
                buffer.clear();
                state = State::Port;
            } else if (eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                // PathStart must see the delimiter itself, since it chooses between path, query
                // and fragment.
                p--;
                if (special && buffer.empty())
                    return fail("no host name");
                std::string host;
                if (!ParseUrlHost(buffer, !special, &host, reason))
                    return fail(*reason);
                url->hasHost = true;
                url->host = host;
                buffer.clear();
                state = State::PathStart;
            } else {
                if (c == '[')
                    insideBrackets = true;
                if (c == ']')
                    insideBrackets = false;
                buffer.push_back(c);
            }
            break;
        case State::Port:
            if (!eof && IsAsciiDigit(c)) {
                buffer.push_back(c);
            } else if (eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                if (!buffer.empty()) {
                    long value = 0;
                    for (char d : buffer) {
                        value = value * 10 + (d - '0');
                        // Checking after each digit keeps value small however long the digit
                        // string is, so it cannot overflow. Leading zeros are harmless: "00080" is
                        // 80.
                        if (value > 65535)
                            return fail("port out of range");
                    }
                    url->port = value == UrlDefaultPort(url->scheme) ? -1 : int(value);
                    buffer.clear();
                }
                state = State::PathStart;
                p--;
            } else {
                return fail("invalid port");
            }
            break;
        case State::File:
            url->scheme = "file";
            special = true;
            url->hasHost = true;
            url->host.clear();
            if (!eof && (c == '/' || c == '\\')) {
                state = State::FileSlash;
            } else if (base && base->scheme == "file") {
                url->host = base->host;
                url->path = base->path;
                url->hasQuery = base->hasQuery;
                url->query = base->query;
                if (!eof && c == '?') {
                    url->hasQuery = true;
                    url->query.clear();
                    state = State::Query;
                } else if (!eof && c == '#') {
                    url->hasFragment = true;
                    state = State::Fragment;
                } else if (!eof) {
                    url->hasQuery = false;
                    url->query.clear();
                    if (!StartsWithDriveLetter(std::string_view(input).substr(p)))
                        ShortenPath(url);
                    else
                        url->path.clear();
                    state = State::Path;
                    p--;
                }
            } else {
                state = State::Path;
                p--;
            }
            break;
        case State::FileSlash:
            if (!eof && (c == '/' || c == '\\')) {
                state = State::FileHost;
            } else {
                if (base && base->scheme == "file") {
                    url->host = base->host;
                    if (!StartsWithDriveLetter(std::string_view(input).substr(eof ? n : p)) && !base->path.empty()
                        && IsNormalizedDriveLetter(base->path[0]))
                        url->path.push_back(base->path[0]);
                }
                state = State::Path;
                p--;
            }
            break;
        case State::FileHost:
            if (eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                p--;
                // The buffer is deliberately not cleared here, because the Path state takes it
                // over as the beginning of its first segment.
                if (IsWindowsDriveLetter(buffer)) {
                    // "file://c:/x": the drive letter is the path's start.
                    state = State::Path;
                } else if (buffer.empty()) {
                    url->host.clear();
                    state = State::PathStart;
                } else {
                    std::string host;
                    if (!ParseUrlHost(buffer, false, &host, reason))
                        return fail(*reason);
                    if (host == "localhost")
                        host.clear();
                    url->host = host;
                    buffer.clear();
                    state = State::PathStart;
                }
            } else {
                buffer.push_back(c);
            }
            break;
        case State::PathStart:
            if (special) {
                state = State::Path;
                if (eof || (c != '/' && c != '\\'))
                    p--;
            } else if (!eof && c == '?') {
                url->hasQuery = true;
                state = State::Query;
            } else if (!eof && c == '#') {
                url->hasFragment = true;
                state = State::Fragment;
            } else if (!eof) {
                state = State::Path;
                if (c != '/')
                    p--;
            }
            break;
        case State::Path:
            if (eof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
                bool slash = !eof && (c == '/' || (special && c == '\\'));
                // A segment is complete. ".." or "." as the last segment leaves an empty one
                // behind, so the directory keeps its slash: "/a/b/.." becomes "/a/". Before a
                // slash, "." adds nothing and ".." just removes.
                if (IsDoubleDot(buffer)) {
                    ShortenPath(url);
                    if (!slash)
                        url->path.emplace_back();
                } else if (IsSingleDot(buffer) && !slash) {
                    url->path.emplace_back();
                } else if (!IsSingleDot(buffer)) {
                    // Just the first segment can be a drive. Storing it with ':' lets ShortenPath
                    // and FileSlash recognise it later.
                    if (url->scheme == "file" && url->path.empty() && IsWindowsDriveLetter(buffer))
                        buffer[1] = ':';
                    url->path.push_back(buffer);
                }
                buffer.clear();
                if (!eof && c == '?') {
                    url->hasQuery = true;
                    state = State::Query;
                } else if (!eof && c == '#') {
                    url->hasFragment = true;
                    state = State::Fragment;
                }
            } else {
                AppendEncoded(&buffer, c, EncodeSet::Path);
            }
            break;
        case State::OpaquePath:
            if (!eof && c == '?') {
                url->hasQuery = true;
                state = State::Query;
            } else if (!eof && c == '#') {
                url->hasFragment = true;
                state = State::Fragment;
            } else if (!eof && c == ' ' && p + 1 < n && (input[p + 1] == '?' || input[p + 1] == '#')) {
                // A space that would end the path once its query or fragment
                // is dropped (the cache key) is encoded, so the key reads
                // back as itself.
                url->path[0] += "%20";
            } else if (!eof) {
                AppendEncoded(&url->path[0], c, EncodeSet::C0Control);
            }
            break;
        case State::Query:
            // The query is collected raw and encoded in one go at its end. The special set differs
            // by also escaping the single quote.
            if (eof || c == '#') {
                EncodeSet set = special ? EncodeSet::SpecialQuery : EncodeSet::Query;
                for (char b : buffer)
                    AppendEncoded(&url->query, b, set);
                buffer.clear();
                if (!eof) {
                    url->hasFragment = true;
                    state = State::Fragment;
                }
            } else {
                buffer.push_back(c);
            }
            break;
        case State::Fragment:
            if (!eof)
                AppendEncoded(&url->fragment, c, EncodeSet::Fragment);
            break;
        }
        // Tested after the state has run, so the end of input is processed once as eof. A state
        // that stepped back from the end has moved p off n, which gives the next state its own
        // turn at eof.
        if (p == n)
            break;
    }
    return true;
}
