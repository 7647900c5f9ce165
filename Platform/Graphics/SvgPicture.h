#pragma once

// SVG pictures, drawn by Qt's SVG renderer: telling SVG from other picture
// data by its first bytes, the size it is drawn at, and drawing it into a
// bitmap. Its size is its root element's width and height, in pixels (a
// number alone or with "px"; "pt", "pc", "in", "cm", "mm" and "em" are
// converted, a percentage counts as not given); where one of them is
// missing, its viewBox gives it in proportion; without either, the viewBox
// itself; without any, 300 x 150.
//
// Text starts at 16 pixels, as the SVG standard's initial font size says;
// a picture holding text is drawn only in a GUI application (which has the
// fonts).
//
// Hostile input is bounded as other pictures are: a size beyond
// BTranslationUtils' limits, or data the renderer cannot read, gives null.
// Safe to call from several threads at once.

#include "Platform/Graphics/TranslationUtils.h"

#include <cstddef>

class SvgPicture {
public:
    static constexpr int32 kDefaultWidth = 300;
    static constexpr int32 kDefaultHeight = 150;
    // How far into the data its root element is looked for (past an XML
    // declaration, comments and a DOCTYPE).
    static constexpr size_t kSniffLength = 4096;

    // Whether the data's first element is an "svg" element.
    static bool IsSvg(const void* data, size_t length);
    // Where that element's "<svg" starts, or -1 when IsSvg is false.
    static long RootOffset(const void* data, size_t length);
    // The size the picture is drawn at, from its root element; false when
    // data has no svg root.
    static bool Size(const void* data, size_t length, int32* width, int32* height);
    // The picture drawn at its size, or null; outcome and admit as for
    // BTranslationUtils::GetBitmap.
    static BBitmap* Render(const void* data, size_t length, const BTranslationUtils::Admission& admit,
        BTranslationUtils::Outcome* outcome);
};
