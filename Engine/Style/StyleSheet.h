#pragma once

// StyleSheet: the parsed rules of one sheet (a STYLE element, a linked or
// imported sheet, the user agent's sheet), with the media conditions of the
// @media blocks they sit in and the sheet's @import list. The caller fetches
// imports: it reads ImportUrl() in order and hands each fetched sheet to
// SetImport(). One thread; a finished sheet is not changed while rule sets
// built from it live.

#include "Engine/Style/DeclarationBlock.h"
#include "Engine/Style/MediaQuery.h"
#include "Engine/Style/Selector.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class StyleOrigin : uint8_t { UserAgent, User, Author };

struct StyleRule {
    std::vector<Selector> selectors;
    DeclarationBlock block;
    int32_t media = -1;   // the innermost @media group around the rule, or -1
};

class StyleSheet {
public:
    // Imports nest at most this deep; a sheet and all it imports hold at
    // most kMaxImports sheets.
    static constexpr int kMaxImportDepth = 8;
    static constexpr int kMaxImports = 128;

    StyleSheet(StyleOrigin origin, std::string_view url);
    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    // Parses text (UTF-8) as a whole sheet. url names it for import loops.
    static std::unique_ptr<StyleSheet> Parse(std::string_view text, StyleOrigin origin, std::string_view url = {});

    size_t ImportCount() const { return imports.size(); }
    const std::string& ImportUrl(size_t i) const { return imports[i].url; }
    const MediaQueryList& ImportMedia(size_t i) const { return imports[i].media; }
    const StyleSheet* Imported(size_t i) const { return imports[i].sheet.get(); }
    // Takes the sheet fetched for import i (it takes this sheet's origin).
    // False (with a line on standard error), dropping it, when it would
    // make a loop (its URL is this sheet's or an importer's), nest deeper
    // than kMaxImportDepth or pass kMaxImports.
    bool SetImport(size_t i, std::unique_ptr<StyleSheet> sheet);

    StyleOrigin Origin() const { return origin; }
    const std::string& Url() const { return url; }
    // How many sheets import this one, one through another.
    int Depth() const;

    struct MediaGroup {
        MediaQueryList list;
        int32_t parent = -1;
    };
    struct Import {
        std::string url;
        MediaQueryList media;
        std::unique_ptr<StyleSheet> sheet;
    };

    // Whether rule's @media groups all match v.
    bool RuleMediaMatches(const StyleRule& rule, const Viewport& v) const;

    std::vector<StyleRule> rules;
    std::vector<MediaGroup> media;
    std::vector<Import> imports;
    bool mediaDependsOnSize = false;   // some @media group (or import) reads the viewport's size

private:
    int TotalImports() const;
    int SubtreeDepth() const;
    void SetOrigin(StyleOrigin o);

    StyleOrigin origin;
    std::string url;
    StyleSheet* importer = nullptr;   // not owned
    int importedSheets = 0;   // on the outermost sheet: all sheets below it
};
