/*
 * Turns a form's controls into a request and keeps its radio boxes consistent. RelationSet stores
 * the form's attributes and the page address, and Register collects controls in fields, whose
 * order settles which checked radio box wins and which submit button is the default. Submit checks
 * required controls, clears the query, gathers the data through Entries and then builds either a
 * location or a POST body. SubmitImplicitly chooses the submitter, or none, and ends in Submit.
 * The fields are plain pointers that the form does not own, so a registered control must outlive
 * its use here.
 */
#include "Engine/Layout/FORM_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/Document.h"
#include "Engine/Layout/FormControl.h"
#include "Engine/Layout/INPUT_DocElem.h"
#include "Platform/Core/Node.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>

namespace {

// The last component of a path: what a server is told a file is called.
std::string FileName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes of the file at path; false with *why set when it cannot be read.
bool ReadWhole(const std::string& path, std::string* bytes, std::string* why)
{
    struct stat st;
    // S_ISREG turns away directories, pipes and devices too, with the same words as a missing
    // path.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "no such file";
        return false;
    }
    if (st.st_size > FORM_DocElem::kMaxFileBytes) {
        *why = "larger than " + std::to_string(FORM_DocElem::kMaxFileBytes / (1024 * 1024)) + " MB";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *why = "it cannot be opened";
        return false;
    }
    bytes->clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // The size is tested again while reading because the file can grow after stat. The test
        // comes before the append, so bytes never goes over the limit.
        if (bytes->size() + n > size_t(FORM_DocElem::kMaxFileBytes)) {
            *why = "larger than " + std::to_string(FORM_DocElem::kMaxFileBytes / (1024 * 1024)) + " MB";
            std::fclose(f);
            return false;
        }
        bytes->append(buffer, n);
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // must be asked before fclose.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        *why = "it cannot be read";
    return !failed;
}

// The action with its query replaced by query, its fragment kept.
std::string WithQuery(const std::string& target, const std::string& query)
{
    size_t hash = target.find('#');
    std::string fragment = hash == std::string::npos ? "" : target.substr(hash);
    // find gives npos, the largest size_t, for a missing mark, so min takes the mark that comes
    // first, or the whole target without either. With the query "q=1", "a.cgi?x=2#top" becomes
    // "a.cgi?q=1#top"; a '?' after the '#' is part of the fragment and stays.
    std::string base = target.substr(0, std::min(target.find('?'), hash));
    return base + "?" + query + fragment;
}

}   // namespace

void FORM_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    action = FindAttr(attrs, "ACTION").Value();
    const char* m = FindAttr(attrs, "METHOD").Value();
    name = FindAttr(attrs, "NAME").Value();
    enctype = FindAttr(attrs, "ENCTYPE").Value();
    // A missing or empty METHOD leaves the member at its default, kMethodFormGet; only a value
    // that is neither GET nor POST sets 0.
    if (m != nullptr && m[0] != '\0') {
        if (strcasecmp(m, "GET") == 0) {
            method = kMethodFormGet;
        } else if (strcasecmp(m, "POST") == 0) {
            method = kMethodPost;
        } else {
            method = 0;
            DiagErr("Warning no submit method for form %d\n", id);
        }
    }
    // A form without ACTION is sent to the page it is on.
    if (document != nullptr && document->url)
        pageUrl = document->url->String();
    TagDocElem::RelationSet(surface, document);
}

// The control's name, and a radio box's kind and checked state, must be set before this call,
// since they are compared here. Calling it twice for one control would list it twice and so add
// its entries twice.
void FORM_DocElem::Register(FormControl* control)
{
    if (control == nullptr)
        return;
    // Of radio boxes of one name marked CHECKED the last one is on.
    auto* input = dynamic_cast<INPUT_DocElem*>(control);
    if (input != nullptr && input->kind == INPUT_DocElem::kRadio && input->activated) {
        for (FormControl* c : fields) {
            auto* f = dynamic_cast<INPUT_DocElem*>(c);
            if (f != nullptr && f->kind == INPUT_DocElem::kRadio && f->activated && f->name == input->name) {
                f->activated = false;
                // Being off becomes the earlier box's first state as well, so that Reset does not
                // bring back two boxes of one name.
                f->RecordFirstState();
            }
        }
    }
    fields.push_back(control);
    if (TraceOn(kTraceForms))
        DiagOut("FORM %s : found a new field : %s\n", name != nullptr && name[0] ? name : (action ? action : "(null)"),
            control->name.c_str());
}

void FORM_DocElem::Reset()
{
    for (FormControl* f : fields)
        f->Reset();
}

// chosen must not be null, but it need not be among fields: it is switched on separately after the
// loop. Names are compared with case.
void FORM_DocElem::ChooseRadio(INPUT_DocElem* chosen)
{
    for (FormControl* c : fields) {
        auto* f = dynamic_cast<INPUT_DocElem*>(c);
        if (f != nullptr && f != chosen && f->kind == INPUT_DocElem::kRadio && f->name == chosen->name)
            f->activated = false;
    }
    chosen->activated = true;
}

bool FORM_DocElem::RadioChosen(const std::string& radio) const
{
    for (FormControl* c : fields) {
        auto* f = dynamic_cast<INPUT_DocElem*>(c);
        if (f != nullptr && f->kind == INPUT_DocElem::kRadio && f->name == radio && f->activated)
            return true;
    }
    return false;
}

// Works in two passes: the controls append their entries, then file entries are rewritten from a
// local path to what is sent. After a false return the entries are only partly rewritten and not
// fit for sending.
bool FORM_DocElem::Entries(const FormControl* submitter, bool post, FormBody::Encoding encoding,
    std::vector<FormEntry>* entries, std::string* refusal) const
{
    entries->clear();
    for (FormControl* f : fields)
        f->AppendEntries(entries, submitter);
    for (FormEntry& e : *entries) {
        if (!e.file)
            continue;
        // The control gave the path; the server is told the file's name,
        // and a multipart body carries its bytes and type.
        std::string path = e.value;
        e.value = FileName(path);
        e.contentType = "application/octet-stream";
        // File contents are read only for a multipart POST; other submissions carry just the name.
        // A file field with nothing chosen has an empty path and stays as an entry with an empty
        // name, rather than being refused as unreadable.
        if (!post || encoding != FormBody::kMultipart || path.empty())
            continue;
        std::string why;
        if (!ReadWhole(path, &e.bytes, &why)) {
            *refusal = "Not sent: the file " + path + " for \"" + e.name + "\" cannot be sent (" + why + ")";
            return false;
        }
        char type[256];
        // The system's type for the file replaces the general one set above only when the lookup
        // succeeds and gives a non-empty type.
        if (get_mime_type(path.c_str(), type, sizeof type) == B_OK && type[0] != '\0')
            e.contentType = type;
    }
    return true;
}

bool FORM_DocElem::Submit(const FormControl* submitter, UrlQuery* query, std::string* refusal)
{
    KnownOutput(KnownStream::kOut, "Action on form url=%s method=%d\n", action != nullptr ? action : "(null)", method);
    std::string why;
    // A caller may pass null for refusal; the local string then takes the words, so the code below
    // can write without testing.
    if (refusal == nullptr)
        refusal = &why;
    if (query == nullptr)
        return false;
    // Required controls are tested before query is touched, so a refusal here leaves it as it was.
    // A refusal by Entries comes later, when the old body and parameters are already cleared.
    for (FormControl* f : fields) {
        if (f->ValueMissing()) {
            *refusal = "Not sent: \"" + f->UserName() + "\" must be filled in";
            return false;
        }
    }
    const std::string target = action != nullptr && action[0] != '\0' ? action : pageUrl;
    // The query may still hold an earlier request; its body, type and parameters must not leak
    // into this one, above all into a GET, which sets none of them.
    query->name = nullptr;
    query->params.clear();
    query->nbParams = 0;
    query->postBody.clear();
    query->postType.clear();
    query->multiLine = false;
    for (FormControl* f : fields)
        query->multiLine = query->multiLine || f->MultiLine();
    if (target.empty()) {
        query->url.Free();
        return true;   // nowhere to go: the hit test says so
    }
    // A script named as the action is run as it stands.
    if (strncasecmp(target.c_str(), "javascript:", 11) == 0) {
        query->SetUrl(target.c_str());
        query->method = kMethodGet;
        return true;
    }
    const bool post = method == kMethodPost;
    FormBody::Encoding encoding = FormBody::EncodingOf(enctype);
    std::vector<FormEntry> entries;
    if (!Entries(submitter, post, encoding, &entries, refusal))
        return false;
    if (!post) {
        // A METHOD naming neither is sent as a GET: its fields still go.
        query->SetUrl(WithQuery(target, FormBody::Urlencoded(entries)).c_str());
        query->method = kMethodFormGet;
        return true;
    }
    // Unlike a GET, a POST keeps the query already in the action, since the fields travel in the
    // body.
    query->SetUrl(target.c_str());
    query->method = kMethodPost;
    std::string boundary;
    switch (encoding) {
    case FormBody::kMultipart:
        // The boundary is made from the entries, and the same string must go to Multipart and to
        // ContentType below, or the receiver could not split the body. It stays empty for the
        // other encodings.
        boundary = FormBody::NewBoundary(entries);
        query->postBody = FormBody::Multipart(entries, boundary);
        break;
    case FormBody::kTextPlain: query->postBody = FormBody::TextPlain(entries); break;
    default: query->postBody = FormBody::Urlencoded(entries); break;
    }
    query->postType = FormBody::ContentType(encoding, boundary);
    return true;
}

// The first submit button in fields decides alone, even when a later one is enabled; field is
// looked at only when there is no such button.
bool FORM_DocElem::SubmitImplicitly(const FormControl* field, UrlQuery* query, std::string* refusal)
{
    int blocking = 0;
    for (FormControl* f : fields) {
        if (f->IsSubmitButton()) {
            if (f->disabled)
                return false;
            // The default button is pressed (an image button at its corner).
            return Submit(f, query, refusal);
        }
        // The bool counts as 0 or 1, giving the number of text fields. With two of them, Return in
        // either submits nothing.
        blocking += f->BlocksImplicitSubmission();
    }
    if (blocking != 1 || field == nullptr || field->form != this)
        return false;
    return Submit(nullptr, query, refusal);
}
