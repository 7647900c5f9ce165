#include "Engine/Browsing/Document.h"
#include "UI/LinkBarView.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

TEST(LinkBarTest, RelationsSideBySide)
{
    LinkBarView bar;
    EXPECT_TRUE(bar.Layout().empty()) << "nothing before the first page";
    Document d;
    bar.AddLinkFromDocument(&d);
    EXPECT_TRUE(bar.Layout().empty()) << "a page without LINK elements";

    d.linkCount = 3;
    d.linkRel[0].SetTo("stylesheet");
    // linkRel[1] stays empty: a LINK without REL takes no room.
    d.linkRel[2].SetTo("icon");
    auto shown = bar.Layout();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, 3);
    EXPECT_EQ(shown[0].second, "stylesheet");
    EXPECT_EQ(shown[1].first, 3 + QFontMetrics(bar.font()).horizontalAdvance("stylesheet") + 5);
    EXPECT_EQ(shown[1].second, "icon");

    d.linkCount = 99;   // never read past the table
    EXPECT_EQ(bar.Layout().size(), 2u);
    bar.AddLinkFromDocument(nullptr);
    EXPECT_TRUE(bar.Layout().empty());
}
