#include "Engine/Base/Trace.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"

// A local file always yields a resource; a missing or unreadable file shows
// as size 0 and as a failed Open.
int fileGetter(Url* url, Resource** result)
{
    if (!result)
        return -1;
    *result = new FileResource(url ? url->File() : "");
    return 0;
}
