#include "Engine/Reader/FieldFocus.h"

#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/FORM_DocElem.h"
#include "Engine/Layout/INPUT_DocElem.h"
#include "Engine/Loading/Url.h"

#include <algorithm>

std::vector<INPUT_DocElem*> FieldFocus::KeyFields(DocElem* root)
{
    std::vector<INPUT_DocElem*> fields;
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        if (auto* field = dynamic_cast<INPUT_DocElem*>(e); field != nullptr && field->TakesKeys())
            fields.push_back(field);
        walker.Feed(e);
    }
    return fields;
}

void FieldFocus::Focus(INPUT_DocElem* field)
{
    if (field == focused)
        return;
    if (focused != nullptr)
        focused->SetFocused(false);
    focused = field;
    if (focused != nullptr)
        focused->SetFocused(true);
}

FieldFocus::KeyResult FieldFocus::KeyDown(DocElem* root, PageKey key, const char* text, UrlQuery* query)
{
    if (key == PageKey::kTab || key == PageKey::kBacktab) {
        std::vector<INPUT_DocElem*> fields = KeyFields(root);
        if (fields.empty())
            return KeyResult::kIgnored;
        auto at = std::find(fields.begin(), fields.end(), focused);
        size_t n = fields.size();
        size_t i;
        if (at == fields.end())
            i = key == PageKey::kTab ? 0 : n - 1;
        else
            i = (size_t(at - fields.begin()) + (key == PageKey::kTab ? 1 : n - 1)) % n;
        Focus(fields[i]);
        return KeyResult::kChanged;
    }
    if (focused == nullptr)
        return KeyResult::kIgnored;
    // The focused field takes its editing keys even when they change
    // nothing (Left at its start), so that they do not scroll the page.
    if (key != PageKey::kReturn)
        return focused->EditKey(key, text) ? KeyResult::kChanged : KeyResult::kUsed;
    // Return: what the form's first submit button would send. The field
    // keeps the focus; the page it leads to replaces everything anyway.
    if (focused->form == nullptr || query == nullptr || !focused->form->SubmitFromField(focused, query))
        return KeyResult::kChanged;
    return query->Url() != nullptr ? KeyResult::kSubmit : KeyResult::kChanged;
}
