/*
 * Creates the layout element that fits a parsed tag. The table kClasses ties a tag name to an
 * enumerator and to a class name; ClassByInfo turns it into an array over the records of the tag
 * table, so that New finds the enumerator by index and picks the constructor in a switch. ClassFor
 * reads the same rows by name and creates nothing. Both fall back to the plain TagDocElem for a
 * name without a row. A new element class needs an enumerator, a row for each of its tags and a
 * case in New.
 */
#include "Engine/Reader/TagDocElemFactory.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/A_DocElem.h"
#include "Engine/Layout/AttrLookup.h"
#include "Engine/Layout/BODY_DocElem.h"
#include "Engine/Layout/CAPTION_DocElem.h"
#include "Engine/Layout/COL_DocElem.h"
#include "Engine/Layout/BUTTON_DocElem.h"
#include "Engine/Layout/FORM_DocElem.h"
#include "Engine/Layout/FormattingDocElems.h"
#include "Engine/Layout/HR_DocElem.h"
#include "Engine/Layout/HiddenDocElems.h"
#include "Engine/Layout/IMG_DocElem.h"
#include "Engine/Layout/INPUT_DocElem.h"
#include "Engine/Layout/ImageInputDocElem.h"
#include "Engine/Layout/LABEL_DocElem.h"
#include "Engine/Layout/LINK_DocElem.h"
#include "Engine/Layout/LI_DocElem.h"
#include "Engine/Layout/LabelDocElems.h"
#include "Engine/Layout/OPTION_DocElem.h"
#include "Engine/Layout/SCRIPT_DocElem.h"
#include "Engine/Layout/SVG_DocElem.h"
#include "Engine/Layout/SELECT_DocElem.h"
#include "Engine/Layout/TD_DocElem.h"
#include "Engine/Layout/TEXTAREA_DocElem.h"
#include "Engine/Layout/TR_DocElem.h"
#include "Engine/Layout/TableDocElem.h"

#include <cstring>
#include <strings.h>

namespace {

// Each value stands for a constructor call in New, not for a tag: TH and TD share kTD, and UL and
// OL share kList. kPlain is for known tags that need no class of their own. kUnsupported appears
// in no row; it is what a record gets when Lookup finds nothing. The values are not used as
// numbers, so their order is free.
enum ElemClass {
    kTD, kTR, kTable, kB, kI, kU, kSmall, kFixed, kBig, kH1, kH2, kH3, kH4, kH5, kH6, kA, kFont, kHR,
    kLI, kList, kImg, kTitle, kBody, kScript, kNoScript, kStyle, kForm, kInput, kOption, kSelect, kTextarea,
    kButton, kLabel, kBlockquote,
    kLink, kFrame, kMeta, kSub, kSup, kDD, kCenter, kBlock, kStrike, kMark, kTemplate, kCaption, kCol, kSvg, kPlain,
    kUnsupported,
};

// tag is the name in upper case without brackets. cls decides what New creates and className is
// what ClassFor reports; nothing checks that the two agree, so change them together. The INPUT row
// names one class although New may pick another by the TYPE attribute.
struct ClassRow {
    const char* tag;
    ElemClass cls;
    const char* className;
};

// In the order of comparison; the first match decides.
const ClassRow kClasses[] = {
    {"TH", kTD, "TD_DocElem"}, {"TD", kTD, "TD_DocElem"},
    {"TR", kTR, "TR_DocElem"},
    {"TABLE", kTable, "TableDocElem"},
    {"CAPTION", kCaption, "CAPTION_DocElem"}, {"COL", kCol, "COL_DocElem"},
    {"B", kB, "B_DocElem"}, {"STRONG", kB, "B_DocElem"},
    {"I", kI, "I_DocElem"}, {"EM", kI, "I_DocElem"},
    {"U", kU, "U_DocElem"}, {"INS", kU, "U_DocElem"},
    {"S", kStrike, "STRIKE_DocElem"}, {"STRIKE", kStrike, "STRIKE_DocElem"}, {"DEL", kStrike, "STRIKE_DocElem"},
    {"MARK", kMark, "MARK_DocElem"},
    {"SMALL", kSmall, "SMALL_DocElem"},
    {"CODE", kFixed, "FIXED_DocElem"}, {"VAR", kFixed, "FIXED_DocElem"}, {"TT", kFixed, "FIXED_DocElem"},
    {"KBD", kFixed, "FIXED_DocElem"}, {"SAMP", kFixed, "FIXED_DocElem"}, {"PRE", kFixed, "FIXED_DocElem"},
    {"SUB", kSub, "SUB_DocElem"}, {"SUP", kSup, "SUP_DocElem"},
    {"BIG", kBig, "BIG_DocElem"},
    {"H1", kH1, "H1_DocElem"}, {"H2", kH2, "H2_DocElem"}, {"H3", kH3, "H3_DocElem"},
    {"H4", kH4, "H4_DocElem"}, {"H5", kH5, "H5_DocElem"}, {"H6", kH6, "H6_DocElem"},
    {"A", kA, "A_DocElem"},
    {"FONT", kFont, "FONT_DocElem"},
    {"HR", kHR, "HR_DocElem"},
    {"LI", kLI, "LI_DocElem"},
    {"UL", kList, "LIST_DocElem"}, {"OL", kList, "LIST_DocElem"},
    {"IMG", kImg, "IMG_DocElem"},
    {"TITLE", kTitle, "TITLE_DocElem"},
    {"BODY", kBody, "BODY_DocElem"},
    {"SCRIPT", kScript, "SCRIPT_DocElem"},
    {"NOSCRIPT", kNoScript, "NOSCRIPT_DocElem"},
    {"STYLE", kStyle, "STYLE_DocElem"},
    {"FORM", kForm, "FORM_DocElem"},
    {"INPUT", kInput, "INPUT_DocElem"},
    {"OPTION", kOption, "OPTION_DocElem"},
    {"SELECT", kSelect, "SELECT_DocElem"}, {"TEXTAREA", kTextarea, "TEXTAREA_DocElem"},
    {"BUTTON", kButton, "BUTTON_DocElem"}, {"LABEL", kLabel, "LABEL_DocElem"},
    {"BLOCKQUOTE", kBlockquote, "BLOCKQUOTE_DocElem"}, {"CITE", kI, "I_DocElem"},
    {"FIGURE", kBlockquote, "BLOCKQUOTE_DocElem"}, {"ADDRESS", kI, "I_DocElem"},
    {"TEMPLATE", kTemplate, "TEMPLATE_DocElem"},
    {"DD", kDD, "DD_DocElem"}, {"CENTER", kCenter, "CENTER_DocElem"},
    {"P", kBlock, "BLOCK_DocElem"}, {"DIV", kBlock, "BLOCK_DocElem"},
    {"LINK", kLink, "LINK_DocElem"},
    {"FRAME", kFrame, "FrameDocElem"},
    {"META", kMeta, "MetaDocElem"},
    {"SVG", kSvg, "SVG_DocElem"},
    // Known tags whose look comes only from the tag table.
    {"BASEFONT", kPlain, "TagDocElem"}, {"BR", kPlain, "TagDocElem"},
    {"HTML", kPlain, "TagDocElem"}, {"HEAD", kPlain, "TagDocElem"},
    {"!--", kPlain, "TagDocElem"}, {"NOBR", kPlain, "TagDocElem"}, {"Q", kPlain, "TagDocElem"},
    {"SPAN", kPlain, "TagDocElem"},
    {"THEAD", kPlain, "TagDocElem"}, {"TFOOT", kPlain, "TagDocElem"},
    {"TBODY", kPlain, "TagDocElem"}, {"OBJECT", kPlain, "TagDocElem"},
    {"COLGROUP", kPlain, "TagDocElem"},
    {"LEGEND", kPlain, "TagDocElem"}, {"FIELDSET", kPlain, "TagDocElem"}, {"FRAMESET", kPlain, "TagDocElem"},
    {"NOFRAMES", kPlain, "TagDocElem"}, {"IFRAME", kPlain, "TagDocElem"}, {"LAYER", kPlain, "TagDocElem"},
    {"ILAYER", kPlain, "TagDocElem"}, {"NOLAYER", kPlain, "TagDocElem"}, {"MAP", kPlain, "TagDocElem"},
    {"AREA", kPlain, "TagDocElem"}, {"BASE", kPlain, "TagDocElem"}, {"!DOCTYPE", kPlain, "TagDocElem"},
    {"OPTGROUP", kPlain, "TagDocElem"},
    {"DIR", kPlain, "TagDocElem"}, {"DL", kPlain, "TagDocElem"}, {"DT", kPlain, "TagDocElem"},
    {"WBR", kPlain, "TagDocElem"},
    // Blocks of their own: their lines start and end around them.
    {"SECTION", kPlain, "TagDocElem"}, {"ARTICLE", kPlain, "TagDocElem"}, {"NAV", kPlain, "TagDocElem"},
    {"HEADER", kPlain, "TagDocElem"}, {"FOOTER", kPlain, "TagDocElem"}, {"MAIN", kPlain, "TagDocElem"},
    {"ASIDE", kPlain, "TagDocElem"}, {"FIGCAPTION", kPlain, "TagDocElem"}, {"HGROUP", kPlain, "TagDocElem"},
    {"DETAILS", kPlain, "TagDocElem"}, {"SUMMARY", kPlain, "TagDocElem"},
    // A picture shows its IMG; its sources are not read.
    {"PICTURE", kPlain, "TagDocElem"}, {"SOURCE", kPlain, "TagDocElem"},
};

// A linear search with an exact comparison: "td" does not find the row of "TD". name must not be
// null; ClassFor tests for that itself. The row returned is static and stays valid for the whole
// run.
const ClassRow* Lookup(const char* name)
{
    for (const ClassRow& row : kClasses)
        if (std::strcmp(row.tag, name) == 0)
            return &row;
    return nullptr;
}

// The class of every tag-table record, computed once: the factory runs for
// every tag of a page.
struct ClassByInfo {
    // Runs parallel to TagInfo::tagInfos: entry i belongs to record i, which is what lets ClassOf
    // work with an index alone.
    ElemClass cls[TagInfo::kCount];
    ClassByInfo()
    {
        for (int i = 0; i < TagInfo::kCount; i++) {
            // The names in the tag table have one character in front that the rows here lack, so
            // it is skipped before the comparison.
            const ClassRow* row = Lookup(TagInfo::tagInfos[i].name + 1);
            // A record without a row is no error at this point; the warning comes when New meets
            // such a tag.
            cls[i] = row != nullptr ? row->cls : kUnsupported;
        }
    }
};

// info must point into TagInfo::tagInfos, since its distance from the start of that array is the
// index. Neither null nor a record from elsewhere is caught here; New rules out null before it
// calls.
ElemClass ClassOf(const TagInfo* info)
{
    // Built on the first call and not at program start, so it does not depend on when data in
    // other source files is initialized. The language makes this first construction happen once
    // even if threads meet here.
    static const ClassByInfo table;
    return table.cls[info - TagInfo::tagInfos];
}

}   // namespace

// Takes the name as the rows have it, so "STRONG" gives "B_DocElem". Null and unknown names give
// "TagDocElem", the same answer as for a known plain tag such as "BR", so the result does not tell
// whether a name is known. It sees no attributes and reports "INPUT_DocElem" for every INPUT.
const char* TagDocElemFactory::ClassFor(const char* tableName)
{
    const ClassRow* row = tableName ? Lookup(tableName) : nullptr;
    return row != nullptr ? row->className : "TagDocElem";
}

// Gives a newly allocated element in every case, never null; no pointer to it is kept here, so it
// is the caller's to hold. tag and attrs go to the constructor unchanged.
TagDocElem* TagDocElemFactory::New(Tag* tag, TagAttr* attrs)
{
    // Must come before ClassOf, which needs a record. A closing tag is a plain element whatever
    // its name: "<b>" makes a B_DocElem, "</b>" a TagDocElem. So the special classes stand for
    // opening tags only.
    if (tag == nullptr || tag->closing || tag->info == nullptr)
        return new TagDocElem(tag, attrs);
    // Used for the warning at the end only; the choice itself goes by the record.
    const char* name = tag->info->name + 1;
    ElemClass cls = ClassOf(tag->info);
    // There is a case for each enumerator and no default, so a compiler that checks switches over
    // enums can point out a value added without a case.
    switch (cls) {
    case kB: return new B_DocElem(tag, attrs);
    // Also for EM, CITE and ADDRESS, which share this class.
    case kI: return new I_DocElem(tag, attrs);
    case kU: return new U_DocElem(tag, attrs);
    case kSmall: return new SMALL_DocElem(tag, attrs);
    // Six tags end here, PRE and CODE among them; the tag passed along is what still tells one
    // from another.
    case kFixed: return new FIXED_DocElem(tag, attrs);
    case kBig: return new BIG_DocElem(tag, attrs);
    case kH1: return new H1_DocElem(tag, attrs);
    case kH2: return new H2_DocElem(tag, attrs);
    case kH3: return new H3_DocElem(tag, attrs);
    case kH4: return new H4_DocElem(tag, attrs);
    case kH5: return new H5_DocElem(tag, attrs);
    case kH6: return new H6_DocElem(tag, attrs);
    case kA: return new A_DocElem(tag, attrs);
    case kFont: return new FONT_DocElem(tag, attrs);
    case kHR: return new HR_DocElem(tag, attrs);
    case kLI: return new LI_DocElem(tag, attrs);
    case kList: return new LIST_DocElem(tag, attrs);
    // FIGURE is made as a BLOCKQUOTE too.
    case kBlockquote: return new BLOCKQUOTE_DocElem(tag, attrs);
    case kSub: return new SUB_DocElem(tag, attrs);
    case kSup: return new SUP_DocElem(tag, attrs);
    case kDD: return new DD_DocElem(tag, attrs);
    case kCenter: return new CENTER_DocElem(tag, attrs);
    // Both P and DIV.
    case kBlock: return new BLOCK_DocElem(tag, attrs);
    case kStrike: return new STRIKE_DocElem(tag, attrs);
    case kMark: return new MARK_DocElem(tag, attrs);
    case kTemplate: return new TEMPLATE_DocElem(tag, attrs);
    case kTD: return new TD_DocElem(tag, attrs);
    case kTR: return new TR_DocElem(tag, attrs);
    case kTable: return new TableDocElem(tag, attrs);
    case kCaption: return new CAPTION_DocElem(tag, attrs);
    case kCol: return new COL_DocElem(tag, attrs);
    case kImg: return new IMG_DocElem(tag, attrs);
    case kTitle: return new TITLE_DocElem(tag, attrs);
    case kBody: return new BODY_DocElem(tag, attrs);
    case kNoScript: return new NOSCRIPT_DocElem(tag, attrs);
    case kStyle: return new STYLE_DocElem(tag, attrs);
    case kLink: return new LINK_DocElem(tag, attrs);
    case kFrame: return new FrameDocElem(tag, attrs);
    case kMeta: return new MetaDocElem(tag, attrs);
    case kScript: return new SCRIPT_DocElem(tag, attrs);
    case kForm: return new FORM_DocElem(tag, attrs);
    case kInput: {
        // A picture that submits: an image before it is a control.
        const char* type = FindAttr(attrs, "TYPE").Value();
        // Without a TYPE the value is null, which strcasecmp must not be given, hence the order of
        // the tests. The comparison ignores case, so "IMAGE" counts as well. Any other type, or
        // none, gives the ordinary control.
        if (type != nullptr && strcasecmp(type, "image") == 0)
            return new ImageInputDocElem(tag, attrs);
        return new INPUT_DocElem(tag, attrs);
    }
    case kOption: return new OPTION_DocElem(tag, attrs);
    case kSvg: return new SVG_DocElem(tag, attrs);
    case kSelect: return new SELECT_DocElem(tag, attrs);
    case kTextarea: return new TEXTAREA_DocElem(tag, attrs);
    case kButton: return new BUTTON_DocElem(tag, attrs);
    case kLabel: return new LABEL_DocElem(tag, attrs);
    // The same class as in the fallback below, but without the warning, since these tags are known
    // to need nothing more.
    case kPlain: return new TagDocElem(tag, attrs);
    case kUnsupported: break;
    }
    // Reached through kUnsupported only: the tag table knows the tag but kClasses has no row for
    // it. The message appears each time such a tag is created, not once for each name.
    DiagErr("Warning: TagDocElemFactory : no Tag class for %s\n", name);
    // The tag still gets an element, so a page with such a tag is built like others and the tag
    // keeps its attributes.
    return new TagDocElem(tag, attrs);
}
