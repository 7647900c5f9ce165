/*
 * Reads a resource from start to end in blocks of 64 KiB, as raw bytes or decoded to UTF-8. Both
 * functions empty the output first, so it holds nothing when the resource cannot be opened, and
 * close the resource after reading.
 */
#include "UI/PageSource.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/DocDecoder.h"
#include "Engine/Html/DocEncoding.h"
#include "Engine/Loading/Resource.h"
#include "Prefs/Model/Pref.h"

bool PageBytes(Resource* r, std::string* bytes)
{
    bytes->clear();
    if (r == nullptr || !r->Open()) {
        DiagErr("PageBytes: the page cannot be read\n");
        return false;
    }
    char buffer[64 * 1024];
    // Only the n bytes just read are appended, by count and not as a C string, so zero bytes
    // inside a picture are kept.
    for (int n; (n = r->ReadChar(buffer, sizeof buffer)) > 0;)
        bytes->append(buffer, size_t(n));
    r->Close();
    return true;
}

bool PageSourceText(Resource* r, uint32 encoding, std::string* utf8)
{
    utf8->clear();
    if (r == nullptr || !r->Open()) {
        DiagErr("PageSourceText: the page cannot be read\n");
        return false;
    }
    DocEncoding::Decision d = DocEncoding::Decide(r, int32(encoding), uint32(Pref::Default.Encoding()));
    // The decision read the first bytes: the text is read from the start.
    if (!r->Open()) {
        DiagErr("PageSourceText: the page cannot be read again\n");
        return false;
    }
    DocDecoder decoder(r, d.encoding, d.bomLength, d.validUtf8);
    char buffer[64 * 1024];
    for (int n; (n = decoder.Read(buffer, sizeof buffer)) > 0;)
        utf8->append(buffer, size_t(n));
    r->Close();
    return true;
}
