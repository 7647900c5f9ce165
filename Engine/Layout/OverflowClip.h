#pragma once

// OverflowClip: after a styled page is laid out, the elements that lie
// wholly outside the box of an element whose styles hide its overflow
// (overflow hidden or clip) are marked not to be drawn (DocElem::ClippedAway).
// An element partly inside is drawn whole. Content that scrolls in a
// browser (overflow auto or scroll) stays drawn: this view cannot scroll
// it, and hiding it would lose it.
//
// Thread: the window's.

class DocElem;

namespace OverflowClip {

// Marks every element of the document under root, its first element.
void Mark(DocElem* root);

}   // namespace OverflowClip
