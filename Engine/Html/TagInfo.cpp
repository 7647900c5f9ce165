/*
 * Turns tag names into records of one static table and builds Tag objects from them. A token given
 * to Tag::Make or to the constructor goes to TagInfo::Find, which searches a first-letter index
 * built once from the table. Through Make, a known name yields a shared tag, while an unknown name
 * or a closed empty element gets a Tag of its own and a message. A record's position in the table
 * doubles as its number: the shared tags and the table-nesting classes are arrays indexed by it,
 * so they need no name comparison once built.
 */
#include "Engine/Html/TagInfo.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/FirstLetterIndex.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// The row {"/P", 5, 0, 2, 0} gives 5 extra pixels before an opening P, a break without extra
// pixels after its end, an implicit end, and lets a new P close one on top of the stack. The loops
// below read name + 1 for each of the first kCount rows, so adding a row means raising kCount with
// it and keeping the null terminator last.
const TagInfo TagInfo::tagInfos[TagInfo::kCount + 1] = {
    {"/FONT", -1, -1, 0, 1},
    {"/STRONG", -1, -1, 0, 1},
    {"/BIG", -1, -1, 0, 1},
    {"/SMALL", -1, -1, 0, 1},
    {"/EM", -1, -1, 0, 1},
    {" BR", 0, -1, 1, 1},
    {"/NOBR", -1, -1, 0, 0},
    {" HR", 2, 0, 1, 1},
    {"/P", 5, 0, 2, 0},
    {"/A", -1, -1, 0, 1},
    {"/SPAN", -1, -1, 0, 1},
    {" LINK", -1, -1, 1, 1},
    {" META", -1, 1, 1, 1},
    {"/I", -1, -1, 0, 1},
    {"/B", -1, -1, 0, 1},
    {"/U", -1, -1, 0, 1},
    {"/TT", -1, -1, 0, 1},
    {"/LI", 0, -1, 0, 0},
    {"/DT", 0, -1, 0, 0},
    {"/DD", 0, -1, 0, 0},
    {"/DL", 0, 0, 0, 0},
    {"/UL", 0, 0, 0, 1},
    {"/OL", 0, 0, 0, 1},
    {"/H1", 6, 0, 0, 0},
    {"/H2", 5, 0, 0, 0},
    {"/H3", 4, 0, 0, 0},
    {"/H4", 2, 0, 0, 0},
    {"/H5", 1, 0, 0, 0},
    {"/H6", 0, 0, 0, 0},
    {"/SUP", -1, -1, 0, 0},
    {"/SUB", -1, -1, 0, 0},
    {" IMG", -1, -1, 1, 1},
    {"/STRIKE", -1, -1, 0, 0},
    {"/TD", -1, -1, 0, 0},
    {"/TH", 0, 0, 0, 0},
    {"/TR", 0, 0, 0, 0},
    {"/TABLE", 5, 5, 0, 1},
    {"/DIV", 0, 0, 0, 1},
    {"/CENTER", 0, 0, 0, 1},
    {"/SCRIPT", -1, -1, 1, 0},
    {"/NOSCRIPT", -1, -1, 0, 0},
    {" FRAME", 0, -1, 1, 0},
    {"/IFRAME", -1, -1, 0, 1},
    {"/LAYER", 0, 0, 0, 0},
    {"/NOLAYER", 0, 0, 0, 0},
    {"/ILAYER", 0, 0, 0, 1},
    {"/NOFRAMES", -1, -1, 0, 0},
    {"/FRAMESET", -1, -1, 0, 0},
    {"/INPUT", -1, -1, 2, 0},
    {" TEXTAREA", -1, -1, 0, 0},
    {"/BUTTON", -1, -1, 0, 1},
    {"/SELECT", -1, -1, 0, 0},
    {"/OPTION", -1, -1, 2, 0},
    {"/FORM", 0, 0, 0, 1},
    {"/PRE", 0, 0, 0, 1},
    {" !--", -1, -1, 1, 1},
    {"/BODY", -1, -1, 0, 1},
    {"/TITLE", -1, -1, 0, 1},
    {"/HEAD", -1, -1, 0, 1},
    {" BASE", -1, -1, 1, 1},
    {" !DOCTYPE", -1, -1, 1, 1},
    {"/HTML", -1, -1, 0, 1},
    {"/STYLE", -1, -1, 0, 1},
    {"/INS", -1, -1, 0, 1},
    {"/DEL", -1, -1, 0, 1},
    {"/FIELDSET", -1, -1, 0, 1},
    {"/LEGEND", -1, -1, 0, 0},
    {"/CAPTION", 0, 0, 0, 0},
    {"/OBJECT", -1, -1, 0, 0},
    {"/COLGROUP", -1, -1, 0, 0},
    {" COL", -1, -1, 0, 0},
    {"/AREA", -1, -1, 0, 0},
    {"/MAP", -1, -1, 0, 0},
    {"/THEAD", -1, -1, 0, 0},
    {"/TBODY", -1, -1, 0, 0},
    {"/TFOOT", -1, -1, 0, 0},
    {"/CITE", -1, -1, 0, 0},
    {"/BLOCKQUOTE", 0, 0, 0, 0},
    {"/ADDRESS", 0, 0, 0, 0},
    {"/CODE", -1, -1, 0, 0},
    {"/ACRONYM", -1, -1, 0, 0},
    {"/Q", -1, -1, 0, 1},
    {" SPACER", -1, -1, 1, 1},
    {"/SAMP", -1, -1, 0, 0},
    {"/BASEFONT", -1, -1, 0, 1},
    {"/BLINK", -1, -1, 0, 0},
    {"/KBD", -1, -1, 0, 0},
    {"/DFN", -1, -1, 0, 0},
    {"/DIR", -1, -1, 0, 0},
    {"/LISTING", -1, -1, 0, 0},
    {"/XMP", -1, -1, 0, 0},
    {"/VAR", -1, -1, 0, 0},
    {" WBR", -1, -1, 1, 0},
    {"/MENU", 1, 1, 0, 0},
    {"/EMBED", 1, 1, 0, 0},
    {" PARAM", 1, 1, 1, 0},
    {"/SECTION", 0, 0, 0, 1},
    {"/ARTICLE", 0, 0, 0, 1},
    {"/NAV", 0, 0, 0, 1},
    {"/HEADER", 0, 0, 0, 1},
    {"/FOOTER", 0, 0, 0, 1},
    {"/MAIN", 0, 0, 0, 1},
    {"/ASIDE", 0, 0, 0, 1},
    {"/FIGURE", 0, 0, 0, 1},
    {"/FIGCAPTION", 0, 0, 0, 1},
    {"/HGROUP", 0, 0, 0, 1},
    {"/DETAILS", 0, 0, 0, 1},
    {"/SUMMARY", 0, 0, 0, 0},
    {"/MARK", -1, -1, 0, 1},
    {"/S", -1, -1, 0, 1},
    {"/TEMPLATE", -1, -1, 0, 1},
    {"/PICTURE", -1, -1, 0, 1},
    {" SOURCE", -1, -1, 1, 1},
    // The reader takes an svg element's content whole, as it takes a
    // script's: the tree never sees its closing tag.
    {"/SVG", -1, -1, 1, 0},
    {"/LABEL", -1, -1, 0, 1},
    {"/OPTGROUP", -1, -1, 2, 0},
    {nullptr, 0, 0, 0, 0},
};

namespace {

// Table indices grouped by the upper-cased first letter of the name, each
// group in table order, so that a lookup compares only a few names while
// the first match in table order still wins.
struct TagIndex {
    // Names are looked up without their prefix character.
    FirstLetterIndex<TagInfo::kCount> letters{[](int i) { return TagInfo::tagInfos[i].name + 1; }};
    // Checked before the text, so that strcasecmp runs only on names of equal length. A name has
    // to stay under 256 characters to fit.
    unsigned char length[TagInfo::kCount] = {};   // of each name without prefix

    TagIndex()
    {
        for (int i = 0; i < TagInfo::kCount; i++)
            length[i] = static_cast<unsigned char>(std::strlen(TagInfo::tagInfos[i].name + 1));
    }
};

const TagIndex& Index()
{
    // Built at the first lookup; the language runs this initialization once, even when several
    // threads arrive together.
    static const TagIndex index;
    return index;
}

}   // namespace

const TagInfo* TagInfo::Find(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    const TagIndex& index = Index();
    const auto& letters = index.letters;
    int c = letters.Letter(name);
    size_t len = std::strlen(name);
    // start[c] and start[c + 1] bound the group of this letter. For "br" the group holds BIG, BR,
    // B, BUTTON and others, but BR alone has length 2, so a single strcasecmp settles it.
    for (int k = letters.start[c]; k < letters.start[c + 1]; k++) {
        int i = letters.order[k];
        if (index.length[i] == len && strcasecmp(tagInfos[i].name + 1, name) == 0)
            return &tagInfos[i];
    }
    return nullptr;
}

Tag::Tag(const char* s)
{
    if (s == nullptr)
        s = "";
    if (s[0] == '/') {
        closing = true;
        // Find expects the bare name. A token of just "/" leaves an empty name here, which Find
        // rejects, so it is reported as unknown.
        s++;
    }
    info = TagInfo::Find(s);
    if (info == nullptr) {
        DiagErr("Tag %s is unknown\n", s);
        // Upper case makes unknown names comparable with strcmp in SameName, so that "Foo" and
        // "/foo" match. If strdup fails, text stays null and the name methods return their
        // placeholder.
        text = strdup(s);
        if (text != nullptr)
            for (char* p = text; *p; p++)
                *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    } else if (closing && info->kind == 1) {
        DiagErr("ERROR : tag %s was not supposed to be closable\n", info->name + 1);
    }
}

Tag::Tag(const TagInfo* i, bool c) : closing(c), info(i) {}

Tag* Tag::Known(const TagInfo* info, bool closing)
{
    // Made once, read only afterwards: an opening and a closing tag per
    // record, outside any document's arena.
    static Tag* const* tags = [] {
        auto** all = new Tag*[2 * TagInfo::kCount];
        // Two tags per record, the opening one at 2 * i and the closing one at 2 * i + 1: STRONG
        // is record 1, so its tags are at 2 and 3.
        for (int i = 0; i < 2 * TagInfo::kCount; i++) {
            all[i] = new (DocMemory::Allocate(sizeof(Tag), nullptr)) Tag(&TagInfo::tagInfos[i / 2], i % 2 == 1);
            // Without this mark TagStack would delete a tag that other holders still use.
            all[i]->shared = true;
        }
        return all;
    }();
    // The index comes from the record's position, so info has to point into tagInfos itself; null
    // or a copy of a record does not work here.
    return tags[2 * (info - TagInfo::tagInfos) + (closing ? 1 : 0)];
}

Tag* Tag::Make(const char* s)
{
    const char* name = s != nullptr && s[0] == '/' ? s + 1 : s;
    const TagInfo* info = name != nullptr ? TagInfo::Find(name) : nullptr;
    // name differs from s just when a slash was skipped. "/BR" therefore takes the constructor as
    // well, to get its message, and the result is an unshared tag although its record is known. A
    // null s ends up here too and is treated as an empty name.
    if (info == nullptr || (name != s && info->kind == 1))
        return new Tag(s);   // reported as the constructor does
    return Known(info, name != s);
}

Tag::~Tag() { std::free(text); }

const char* Tag::Name() const
{
    if (info != nullptr)
        return closing ? info->name : info->name + 1;
    if (text != nullptr)
        return text;
    // Reached without a record and without text, as after a failed strdup.
    return "UnknowClosingTag";
}

const char* Tag::BareName() const
{
    if (info != nullptr)
        return info->name + 1;
    if (text != nullptr)
        return text;
    return "UnknowClosingTag";
}

int getTagClass(const char* name)
{
    if (name == nullptr)
        return 0;
    if (std::strcmp(name, "TABLE") == 0)
        return 4;
    if (std::strcmp(name, "TBODY") == 0 || std::strcmp(name, "THEAD") == 0 || std::strcmp(name, "TFOOT") == 0)
        return 3;
    if (std::strcmp(name, "TR") == 0)
        return 2;
    if (std::strcmp(name, "TH") == 0 || std::strcmp(name, "TD") == 0)
        return 1;
    return 0;
}

int TagClassOf(const TagInfo* info)
{
    // getTagClass run once over the whole table, so that later calls cost one array read. The
    // class fits a signed char, as its values go from 0 to 4.
    struct Classes {
        signed char cls[TagInfo::kCount];
        Classes()
        {
            for (int i = 0; i < TagInfo::kCount; i++)
                cls[i] = static_cast<signed char>(getTagClass(TagInfo::tagInfos[i].name + 1));
        }
    };
    static const Classes classes;
    if (info == nullptr)
        return 0;
    return classes.cls[info - TagInfo::tagInfos];
}
