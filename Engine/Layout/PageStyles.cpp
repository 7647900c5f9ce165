/*
 * Works out the styles of a page's elements and turns them into the records that text is drawn
 * with. Cascade flattens the element tree into nodes in document order, gathers the sheets of
 * STYLE and LINK elements and has StyleResolver style the nodes; the resolver asks back through
 * LocalName, Attribute, Parent and the like. The results go into the elements' computed fields,
 * and generated text is inserted as new elements. Apply then translates computed into a Style
 * record, so it needs Cascade first. Sheets still loading wait in fetching until SheetsArrived
 * reports them.
 */
#include "Engine/Layout/PageStyles.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/BoxLayout.h"
#include "Engine/Layout/Document.h"
#include "Engine/Layout/PagePictures.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Layout/VisitedLinks.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Engine/Style/UserAgentSheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The alpha byte of rgb_color is transparency (0 opaque).
rgb_color ToRgb(Rgba c) { return rgb_color{c.r, c.g, c.b, uint8_t(255 - c.a)}; }

// The lower-case names of the tag table's records.
struct LowerNames {
    // Indexed like TagInfo::tagInfos, so a record's place in that table finds its lower-case name.
    std::string names[TagInfo::kCount];
    LowerNames()
    {
        for (int i = 0; i < TagInfo::kCount && TagInfo::tagInfos[i].name != nullptr; i++) {
            const char* n = TagInfo::tagInfos[i].name + 1;
            for (; *n; n++)
                names[i] += char(std::tolower(static_cast<unsigned char>(*n)));
        }
    }
};

// Built at the first call and kept until the program ends, so node names taken from it stay good
// for any page.
const LowerNames& KnownNames()
{
    static const LowerNames table;
    return table;
}

const TagAttr* FindAttr(const TagDocElem* e, const char* name)
{
    for (const TagAttr* a = e->attrs; a != nullptr; a = a->next)
        if (a->Is(name))
            return a;
    return nullptr;
}

// The view points into the attribute's own text and is good only as long as that is. A missing
// attribute and one without a value both give an empty view.
std::string_view AttrText(const TagDocElem* e, const char* name)
{
    const TagAttr* a = FindAttr(e, name);
    return a != nullptr && a->value.String() != nullptr ? std::string_view(a->value.String()) : std::string_view();
}

// Whether the space-separated list holds word, ignoring ASCII case.
bool ListHolds(std::string_view list, std::string_view word)
{
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i])))
            i++;
        size_t start = i;
        while (i < list.size() && !std::isspace(static_cast<unsigned char>(list[i])))
            i++;
        // The lengths are compared first, so "stylesheet" is not found in "stylesheets". In
        // "Alternate StyleSheet" the second word matches, as case is ignored.
        if (i - start == word.size() && strncasecmp(list.data() + start, word.data(), word.size()) == 0)
            return true;
    }
    return false;
}

// name is upper case: its first letter turns most elements away before
// the comparison.
bool IsTag(const TagDocElem* e, const char* name)
{
    if (e->tag == nullptr)
        return false;
    const char* bare = e->tag->BareName();
    // Clearing bit 0x20 makes an ASCII letter upper case: 'b' (0x62) becomes 'B' (0x42).
    return bare != nullptr && (bare[0] & ~0x20) == name[0] && strcasecmp(bare, name) == 0;
}

// The head's elements and frames keep what the built-in elements do with
// them (the title, links, scripts; refresh and frame labels).
bool KeepsOwnContent(const TagDocElem* e)
{
    static const char* const kNames[] = {"HEAD", "TITLE", "SCRIPT", "STYLE", "LINK", "META", "BASE", "NOSCRIPT",
        "FRAME", "FRAMESET", "NOFRAMES", "MAP", "AREA", "PARAM", "OPTION", "SELECT"};
    // A known tag is told by its table record, looked up once per name;
    // only an unknown one is compared as text.
    static const std::vector<bool> kKnown = [] {
        std::vector<bool> keeps(TagInfo::kCount + 1, false);
        for (const char* n : kNames)
            if (const TagInfo* info = TagInfo::Find(n))
                keeps[size_t(info - TagInfo::tagInfos)] = true;
        return keeps;
    }();
    if (e->tag == nullptr)
        return false;
    if (const TagInfo* info = e->tag->info)
        return kKnown[size_t(info - TagInfo::tagInfos)];
    for (const char* n : kNames)
        if (IsTag(e, n))
            return true;
    return false;
}

// The bytes of resource, at most limit of them; false when it cannot be
// read.
bool ReadResource(Resource* r, size_t limit, std::string* out)
{
    if (r == nullptr || !r->Open())
        return false;
    char buffer[64 * 1024];
    for (;;) {
        // Each read is held to the buffer or to what is left below limit, whichever is smaller.
        // out must not come in longer than limit, or the unsigned difference wraps.
        size_t room = std::min(sizeof buffer, limit - out->size());
        if (room == 0) {
            DiagErr("PageStyles: a style sheet is cut at %zu bytes\n", limit);
            break;
        }
        int n = r->ReadChar(buffer, room);
        // The end of the data and a read error both stop here, and what was read so far is kept as
        // the result.
        if (n <= 0)
            break;
        out->append(buffer, size_t(n));
    }
    r->Close();
    return true;
}

}   // namespace

PageStyles::PageStyles(const StyleSettings& s, int fixedSize) : settings(s), fixedFontSize(fixedSize) {}

PageStyles::~PageStyles() = default;

void PageStyles::Cascade(DocElem* root, const Document* d, size_t elements)
{
    document = d;
    pageUrl = d != nullptr ? d->url.get() : nullptr;
    // Room made beyond the nodes used stays untouched; a hint past this
    // many is left to the vector's growth.
    constexpr size_t kMaxReservedNodes = size_t(1) << 21;
    nodes.reserve(std::min(elements, kMaxReservedNodes));
    // Has to come first: CollectSheets finds the STYLE and LINK elements by walking nodes, and the
    // resolver moves through the tree by the links made here.
    LinkNodes(root);
    resolver = std::make_unique<StyleResolver>(*this, settings);
    // The built-in sheet goes in before the page's own, and those follow in document order, since
    // between otherwise equal rules of one origin the later one wins.
    resolver->AddSheet(&UserAgentStyleSheet());
    CollectSheets(d);
    for (size_t i = 0; i < sheets.size(); i++)
        resolver->AddSheet(sheets[i].get(), media[i].get());
    // Document order: a parent is styled before its children.
    const ComputedStyle* html = nullptr;
    const ComputedStyle* body = nullptr;
    struct Generated {
        TagDocElem* element;
        const ComputedStyle* before;
        const ComputedStyle* after;
    };
    std::vector<Generated> generated;
    for (Node& n : nodes) {
        // The parent's node has a lower index, so its computed style was set earlier in this loop.
        // A top-level element has parent -1 and inherits from nothing.
        const ComputedStyle* parent = n.parent >= 0 ? nodes[size_t(n.parent)].element->computed : nullptr;
        const ComputedStyle* cs = resolver->StyleFor(&n, parent);
        n.element->computed = cs;
        if (html == nullptr && n.name == "html")
            html = cs;
        else if (body == nullptr && n.name == "body")
            body = cs;
        // Generated text needs an element that is shown and has children, at least its closing
        // tag. For the head's elements and the others that keep their own content, none is made.
        if (cs->display == Display::None || n.element->firstChild == nullptr || KeepsOwnContent(n.element))
            continue;
        const ComputedStyle* before = resolver->PseudoStyleFor(&n, PseudoElement::Before, cs);
        const ComputedStyle* after = resolver->PseudoStyleFor(&n, PseudoElement::After, cs);
        if (before != nullptr || after != nullptr)
            generated.push_back({n.element, before, after});
    }
    // Inserted after the loop, so the tree keeps its shape while it is styled. The new elements
    // have no node; InsertGenerated gives them their style directly.
    for (const Generated& g : generated) {
        if (g.before != nullptr)
            InsertGenerated(g.element, g.before, false);
        if (g.after != nullptr)
            InsertGenerated(g.element, g.after, true);
    }
    // The page's colour: the root's background, else the body's, else the
    // white pages with style sheets of their own are written against.
    Rgba canvas = html != nullptr && html->backgroundColor.a != 0 ? html->backgroundColor
        : body != nullptr && body->backgroundColor.a != 0       ? body->backgroundColor
                                                                : kTransparent;
    // A page without a colour and without sheets of its own gets no pageStyle at all, which leaves
    // the choice of background to others.
    if (canvas.a == 0 && !sheets.empty())
        canvas = Rgba{255, 255, 255, 255};
    if (canvas.a != 0) {
        pageStyle = StyleMgr::DefaultStyleMgr->clone(0);
        pageStyle->bgColor = ToRgb(canvas);
    }
    // Both are borrowed for the run of Cascade only. Visited and SheetText resolve locations
    // against pageUrl, so they belong inside it.
    document = nullptr;
    pageUrl = nullptr;
}

// A closing tag is the last child of the element it closes. The new opener therefore takes the
// words and its own closing tag as children. Besides the child chains, the links in source order
// are remade by Relink, whose second argument is true when the element named first is the parent
// rather than a predecessor.
void PageStyles::InsertGenerated(TagDocElem* e, const ComputedStyle* style, bool after)
{
    // An element of the generated text, as the reader would have made it:
    // an opening tag, a run per word, the closing tag; first in e's
    // content, or last before the tag that closes e.
    static const TagInfo* const kSpan = TagInfo::Find("SPAN");
    DocElem* closer = nullptr;
    DocElem* last = nullptr;   // the sibling before closer
    if (after) {
        // Finds the last child and the one before it. last stays null when the closing tag is the
        // sole child, and the generated element then becomes e's first child.
        for (DocElem* c = e->firstChild; c != nullptr; c = c->next) {
            if (c->next == nullptr) {
                closer = c;
                break;
            }
            last = c;
        }
        // Only content that ends with e's closing tag has an end to add to.
        if (closer == nullptr || !closer->IsClosingTag() || closer->Parent() != e)
            return;
    }
    auto* opener = new TagDocElem(Tag::Known(kSpan, false), nullptr);
    auto* end = new TagDocElem(Tag::Known(kSpan, true), nullptr);
    opener->computed = style;
    // A closing tag carries no style, and Apply returns at once for it.
    end->computed = nullptr;
    // The words, each followed by the blank written after it.
    std::vector<StrDocElem*> words;
    const std::string& text = style->content != nullptr ? *style->content : std::string();
    // Content " new item" gives "new", with a space after it, and "item", without one; the leading
    // blank is dropped. Empty content gives no words, but the opener and its closing tag are still
    // inserted, so its box can show. Words past kMaxGeneratedWords are left out.
    for (size_t i = 0; i < text.size() && words.size() < kMaxGeneratedWords;) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            i++;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            i++;
        if (i == start)
            break;
        StrDocElem* word = StrDocElem::Make(text.data() + start, i - start);
        word->spaceAfter = i < text.size();
        words.push_back(word);
    }
    // What precedes the opener in source order: e itself when the opener becomes its first child,
    // else whatever stood just before the closing tag, which may lie deep inside the sibling last.
    DocElem* first = after ? (last != nullptr ? closer->sourcePrev.get() : e) : e;
    bool firstChild = !after || last == nullptr;
    if (after) {
        if (last != nullptr)
            last->next = opener;
        else
            e->firstChild = opener;
        opener->next = closer;
    } else {
        opener->next = e->firstChild;
        e->firstChild = opener;
    }
    DocElem* following = after ? closer : opener->next.get();
    opener->Relink(first, firstChild);
    // The chain inside: the words, then the closing tag.
    DocElem* made = opener;
    bool inside = true;
    // The first word hangs on the opener as its child, later ones on the word before. inside is
    // true until one is linked, so with no words the closing tag becomes the first child.
    for (StrDocElem* word : words) {
        word->Relink(made, inside);
        if (made != opener)
            made->next = word;
        else
            opener->firstChild = word;
        made = word;
        inside = false;
    }
    end->Relink(made, inside);
    if (made != opener)
        made->next = end;
    else
        opener->firstChild = end;
    end->ClosingParent(opener);
    // What came after the insertion now follows the generated element.
    if (following != nullptr)
        following->Relink(end, false);
}

// Nodes refer to each other by index, as nodes may move its entries when it grows. For a UL with
// two LI the UL is node 0 and the items are 1 and 2: both have parent 0, node 1 has next 2, and
// node 2 has prev 1.
void PageStyles::LinkNodes(DocElem* root)
{
    // The chains of children, walked without recursion: each level keeps
    // where its chain goes on and the node its elements belong to.
    struct Level {
        DocElem* next;
        int32_t parent;
        int32_t last;
    };
    std::vector<Level> levels;
    int32_t parent = -1;
    int32_t last = -1;
    bool rootSeen = false;
    for (DocElem* e = root;;) {
        // The end of a chain: go back to the level above and on with the sibling stored there.
        // With no level left, the walk is over.
        if (e == nullptr) {
            if (levels.empty())
                break;
            Level l = levels.back();
            levels.pop_back();
            e = l.next;
            parent = l.parent;
            last = l.last;
            continue;
        }
        TagDocElem* t = e->IsTextRun() ? nullptr : e->AsTagDocElem();
        // Text makes its parent non-empty but gets no node. Closing tags are passed over without
        // clearing the mark, so a P holding nothing but its closing tag still counts as empty.
        if (t == nullptr || t->IsClosingTag()) {
            if (e->IsTextRun() && parent >= 0)
                nodes[size_t(parent)].states &= ~kStateEmpty;
            e = e->next;
            continue;
        }
        if (parent >= 0)
            nodes[size_t(parent)].states &= ~kStateEmpty;
        Node n;
        n.element = t;
        const TagInfo* info = t->tag != nullptr ? t->tag->info : nullptr;
        if (info != nullptr) {
            n.name = KnownNames().names[info - TagInfo::tagInfos];
        } else {
            std::string lower = t->tag != nullptr ? t->tag->BareName() : "";
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            // An unknown tag has no entry in the shared table, so its lowered name is stored in
            // names and the node's name is taken from there.
            names.push_back(std::move(lower));
            n.name = names.back();
        }
        n.id = AttrText(t, "ID");
        n.classes = AttrText(t, "CLASS");
        n.styleText = AttrText(t, "STYLE");
        n.attrs = t->attrs.get();
        // Depends on document order: HintsOf reads the LINK colour when it meets BODY, and the
        // links inside BODY, which come later, use it.
        n.hints = HintsOf(t);
        n.parent = parent;
        n.prev = last;
        n.states = kStateEmpty;
        // Just the first HTML element at the top level is the root; a stray second one is styled
        // as an ordinary element.
        if (!rootSeen && parent < 0 && n.name == "html") {
            n.states |= kStateRoot;
            rootSeen = true;
        }
        if (n.name == "body")
            hasBody = true;
        // An A without HREF is no link and gets neither state; one with HREF gets exactly one of
        // the two.
        if (n.name == "a")
            if (const TagAttr* href = FindAttr(t, "HREF"); href != nullptr)
                n.states |= Visited(href) ? kStateVisited : kStateLink;
        int32_t index = int32_t(nodes.size());
        if (last >= 0)
            nodes[size_t(last)].next = index;
        nodes.push_back(n);
        last = index;
        if (t->firstChild != nullptr) {
            // last is already this element's index, so when the walk returns to this level the
            // next sibling is linked to it and not to one of its children.
            levels.push_back({e->next, parent, last});
            parent = index;
            last = -1;
            e = t->firstChild;
        } else {
            e = e->next;
        }
    }
}

void PageStyles::CollectSheets(const Document* d)
{
    const Url* base = d != nullptr ? d->url.get() : nullptr;
    std::string pageLocation = base != nullptr ? base->String() : "";
    for (const Node& n : nodes) {
        TagDocElem* t = n.element;
        if (n.name == "style") {
            std::string_view type = AttrText(t, "TYPE");
            if (!type.empty() && strncasecmp(type.data(), "text/css", type.size()) != 0)
                continue;
            // The sheet is taken from the first child alone, which has to be a text run; an empty
            // STYLE element is passed over.
            const DocElem* text = t->firstChild;
            if (text == nullptr || !text->IsTextRun())
                continue;
            const char* css = static_cast<const StrDocElem*>(text)->text;
            std::unique_ptr<StyleSheet> sheet = ParseSheet(css != nullptr ? css : "", pageLocation, 0);
            if (sheet == nullptr)
                continue;
            std::string_view m = AttrText(t, "MEDIA");
            // media and sheets grow together, and only after the sheet has parsed, because Cascade
            // pairs them by index. A null entry stands for a sheet without a MEDIA condition.
            media.push_back(m.empty() ? nullptr : std::make_unique<MediaQueryList>(MediaQueryList::Parse(m)));
            sheets.push_back(std::move(sheet));
        } else if (n.name == "link") {
            std::string_view rel = AttrText(t, "REL");
            std::string_view type = AttrText(t, "TYPE");
            std::string_view href = AttrText(t, "HREF");
            // REL is a list of words: "stylesheet" must be among them, and "alternate" rules the
            // sheet out, as such a sheet applies only when the reader picks it.
            if (!ListHolds(rel, "stylesheet") || ListHolds(rel, "alternate") || href.empty())
                continue;
            if (!type.empty() && !(type.size() == 8 && strncasecmp(type.data(), "text/css", 8) == 0))
                continue;
            std::string text;
            std::string url;
            // A sheet that has not arrived yet is left out, and the page is styled without it for
            // now. url comes back as the sheet's full location, against which its own imports are
            // resolved.
            if (!SheetText(std::string(href).c_str(), base, &text, &url))
                continue;
            std::unique_ptr<StyleSheet> sheet = ParseSheet(text, url, 0);
            if (sheet == nullptr)
                continue;
            std::string_view m = AttrText(t, "MEDIA");
            media.push_back(m.empty() ? nullptr : std::make_unique<MediaQueryList>(MediaQueryList::Parse(m)));
            sheets.push_back(std::move(sheet));
        }
    }
}

std::unique_ptr<StyleSheet> PageStyles::ParseSheet(std::string_view text, const std::string& url, int depth)
{
    std::unique_ptr<StyleSheet> sheet = StyleSheet::Parse(text, StyleOrigin::Author, url);
    if (sheet == nullptr)
        return nullptr;
    // At the greatest depth the sheet is used without its imports. This also ends a chain of
    // sheets that import each other.
    if (depth >= StyleSheet::kMaxImportDepth)
        return sheet;
    // Imports are located against the sheet that names them.
    UrlQuery where;
    where.SetUrl(url.c_str());
    Url base(&where, nullptr, Url::NoLookup{});
    for (size_t i = 0; i < sheet->ImportCount(); i++) {
        // The count runs over all sheets this object parses, not per sheet, and a failed import
        // counts as well. Many small sheets together thus cannot start more than kMaxImports
        // fetches.
        if (importsFetched >= StyleSheet::kMaxImports)
            break;
        importsFetched++;
        std::string importText;
        std::string importUrl;
        // An import that is missing or still loading leaves its place i unset, and the rest of the
        // sheet is used as it is.
        if (!SheetText(sheet->ImportUrl(i).c_str(), url.empty() ? pageUrl : &base, &importText, &importUrl))
            continue;
        std::unique_ptr<StyleSheet> imported = ParseSheet(importText, importUrl, depth + 1);
        if (imported != nullptr)
            sheet->SetImport(i, std::move(imported));
    }
    return sheet;
}

bool PageStyles::SheetText(const char* location, const Url* base, std::string* text, std::string* url)
{
    // Fetched as pictures are: the page's cache and worker, its time-outs,
    // and no local file for a remote page. The arrival lays the page out
    // again, which asks SheetsArrived.
    const Url* page = pageUrl;
    const Protocol* named = Url::ProtocolOf(location);
    if (page != nullptr && page->GetProtocol() != nullptr && page->GetProtocol()->hasHost && named != nullptr
        && named->id == kProtocolFile) {
        DiagErr("PageStyles: a remote page may not read the local file %s\n", location);
        return false;
    }
    auto fetch = std::make_unique<Url>(location, base, true, true);
    if (!fetch->IsValid()) {
        DiagErr("PageStyles: invalid style sheet location %s (%s)\n", location, fetch->InvalidReason());
        return false;
    }
    Resource* r = fetch->GetArrived();
    if (r == nullptr) {
        // Keeping the Url lets SheetsArrived ask for the same fetch later. One that is no longer
        // pending has failed and is not waited for.
        if (Cache::cache.StateOf(fetch->String()) == Cache::kPending)
            fetching.push_back({std::move(fetch)});
        return false;
    }
    // An error page or a picture is no style sheet.
    const char* type = r->mimeType != nullptr ? r->mimeType : "";
    // Other types pass, and so does a missing one; it is then for the parser to make something of
    // the text.
    if (strncasecmp(type, "text/html", 9) == 0 || strncasecmp(type, "image/", 6) == 0)
        return false;
    *url = fetch->String();
    return ReadResource(r, kMaxSheetBytes, text);
}

// True at most once, when no fetch is pending any more and at least one sheet came. With two of
// three sheets here the answer is still false, so the page is laid out anew once for all three. If
// every fetch failed, it stays false for good.
bool PageStyles::SheetsArrived()
{
    if (arrivalTold || fetching.empty())
        return false;
    bool arrived = false;
    for (Fetching& f : fetching) {
        if (f.url->GetArrived() != nullptr)
            arrived = true;
        else if (Cache::cache.StateOf(f.url->String()) == Cache::kPending)
            return false;
    }
    arrivalTold = true;
    return arrived;
}

bool PageStyles::ViewportChangeMatters(int width, int height)
{
    // Before Cascade there are no rules that could depend on the size.
    if (resolver == nullptr)
        return false;
    Viewport next = settings.viewport;
    next.width = float(width);
    next.height = float(height);
    return resolver->ViewportChangeMatters(next);
}

// When the key is known, the new block is dropped and the first one returned. The key must
// therefore name each declaration in the block, or elements with different attributes would share
// the wrong one. The map owns the blocks, and the nodes hold plain pointers to them.
const DeclarationBlock* PageStyles::InternHints(const std::string& key, std::unique_ptr<DeclarationBlock> block)
{
    auto it = hints.find(key);
    if (it != hints.end())
        return it->second.get();
    return hints.emplace(key, std::move(block)).first->second.get();
}

const DeclarationBlock* PageStyles::HintsOf(const TagDocElem* e)
{
    // The design attributes as declarations of the lowest precedence;
    // elements with the same attributes share one block.
    if (e->attrs == nullptr || e->tag == nullptr)
        return nullptr;
    std::string key;
    auto block = std::make_unique<DeclarationBlock>();
    bool font = IsTag(e, "FONT");
    bool body = IsTag(e, "BODY");
    if (IsTag(e, "A")) {
        // The link colour BODY LINK gives.
        if (!hasLinkColor || FindAttr(e, "HREF") == nullptr)
            return nullptr;
        // Rgba counts alpha as opacity, so 255 is opaque here, the reverse of rgb_color. The link
        // colour is set once per page, which is why the fixed key "link" is enough.
        block->AddColor(PropertyId::Color, Rgba{linkColor.red, linkColor.green, linkColor.blue, 255});
        return InternHints("link", std::move(block));
    }
    // The first BODY that gives a LINK colour decides it for the page.
    if (body && !hasLinkColor) {
        for (const TagAttr* a = e->attrs; a != nullptr; a = a->next)
            if (a->ReadColor("LINK", &linkColor))
                hasLinkColor = true;
    }
    bool aligns = IsTag(e, "P") || IsTag(e, "DIV") || IsTag(e, "H1") || IsTag(e, "H2") || IsTag(e, "H3")
        || IsTag(e, "H4") || IsTag(e, "H5") || IsTag(e, "H6") || IsTag(e, "TD") || IsTag(e, "TH")
        || IsTag(e, "TR");
    bool valigns = IsTag(e, "TD") || IsTag(e, "TH") || IsTag(e, "TR") || IsTag(e, "TBODY") || IsTag(e, "THEAD")
        || IsTag(e, "TFOOT");
    bool table = IsTag(e, "TABLE");
    if (!font && !body && !aligns && !valigns && !table)
        return nullptr;
    for (const TagAttr* a = e->attrs; a != nullptr; a = a->next) {
        rgb_color c;
        if ((font && a->ReadColor("COLOR", &c)) || (body && a->ReadColor("TEXT", &c))) {
            block->AddColor(PropertyId::Color, Rgba{c.red, c.green, c.blue, 255});
            // The key is built along with the block: COLOR red adds "c255,0,0". The leading letter
            // keeps the kinds of attribute apart.
            key += "c" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
        } else if (body && a->ReadColor("BGCOLOR", &c)) {
            block->AddColor(PropertyId::BackgroundColor, Rgba{c.red, c.green, c.blue, 255});
            key += "b" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
        } else if (font && a->Is("SIZE") && a->value.String() != nullptr) {
            // SIZE 1 to 7, or +n and -n from the normal size 3.
            static const int kSizes[] = {62, 81, 100, 112, 150, 200, 300};
            int size = 0;
            const char* v = a->value.String();
            while (*v == ' ')
                v++;
            if (*v == '\0' || !a->ReadSize("SIZE", &size))
                continue;
            bool relative = *v == '+' || *v == '-';
            // SIZE +1 is step 4, so kSizes[3] = 112 percent: with a medium size of 16 that is
            // 17.92 pixels. SIZE -5 would be step -2 and is held at 1, which is 62 percent.
            int step = std::clamp(relative ? 3 + size : size, 1, 7);
            block->AddPixels(PropertyId::FontSize, settings.mediumFontSize * float(kSizes[step - 1]) / 100);
            key += "s" + std::to_string(step);
        } else if (font && a->Is("FACE") && a->value.String() != nullptr) {
            // The key grows only when the block took the value, so it never names a declaration
            // that is not there. The newline marks the end of a name that may hold any letters.
            if (block->Add("font-family", a->value.String()))
                key += std::string("f") + a->value.String() + "\n";
        } else if (aligns && a->Is("ALIGN") && a->value.String() != nullptr) {
            const char* v = a->value.String();
            const char* align = strcasecmp(v, "center") == 0 ? "center"
                : strcasecmp(v, "right") == 0               ? "right"
                : strcasecmp(v, "left") == 0                ? "left"
                : strcasecmp(v, "justify") == 0             ? "justify"
                                                            : nullptr;
            if (align != nullptr && block->Add("text-align", align))
                key += std::string("a") + align;
        } else if (valigns && a->Is("VALIGN") && a->value.String() != nullptr) {
            const char* v = a->value.String();
            const char* align = strcasecmp(v, "top") == 0 ? "top"
                : strcasecmp(v, "middle") == 0 || strcasecmp(v, "center") == 0 ? "middle"
                : strcasecmp(v, "bottom") == 0                                  ? "bottom"
                : strcasecmp(v, "baseline") == 0                                ? "baseline"
                                                                                : nullptr;
            if (align != nullptr && block->Add("vertical-align", align))
                key += std::string("v") + align;
        } else if (table && a->Is("CELLSPACING") && a->value.String() != nullptr) {
            int spacing = 0;
            if (a->ReadSize("CELLSPACING", &spacing) && spacing >= 0) {
                // Spacing is held to 1000 pixels, and a negative one is ignored above.
                std::string px = std::to_string(std::min(spacing, 1000)) + "px";
                if (block->Add("border-spacing", px.c_str()))
                    key += "p" + px;
            }
        }
    }
    if (block->Empty())
        return nullptr;
    return InternHints(key, std::move(block));
}

bool PageStyles::Visited(const TagAttr* href) const
{
    if (href->value.String() == nullptr || !VisitedLinks::Installed())
        return false;
    UrlQuery where;
    where.SetUrl(href->value.String());
    // HREF may be relative, so it is resolved against the page before the look-up, without
    // starting a fetch.
    Url link(&where, pageUrl, Url::NoLookup{});
    if (!link.IsValid())
        return false;
    return VisitedLinks::Visited(link.String());
}

std::string_view PageStyles::LocalName(StyleNode e) const { return At(e).name; }
std::string_view PageStyles::Id(StyleNode e) const { return At(e).id; }
std::string_view PageStyles::ClassNames(StyleNode e) const { return At(e).classes; }

bool PageStyles::Attribute(StyleNode e, std::string_view lowerName, std::string_view* value) const
{
    for (const TagAttr* a = At(e).attrs; a != nullptr; a = a->next) {
        // Written without a value ("<p hidden>"): the token is the value,
        // and there is no name.
        if (a->name == nullptr && a->value.String() != nullptr) {
            // The token may still carry the equals sign, as in "hidden=", so one at the end is cut
            // off before comparing. A match is reported with an empty value.
            std::string_view token(a->value.String());
            if (!token.empty() && token.back() == '=')
                token.remove_suffix(1);
            if (token.size() == lowerName.size() && strncasecmp(token.data(), lowerName.data(), token.size()) == 0) {
                *value = std::string_view();
                return true;
            }
            continue;
        }
        // lowerName is a view that need not end in a null byte, so the length is compared first
        // and bounds the comparison. Of several attributes with one name, the first counts.
        if (a->name == nullptr || std::strlen(a->name) != lowerName.size()
            || strncasecmp(a->name, lowerName.data(), lowerName.size()) != 0)
            continue;
        *value = a->value.String() != nullptr ? std::string_view(a->value.String()) : std::string_view();
        return true;
    }
    return false;
}

StyleNode PageStyles::Parent(StyleNode e) const { return Handle(At(e).parent); }
StyleNode PageStyles::PreviousSibling(StyleNode e) const { return Handle(At(e).prev); }
StyleNode PageStyles::NextSibling(StyleNode e) const { return Handle(At(e).next); }
uint32_t PageStyles::States(StyleNode e) const { return At(e).states; }
std::string_view PageStyles::StyleAttribute(StyleNode e) const { return At(e).styleText; }
const DeclarationBlock* PageStyles::Hints(StyleNode e) const { return At(e).hints; }

namespace {

TextAlign AlignOf(TextAlignment a)
{
    switch (a) {
    case TextAlignment::Center: return kTextCenter;
    case TextAlignment::Right:
    case TextAlignment::End: return kTextRight;
    // Justified text and start alignment are both drawn left-aligned.
    default: return kTextLeft;
    }
}

bool IsMonospace(const ComputedStyle& cs)
{
    if (cs.fontFamily == nullptr)
        return false;
    const std::string& f = *cs.fontFamily;
    // The families are separated by newlines, and the first alone decides: "monospace\nserif" is
    // fixed, "Courier\nmonospace" is not. With a single family, find gives npos and the whole
    // string is compared.
    size_t end = f.find('\n');
    return f.compare(0, end, "monospace") == 0;
}

}   // namespace

// Compares what the element's content would draw with now against what computed asks for, and
// makes a record of its own where they differ. Styles come down through e->style and
// ChildrenStyle, so the ancestors have to be done first. It may run again for the same element and
// then reuses its record.
void PageStyles::Apply(TagDocElem* e, DrawingSurface* surface)
{
    const ComputedStyle* cs = e->computed;
    if (cs == nullptr)
        return;
    // What measures itself (pictures, fields, rules, labels) is placed as
    // one piece; a list item's marker is the item's, not its size.
    if ((e->w != 0 || e->h != 0) && !e->MarksItem())
        e->SetAtomic();
    // Lines of text that may not wrap end at a line break or a block.
    if (cs->IsBlockLevel() || IsTag(e, "BR"))
        StrDocElem::EndUnbrokenLine();
    // A line break is a line high where it stands alone.
    if (IsTag(e, "BR") && surface != nullptr) {
        int space = 0;
        surface->StringDim(" ", e->style, &space, &e->h);
        // A lineHeight of 0 stands for normal, where the font's own height measured above is kept.
        if (e->style != nullptr && e->style->lineHeight > 0)
            e->h = e->style->lineHeight;
    }
    // A table's own bands are laid out by the styles too, each holding its
    // floats.
    Constraint* band = e->ChildConstraint();
    if (band != nullptr && band != e->constraint && band->owner == e && band->flow == nullptr) {
        // The band keeps the address of f, and f points to itself, so partFlows must leave its
        // entries in place when it grows.
        BandFlow& f = partFlows.emplace_back();
        f.bfc = &f;
        band->flow = &f;
    }
    if (KeepsOwnContent(e))
        return;
    // (A control that shows its content itself, a button, is hidden whole.)
    if (cs->display == Display::None && (e->Hides() == nullptr || e->IsAtomic())) {
        if (e->Hides() == nullptr)
            e->HideContent();
        if (e->IsAtomic()) {
            // Records may be shared between elements, and tId tells whose a record is. One that is
            // not this element's own is cloned before hidden is set, or others would vanish with
            // it.
            Style* s = e->childStyle != nullptr && e->childStyle->tId == e->id ? e->childStyle.get() : e->CloneChildStyle();
            s->hidden = true;
        }
        return;
    }
    if (BoxLayout::NeedsBox(e, *cs))
        e->MakeBox();
    if (e->box != nullptr && (cs->overflowX != Overflow::Visible || cs->overflowY != Overflow::Visible))
        clipsOverflow = true;
    const Style* base = e->ChildrenStyle();
    if (base == nullptr)
        base = StyleMgr::DefaultStyleMgr;
    // These four bits are rebuilt from the computed style, so bold from the parent does not linger
    // where the style says normal; other bits of the face are kept.
    uint16_t face = uint16_t(base->face & ~(kFaceItalic | kFaceBold | kFaceUnderscore | kFaceStrikeOut));
    if (cs->fontWeight >= 600)
        face |= kFaceBold;
    if (cs->fontStyle != FontStyle::Normal)
        face |= kFaceItalic;
    if ((cs->decorationsInEffect & kDecorationUnderline) != 0)
        face |= kFaceUnderscore;
    if ((cs->decorationsInEffect & kDecorationLineThrough) != 0)
        face |= kFaceStrikeOut;
    bool fixed = IsMonospace(*cs);
    // Rounded to whole pixels and at least 1: 13.6 becomes 14, and 0.3 would be 0 but becomes 1.
    int size = std::max(1, int(cs->fontSize + 0.5f));
    // An inline element with another alignment keeps the rise it stands in, so bold text inside a
    // superscript stays raised. A block starts again on the baseline.
    TextRise rise = cs->verticalAlign == VerticalAlign::Sub ? kRiseSub
        : cs->verticalAlign == VerticalAlign::Super       ? kRiseSuper
        : cs->IsBlockLevel()                              ? kRiseNone
                                                          : base->rise;
    rgb_color color = ToRgb(cs->color);
    TextAlign align = AlignOf(cs->textAlign);
    // The size the record draws at now: its own, or the preference's.
    int prefSize = fixed ? fixedFontSize : int(settings.mediumFontSize);
    // A record with size 0 uses the preference: with 16 and 150 percent it draws at 24. Comparing
    // this drawn size spares a new record where the result would look the same.
    int drawn = (base->size > 0 ? base->size : prefSize) * base->sizePercent / 100;
    const char* family = cs->fontFamily != nullptr && !cs->fontFamily->empty() ? cs->fontFamily->c_str() : nullptr;
    // Hidden: visibility says so for this element (and what inherits it),
    // opacity 0 for everything inside it whatever its visibility.
    const Style* parentContent = e->style != nullptr ? e->style.get() : StyleMgr::DefaultStyleMgr;
    bool transparent = cs->opacity <= 0 || parentContent->transparent;
    bool hidden = cs->visibility != Visibility::Visible || transparent;
    // A background is what the content stands on (pictures fill their
    // boxes with it); boxes draw it, inline ones line by line, so the text
    // draws none of its own.
    bool highlight = false;
    rgb_color behind = base->bgColor;
    if (cs->backgroundColor.a != 0 && !e->IsAtomic())
        behind = ToRgb(cs->backgroundColor);
    // 0 means normal. A factor of 1.2 on a 16 pixel font gives 19.2, rounded to 19. The upper
    // bound of 10000 keeps the value within the 16 bits of the record's field.
    int lineHeight = cs->lineHeight.type == LineHeight::kNormal
        ? 0
        : std::clamp(int(cs->lineHeight.Pixels(cs->fontSize) + 0.5f), 1, 10000);
    bool nowrap = cs->whiteSpace == WhiteSpace::Nowrap || cs->whiteSpace == WhiteSpace::Pre;
    TextCase textCase = cs->textTransform == TextTransform::Uppercase ? kCaseUpper
        : cs->textTransform == TextTransform::Lowercase             ? kCaseLower
        : cs->textTransform == TextTransform::Capitalize            ? kCaseCapitalized
                                                                    : kCaseAsWritten;
    // Has to test the same fields that are set below: one that is set but not compared would leave
    // an element that differs in it alone with its parent's record.
    bool same = base->family == family && base->face == face && base->fixed == fixed && drawn == size
        && (base->sizePercent == 100 || base->size == size) && base->rise == rise && base->color == color
        && base->align == align && base->indent == 0 && base->hidden == hidden && base->transparent == transparent
        && base->highlight == highlight && base->bgColor == behind && base->lineHeight == lineHeight
        && base->nowrap == nowrap && base->textCase == textCase;
    if (!same) {
        // A record made by an earlier run is changed in place, while one shared with e->style or
        // owned by another element is left alone and base is cloned instead.
        Style* s = e->childStyle != nullptr && e->childStyle != e->style && e->childStyle->tId == e->id
            ? e->childStyle.get()
            : nullptr;
        if (s == nullptr) {
            s = base->clone(e->id);
            e->childStyle = s;
        }
        s->face = face;
        s->family = family;
        s->fixed = fixed;
        s->size = size;
        s->sizePercent = 100;
        s->rise = rise;
        s->color = color;
        s->align = align;
        s->underline = (face & kFaceUnderscore) != 0;
        // Boxes and margins place the content: no indentation of lines.
        s->indent = 0;
        s->hidden = hidden;
        s->transparent = transparent;
        s->highlight = highlight;
        s->bgColor = behind;
        s->lineHeight = int16_t(lineHeight);
        s->nowrap = nowrap;
        s->textCase = textCase;
    }
    // Text placed in a taller (or lower) line than its font needs the
    // font's height to sit in its middle.
    Style* mine = e->childStyle != nullptr && e->childStyle->tId == e->id ? e->childStyle.get() : nullptr;
    if (mine != nullptr && mine->lineHeight > 0 && surface != nullptr) {
        int space = 0;
        int height = 0;
        // Measured after the record is filled, since the height depends on the face, family and
        // size just set.
        surface->StringDim(" ", mine, &space, &height);
        mine->fontHeight = int16_t(std::clamp(height, 0, 10000));
    }
    // The page's background: the root's or the body's colour.
    if (surface != nullptr && cs->backgroundColor.a != 0 && (IsTag(e, "BODY") || IsTag(e, "HTML")))
        surface->SetFrameColor(e->ChildrenStyle());
}
