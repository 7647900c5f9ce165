#include "Engine/Layout/FORM_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/Document.h"
#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/INPUT_DocElem.h"

#include <strings.h>

void FORM_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    action = FindAttr(attrs, "ACTION").Value();
    const char* m = FindAttr(attrs, "METHOD").Value();
    name = FindAttr(attrs, "NAME").Value();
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

void FORM_DocElem::Register(INPUT_DocElem* input)
{
    if (input == nullptr)
        return;
    // Of radio boxes of one name marked CHECKED the last one is on.
    if (input->kind == INPUT_DocElem::kRadio && input->activated) {
        for (INPUT_DocElem* f : fields) {
            if (f->kind == INPUT_DocElem::kRadio && f->activated && f->name == input->name) {
                f->activated = false;
                f->RecordFirstState();
            }
        }
    }
    fields.push_back(input);
    if (TraceOn(kTraceForms))
        DiagOut("FORM %s : found a new field : %s\n", name != nullptr && name[0] ? name : (action ? action : "(null)"),
            input->name.c_str());
}

bool FORM_DocElem::Action(::Action, UrlQuery* query)
{
    KnownOutput(KnownStream::kOut, "Action on form url=%s method=%d\n", action != nullptr ? action : "(null)", method);
    if (query == nullptr)
        return false;
    const char* target = action != nullptr && action[0] != '\0' ? action : pageUrl.c_str();
    if (target[0] != '\0')
        query->SetUrl(target);
    else
        query->url.Free();
    query->name = nullptr;
    // A METHOD naming neither is sent as a GET: its fields still go.
    query->method = method == kMethodPost ? kMethodPost : kMethodFormGet;
    query->params.clear();
    query->nbParams = 0;
    // Every named field that is switched on, in document order, whole.
    std::string state;
    for (INPUT_DocElem* f : fields) {
        if (!f->Activated() || f->name.empty())
            continue;
        f->PrintState(&state);
        query->AddParam(state.c_str());
    }
    return true;
}

void FORM_DocElem::Reset()
{
    for (INPUT_DocElem* f : fields)
        f->Reset();
}

void FORM_DocElem::ChooseRadio(INPUT_DocElem* chosen)
{
    for (INPUT_DocElem* f : fields)
        if (f != chosen && f->kind == INPUT_DocElem::kRadio && f->name == chosen->name)
            f->activated = false;
    chosen->activated = true;
}

bool FORM_DocElem::SubmitFromField(INPUT_DocElem* field, UrlQuery* query)
{
    int textFields = 0;
    for (INPUT_DocElem* f : fields) {
        if (f->kind == INPUT_DocElem::kSubmit || f->kind == INPUT_DocElem::kImage)
            return f->Action(ACTION_CLICK, query);
        textFields += f->TakesKeys();
    }
    if (textFields != 1 || field == nullptr || field->form != this)
        return false;
    if (query != nullptr)
        query->name = nullptr;
    return Action(ACTION_CLICK, query);
}
