#pragma once

// PageStyles: the style sheets of one page and their cascade over its tag
// elements. It is the style engine's view of the page (StyleTree): each
// opening tag element is a node with its parent, its element siblings and
// its states linked once, so that matching never walks across the text
// runs between them. Sheets come from the user agent, from STYLE elements
// (their MEDIA honoured), from LINK rel=stylesheet (fetched through the
// page's cache as pictures are, and never a local file from a remote page)
// and from the @import rules of those; the STYLE attribute and the
// elements' design attributes (presentational hints) take part too.
//
// A sheet still being fetched when the page is styled is waited for: when
// all of them have ended and one has arrived (SheetsArrived), the page is
// built again, and the sheets are in the cache by then.
//
// Ownership: the sheets, the resolver and every computed style (the
// elements point to theirs); the fetching urls. The elements are the
// formatter's and outlive it. Thread: the window's.

#include "Engine/Forward.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/BandFlow.h"
#include "Engine/Style/StyleResolver.h"
#include "Engine/Style/StyleSheet.h"
#include "Engine/Style/StyleTree.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TagAttr;
class TagDocElem;

class PageStyles final : public StyleTree {
public:
    // The largest sheet read from a resource; the rest is not read.
    static constexpr size_t kMaxSheetBytes = 64u << 20;

    // settings: the viewport and the preference's font size (medium);
    // fixedFontSize: the preference's size of the fixed-width font.
    PageStyles(const StyleSettings& settings, int fixedFontSize);
    ~PageStyles() override;
    PageStyles(const PageStyles&) = delete;
    PageStyles& operator=(const PageStyles&) = delete;

    // Links the nodes of the elements under root, collects the page's
    // sheets (document, may be null, resolves their locations) and stores
    // in each opening tag element the style computed for it. elements, when
    // known, is how many elements the tree holds at most: room for their
    // nodes is made once.
    void Cascade(DocElem* root, const Document* document, size_t elements = 0);
    // True once, when every sheet that was being fetched at Cascade has
    // ended and at least one of them arrived.
    bool SheetsArrived();
    // Whether a page styled for the current viewport would be styled
    // differently for width x height.
    bool ViewportChangeMatters(int width, int height);

    // After e's own RelationSet, before its content's: the content's style
    // record takes the text properties e's computed style gives, and the
    // content of an element that displays as none is hidden.
    void Apply(TagDocElem* e, DrawingSurface* surface);

    // The style the document's first element starts from when the page's
    // colour is not the built-in one (not owned: the document's arena), or
    // null.
    Style* PageStyle() const { return pageStyle; }
    // The flow of the document's band.
    BandFlow& RootFlow() { return rootFlow; }
    // The blank pixels around a styled document: none where BODY gives the
    // page its margins, else as many as BODY would.
    int PageInset() const { return hasBody ? 0 : kBodyMargin; }
    static constexpr int kBodyMargin = 8;

    // Whether a box of the page hides (or scrolls) its overflow.
    bool ClipsOverflow() const { return clipsOverflow; }

    // How many sheets the page has, the user agent's not counted.
    size_t SheetCount() const { return sheets.size(); }
    size_t StylesMade() const { return resolver ? resolver->StylesMade() : 0; }

    // StyleTree.
    std::string_view LocalName(StyleNode e) const override;
    std::string_view Id(StyleNode e) const override;
    std::string_view ClassNames(StyleNode e) const override;
    bool Attribute(StyleNode e, std::string_view lowerName, std::string_view* value) const override;
    StyleNode Parent(StyleNode e) const override;
    StyleNode PreviousSibling(StyleNode e) const override;
    StyleNode NextSibling(StyleNode e) const override;
    uint32_t States(StyleNode e) const override;
    std::string_view StyleAttribute(StyleNode e) const override;
    const DeclarationBlock* Hints(StyleNode e) const override;

private:
    struct Node {
        TagDocElem* element;   // not owned
        std::string_view name;   // lower case
        std::string_view id;
        std::string_view classes;
        std::string_view styleText;
        const DeclarationBlock* hints = nullptr;
        // The element's attributes, kept beside the names so that matching
        // an attribute selector reads no element.
        const TagAttr* attrs = nullptr;   // not owned
        int32_t parent = -1;
        int32_t prev = -1;
        int32_t next = -1;
        uint32_t states = 0;
    };
    struct Fetching {
        std::unique_ptr<Url> url;
    };

    void LinkNodes(DocElem* root);
    // Inserts the elements of e's ::before (or ::after) box with style.
    void InsertGenerated(TagDocElem* e, const ComputedStyle* style, bool after);
    // Generated text beyond this many words is dropped.
    static constexpr size_t kMaxGeneratedWords = 1000;
    void CollectSheets(const Document* document);
    // Parses text as a sheet at url (its imports resolved against base)
    // and fetches its imports; null for an empty text.
    std::unique_ptr<StyleSheet> ParseSheet(std::string_view text, const std::string& url, int depth);
    // The text of the sheet at location relative to base, when the cache
    // has it now; otherwise its fetch is remembered and false returned.
    bool SheetText(const char* location, const Url* base, std::string* text, std::string* url);
    const DeclarationBlock* HintsOf(const TagDocElem* e);
    // Whether the location href names (against the page's) was visited.
    bool Visited(const TagAttr* href) const;
    const DeclarationBlock* InternHints(const std::string& key, std::unique_ptr<DeclarationBlock> block);
    const Node& At(StyleNode e) const { return *static_cast<const Node*>(e); }
    StyleNode Handle(int32_t i) const { return i >= 0 ? &nodes[size_t(i)] : nullptr; }

    StyleSettings settings;
    int fixedFontSize;
    std::vector<Node> nodes;
    std::deque<std::string> names;   // lower-case names of unknown tags
    std::vector<std::unique_ptr<StyleSheet>> sheets;
    std::vector<std::unique_ptr<MediaQueryList>> media;
    std::unordered_map<std::string, std::unique_ptr<DeclarationBlock>> hints;
    std::unique_ptr<StyleResolver> resolver;
    const Document* document = nullptr;   // not owned; during Cascade
    const Url* pageUrl = nullptr;         // not owned; during Cascade
    std::vector<Fetching> fetching;
    // The flows of the bands tables make (cells, captions, tables).
    std::deque<BandFlow> partFlows;
    BandFlow rootFlow;
    Style* pageStyle = nullptr;   // not owned
    bool hasBody = false;
    bool clipsOverflow = false;
    bool arrivalTold = false;
    bool hasLinkColor = false;    // a BODY gave LINK
    rgb_color linkColor{};
    int importsFetched = 0;
};
