/*
 * Lays out the link bar from a Document filled by hand and compares positions and texts, then
 * checks at several font sizes that the status bar's text fits its height.
 */
#include "Engine/Layout/Document.h"
#include "UI/LinkBarView.h"
#include "UI/StatusBarView.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

TEST(LinkBarTest, RelationsSideBySide)
{
    LinkBarView bar;
    EXPECT_TRUE(bar.Layout().empty()) << "nothing before the first page";
    Document d;
    bar.AddLinkFromDocument(&d);
    EXPECT_TRUE(bar.Layout().empty()) << "a page without LINK elements";

    // The document is changed after it was handed over, and Layout sees it: the bar reads the
    // document anew on each call, so the document has to live until another one or null replaces
    // it.
    d.linkCount = 3;
    d.linkRel[0].SetTo("stylesheet");
    // linkRel[1] stays empty: a LINK without REL takes no room.
    d.linkRel[2].SetTo("icon");
    auto shown = bar.Layout();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, 3);
    EXPECT_EQ(shown[0].second, "stylesheet");
    // A text starts 5 pixels after the end of the one before.
    EXPECT_EQ(shown[1].first, 3 + QFontMetrics(bar.font()).horizontalAdvance("stylesheet") + 5);
    EXPECT_EQ(shown[1].second, "icon");

    d.linkCount = 99;   // never read past the table
    EXPECT_EQ(bar.Layout().size(), 2u);
    bar.AddLinkFromDocument(nullptr);
    EXPECT_TRUE(bar.Layout().empty());
}

TEST(StatusBarTest, TextWithDescendersLiesInsideTheBar)
{
    StatusBarView bar;
    // 0 stands for the bar's default font.
    for (int points : {0, 9, 14, 22}) {
        SCOPED_TRACE(points);
        if (points) {
            QFont font = bar.font();
            font.setPointSize(points);
            bar.setFont(font);
        }
        QFontMetrics metrics(bar.font());
        EXPECT_GE(bar.height(), 15);
        EXPECT_GE(bar.Baseline() - metrics.ascent(), 0) << "the tallest letter";
        EXPECT_LE(bar.Baseline() + metrics.descent(), bar.height()) << "the deepest descender";
    }
}
