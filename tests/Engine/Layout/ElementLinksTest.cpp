// What an element no longer keeps follows from its links: the element it
// was appended behind, its parent and the run it touches, on pages whose
// trees the builder bends (implicit closing, stray and misnested tags,
// tags shown as text, hidden content).

#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Reader/DocFormater.h"
#include "tests/Engine/Html/HtmlTestSupport.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(ElementLinksTest, AttachedToAndParentFollowFromTheLinks)
{
    const char* const kPages[] = {
        "<p>one <b>two <i>three</i></b> four<p>five",
        "<ul><li>a<li>b<ul><li>c</ul><li>d</ul>tail",
        "<table><tr><td>1<td>2<tr><td><table><td>x</table></table>after",
        "<b>x</i>y</b></b>z <font color=red>q<p>r</font>s",
        "<title>t <b>u</b></title><select><option>o<option>p</select><style>s</style>v",
        "<b></b><i>j</i><a href=x></a>",
        "</p></div>stray <a href=1><b>in</a>out</b>",
    };
    for (const char* html : kPages) {
        for (uint32_t trace : {0u, kTraceTagsAsText}) {
            SCOPED_TRACE(std::string(html) + (trace ? " with tags as text" : ""));
            DocFormater f;
            {
                TraceScope scope(trace);
                ParseQuietly(f, html);
            }
            for (DocElem* e = f.LastAdded(); e != nullptr; e = e->sourcePrev) {
                DocElem* a = e->AttachedTo();
                if (e == f.Root()) {
                    EXPECT_EQ(a, nullptr);
                    continue;
                }
                // Appended behind a: still its next element, or its first
                // child since a was closed.
                ASSERT_NE(a, nullptr) << e->toString() << " " << e->id;
                EXPECT_TRUE(a->next == e || a->firstChild == e) << e->toString() << " " << e->id;
                // A first child's parent is the element it is the first
                // child of; a closing tag's the element it closed.
                if (a->firstChild == e) {
                    EXPECT_EQ(e->Parent(), a) << e->id;
                } else if (!e->IsClosingTag()) {
                    EXPECT_EQ(e->Parent(), nullptr) << e->id;
                } else if (DocElem* opener = e->Parent()) {
                    EXPECT_NE(opener->firstChild, nullptr) << e->id;
                }
            }
        }
    }
}

TEST(ElementLinksTest, TagsShownAsTextLieBetweenTouchingRunsWithoutTouching)
{
    // Eight words of 70 pixels fill 560 of the 600; "in" and "side" touch
    // and go to the next line together, whatever run shows the B between
    // them.
    std::string words;
    for (int i = 0; i < 8; i++)
        words += "aaaaaaaaa ";
    for (uint32_t trace : {0u, kTraceTagsAsText}) {
        SCOPED_TRACE(trace ? "with tags as text" : "without");
        TraceScope scope(trace);
        Page page(words + "in<b>side</b>", 600);
        StrDocElem* in = page.Run("in");
        StrDocElem* side = page.Run("side");
        ASSERT_NE(in, nullptr);
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(in->Touching(), side);
        EXPECT_EQ(in->x, 0);
        EXPECT_EQ(in->y, 16);
        EXPECT_EQ(side->y, 16);
    }
}
