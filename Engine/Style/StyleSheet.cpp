/*
 * Builds a sheet from CSS text and ties fetched sheets into a tree of imports. Parse makes an
 * empty sheet and has the parser fill it; SetImport later hangs a child in one of its import
 * slots. A parent owns its children through imports, while importer points back up without owning.
 * Depths are found by walking that tree, but the running count of sheets is read from the
 * outermost sheet alone.
 */
#include "Engine/Style/StyleSheet.h"

#include "Engine/Base/Trace.h"
#include "Engine/Style/CssParser.h"
#include "Engine/Style/CssTokenizer.h"

StyleSheet::StyleSheet(StyleOrigin origin, std::string_view url) : origin(origin), url(url) {}

std::unique_ptr<StyleSheet> StyleSheet::Parse(std::string_view text, StyleOrigin origin, std::string_view url)
{
    auto sheet = std::make_unique<StyleSheet>(origin, url);
    if (text.size() > CssTokenizer::kMaxInput)
        DiagErr("StyleSheet::Parse: %s has %zu bytes; the first %zu are read\n", url.empty() ? "a sheet" : sheet->url.c_str(),
            text.size(), CssTokenizer::kMaxInput);
    CssParser::ParseSheet(text, *sheet);
    return sheet;
}

bool StyleSheet::RuleMediaMatches(const StyleRule& rule, const Viewport& v) const
{
    // Goes from the innermost group outwards, so one failing group decides. A rule with media -1
    // skips the loop and matches any viewport.
    for (int32_t g = rule.media; g >= 0; g = media[size_t(g)].parent)
        if (!media[size_t(g)].list.Matches(v))
            return false;
    return true;
}

bool StyleSheet::SetImport(size_t i, std::unique_ptr<StyleSheet> sheet)
{
    if (i >= imports.size() || sheet == nullptr)
        return false;
    for (const StyleSheet* s = this; s != nullptr; s = s->importer) {
        if (!sheet->url.empty() && s->url == sheet->url) {
            DiagErr("StyleSheet::SetImport: %s imports itself\n", sheet->url.c_str());
            return false;
        }
    }
    // The child may bring imports of its own, so its deepest chain counts too: at depth 6, a child
    // with one level below it gives 6 + 1 + 1 = 8 and fits; with two levels it gives 9 and is
    // refused.
    if (Depth() + 1 + sheet->SubtreeDepth() > kMaxImportDepth) {
        DiagErr("StyleSheet::SetImport: %s nests imports too deep\n", sheet->url.c_str());
        return false;
    }
    StyleSheet* outermost = this;
    while (outermost->importer != nullptr)
        outermost = outermost->importer;
    int added = 1 + sheet->TotalImports();
    if (outermost->importedSheets + added > kMaxImports) {
        DiagErr("StyleSheet::SetImport: %s passes the %d imported sheets\n", sheet->url.c_str(), kMaxImports);
        return false;
    }
    // The tree changes only from here on, after the checks, so a refused sheet leaves it as it
    // was.
    outermost->importedSheets += added;
    sheet->importer = this;
    sheet->SetOrigin(origin);
    if (imports[i].sheet != nullptr)
        outermost->importedSheets -= 1 + imports[i].sheet->TotalImports();
    imports[i].sheet = std::move(sheet);
    return true;
}

int StyleSheet::TotalImports() const
{
    int n = 0;
    for (const Import& im : imports)
        if (im.sheet != nullptr)
            n += 1 + im.sheet->TotalImports();
    return n;
}

int StyleSheet::Depth() const
{
    int d = 0;
    for (const StyleSheet* s = importer; s != nullptr; s = s->importer)
        d++;
    return d;
}

int StyleSheet::SubtreeDepth() const
{
    int d = 0;
    for (const Import& im : imports)
        if (im.sheet != nullptr && 1 + im.sheet->SubtreeDepth() > d)
            d = 1 + im.sheet->SubtreeDepth();
    return d;
}

void StyleSheet::SetOrigin(StyleOrigin o)
{
    origin = o;
    for (Import& im : imports)
        if (im.sheet != nullptr)
            im.sheet->SetOrigin(o);
}
