#include "Engine/Loading/ResourceGetter.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"

ResourceGetter::ResourceGetter(BLooper* t) : BLooper("Http worker", 10, 100), target(t) {}

ResourceGetter::~ResourceGetter() { Quit(); }

void ResourceGetter::MessageReceived(BMessage* message)
{
    if (message->what != kMsgGetImage) {
        char code[5];
        FourCCMemoryOrder(message->what, code);
        DiagErr("Unknown message for ResourceGetter::MessageReceived %s\n", code);
        return;
    }
    const char* text = nullptr;
    if (message->FindString("url", &text) != B_OK)
        return;
    DiagErr("ResourceGetter: got work : url %s\n", text);
    UrlQuery query;
    query.SetUrl(text);
    Url url(&query, nullptr, false, false);
    Resource* r = url.GetDataNow();
    if (r && !r->Data() && !r->CachedFile())
        DiagErr("ERROR ResourceGetter: url %s downloaded but no data\n", text);
    if (target) {
        bool reformat = true;
        if (message->FindBool("reformat", &reformat) != B_OK)
            reformat = true;
        BMessage done(kMsgDownloaded);
        done.AddBool("reformat", reformat);
        target->PostMessage(&done);
    } else {
        DiagErr("ResourceGetter: cannot notify download completed\n");
    }
}
