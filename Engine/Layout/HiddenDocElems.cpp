/*
 * Keeps the content of some elements off the page by detaching their children before the base
 * class's RelationSet runs. TITLE then walks the detached chain to gather the document's title,
 * and NOSCRIPT detaches only while the JavaScript preference is on.
 */
#include "Engine/Layout/HiddenDocElems.h"

#include "Engine/Base/Chars.h"
#include "Engine/Layout/Document.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/StrDocElem.h"
#include "Prefs/Model/Pref.h"

#include <cstdlib>
#include <cstring>

void HidingDocElem::HideChildren()
{
    // A repeated call stops here, so hidden is not overwritten with null.
    if (firstChild == nullptr)
        return;
    hidden = firstChild;
    firstChild = nullptr;
}

void TITLE_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    HideChildren();
    size_t used = 0;
    bool full = false;
    DocWalker walker(hidden);
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        auto* run = dynamic_cast<StrDocElem*>(e);
        if (run == nullptr || full)
            continue;
        // Runs are UTF-8 already (the reader converted the page).
        char* word = strdup(run->text ? run->text : "");
        if (word == nullptr)
            continue;
        // Control bytes never reach the window title.
        size_t n = 0;
        for (const char* p = word; *p; p++)
            if (!IsControlByte(*p))
                word[n++] = *p;
        // When no byte was dropped, this space replaces the terminating NUL, so from here on n
        // alone bounds word.
        word[n++] = ' ';
        // One byte is held back for the NUL, leaving 499 for text.
        size_t room = sizeof title - 1 - used;
        if (n > room) {
            n = Utf8Prefix(word, room);
            // Later runs are skipped, so a short one cannot slip in after the cut.
            full = true;
        }
        std::memcpy(title + used, word, n);
        used += n;
        title[used] = '\0';
        std::free(word);
    }
    if (title[0] != '\0' && document != nullptr)
        document->title = title;
    TagDocElem::RelationSet(surface, document);
}

void STYLE_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    HideChildren();
    TagDocElem::RelationSet(surface, document);
}

void NOSCRIPT_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    if (Pref::Default.UseJavaScript())
        HideChildren();
    TagDocElem::RelationSet(surface, document);
}

void TEMPLATE_DocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    HideChildren();
    TagDocElem::RelationSet(surface, document);
}
