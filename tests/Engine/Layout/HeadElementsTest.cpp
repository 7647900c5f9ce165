// What a page says about itself: title, body colours, related links and
// the page icon, the refresh notice, style sheets, NOSCRIPT, and frame
// placeholders.
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/BODY_DocElem.h"
#include "Engine/Layout/HiddenDocElems.h"
#include "Engine/Layout/IMG_DocElem.h"
#include "Engine/Layout/LINK_DocElem.h"
#include "Engine/Layout/LabelDocElems.h"
#include "Engine/Layout/Style.h"
#include "tests/Engine/Layout/PictureTestSupport.h"

namespace {

// Holds what the tests share: the cache is emptied after each one, and DrawnText() reduces a
// drawing to its words, so a test can tell whether head content has leaked onto the page.
class HeadElementsTest : public ::testing::Test {
protected:
    // The cache is one static object for the whole program, so pictures loaded by one test would
    // otherwise still be there for the next.
    void TearDown() override { Cache::cache.ClearAll(); }

    // The words drawn by a full drawing pass, separated by blanks.
    static std::string DrawnText(PicturePage& page)
    {
        std::string text;
        for (const std::string& line : page.Draw()) {
            if (line.rfind("DrawString ", 0) != 0)
                continue;
            // "DrawString x baseline w text"
            size_t at = 0;
            // Each turn moves past one blank: the call's name, x, baseline and width. The rest is
            // taken whole, so a text with blanks of its own, such as a redirect label, stays in
            // one piece. A line with fewer than four blanks would send the search back to the
            // start.
            for (int field = 0; field < 4; field++)
                at = line.find(' ', at) + 1;
            text += (text.empty() ? "" : " ") + line.substr(at);
        }
        return text;
    }
};

// Valid UTF-8 from start to end.
bool WholeUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A byte
        // that cannot start a character, such as a lone 0xA9, gives 0 and is refused.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Tested before the inner loop reads ahead, so a character cut off at the end of the
        // string is refused and never read past.
        if (n == 0 || i + n > s.size())
            return false;
        // The bytes that follow must have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80.
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

}   // namespace

TEST_F(HeadElementsTest, TitleWords)
{
    std::string eAcute = "\xC3\xA9";
    std::string word;
    for (int i = 0; i < 7; i++)
        word += eAcute;   // 14 bytes
    // The three bytes in front shift the two-byte characters so that the limit falls inside one.
    // Without them, 33 words of 15 bytes and two more characters would fill 499 bytes exactly.
    std::string many = "xx ";
    for (int i = 0; i < 40; i++)
        many += word + " ";   // 603 bytes of words with their spaces
    const struct {
        std::string html;
        // Each title word is followed by a blank, the last one too, and runs of white space count
        // as one. Control characters are dropped, while the printable rest of an escape sequence
        // stays. A TITLE without words leaves the pointer null, not an empty string.
        const char* title;   // null: the document has no title
        const char* drawn;   // what the page shows
    } kCases[] = {
        {"<title>one two three</title><p>body", "one two three ", "body"},
        {"<title>  spaced\n\tout  </title>", "spaced out ", ""},
        {"<title></title><p>x", nullptr, "x"},
        {"<p>no title", nullptr, "no title"},
        {"<title>bell\x07 and\x1b[2J</title>", "bell and[2J ", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        PicturePage page(c.html);
        const char* title = page.frame.GetDocument().title;
        if (c.title == nullptr) {
            EXPECT_EQ(title, nullptr);
        } else {
            ASSERT_NE(title, nullptr);
            EXPECT_STREQ(title, c.title);
        }
        EXPECT_EQ(DrawnText(page), c.drawn) << "the title is not on the page";
    }
    // Past the 500-byte buffer the words are dropped at a whole character.
    PicturePage page("<title>" + many + "</title>");
    std::string title = page.frame.GetDocument().title;
    // 3 + 33 * 15 = 498 bytes fit whole; the one byte left of the 499 cannot take the next
    // two-byte character.
    EXPECT_EQ(title.size(), 498u);   // 499 bytes of room; the last character would straddle it
    EXPECT_TRUE(WholeUtf8(title));
    // What is kept must be an unchanged beginning of the words, not just text of the right length.
    EXPECT_EQ(many.compare(0, title.size(), title), 0);
    EXPECT_EQ(DrawnText(page), "");
}

TEST_F(HeadElementsTest, StyleAndNoscriptContent)
{
    PicturePage styled("<style>p { color: red } a > b {}</style><p>shown");
    EXPECT_EQ(DrawnText(styled), "shown");
    auto* style = styled.Elem<STYLE_DocElem>("STYLE");
    ASSERT_NE(style, nullptr);
    EXPECT_NE(style->Hides(), nullptr);
    // The style rules are not kept as hidden text runs: the element has no children at all.
    EXPECT_EQ(style->firstChild, nullptr);

    for (bool scripts : {true, false}) {
        SCOPED_TRACE(scripts);
        ScriptsOn on(scripts);
        PicturePage page("<noscript>without scripts</noscript><p>always");
        // The scripts setting decides whether the content of NOSCRIPT is drawn; the paragraph
        // after it appears either way.
        EXPECT_EQ(DrawnText(page), scripts ? "always" : "without scripts always");
    }
}

TEST_F(HeadElementsTest, BodyColoursReachThePageAndItsText)
{
    PicturePage page("<body bgcolor=\"#102030\" text=\"#ff0000\" link=\"#00ff00\"><p>red <a href=x.html>green</a></body>");
    EXPECT_EQ(page.frame.Calls("SetFrameColor").size(), 1u);
    auto* body = page.Elem<BODY_DocElem>("BODY");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->childStyle, nullptr);
    // The body's colours sit in its childStyle, the style handed to its content, with #102030
    // split into 0x10, 0x20 and 0x30.
    EXPECT_EQ(body->childStyle->bgColor, (rgb_color {0x10, 0x20, 0x30, 0}));
    DocElem* red = nullptr;
    DocElem* green = nullptr;
    // Walks back through the source order from the last element added, to find the two runs by
    // their words.
    for (DocElem* e = page.formatter.LastAdded(); e; e = e->sourcePrev) {
        if (auto* s = dynamic_cast<StrDocElem*>(e)) {
            if (std::strcmp(s->text, "red") == 0)
                red = s;
            if (std::strcmp(s->text, "green") == 0)
                green = s;
        }
    }
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(red->style->color, (rgb_color {255, 0, 0, 0}));
    // Text inside A takes the body's LINK colour and the other text its TEXT colour.
    EXPECT_EQ(green->style->color, (rgb_color {0, 255, 0, 0}));
}

TEST_F(HeadElementsTest, ElevenLinksAndTheIcon)
{
    std::string html;
    for (int i = 0; i < 11; i++)
        html += "<link rel=\"r" + std::to_string(i) + "\" href=\"h" + std::to_string(i) + ".html\">";
    html += "<link rev=\"made\" href=\"author.html\"><link rel=\"ICON\" href=\"favicon.ico\">";
    PicturePage page(html);
    const Document& d = page.frame.GetDocument();
    // The table is full once the r links are in, so neither the eleventh of them nor the REV link
    // after them may raise the count.
    ASSERT_EQ(d.linkCount, Document::kMaxLinks);
    for (int i = 0; i < Document::kMaxLinks; i++) {
        EXPECT_STREQ(d.linkRel[i].String(), ("r" + std::to_string(i)).c_str());
        EXPECT_STREQ(d.linkHref[i].String(), ("h" + std::to_string(i) + ".html").c_str());
    }
    EXPECT_EQ(page.Said("Link : r10 to h10.html\n"), 1) << "reported, then dropped";

    // A LINK without REL takes a slot without a relation name.
    PicturePage rev("<link rev=\"made\" href=\"author.html\"><link href=\"x.css\">");
    EXPECT_EQ(rev.frame.GetDocument().linkCount, 2);
    // REV is not stored as a relation: the slot keeps a null name beside its address. It shows
    // only in the message, which says "no name" when both REL and REV are absent.
    EXPECT_EQ(rev.frame.GetDocument().linkRel[0].String(), nullptr);
    EXPECT_STREQ(rev.frame.GetDocument().linkHref[0].String(), "author.html");
    EXPECT_EQ(rev.Said("Link : made to author.html\n"), 1);
    EXPECT_EQ(rev.Said("Link : no name to x.css\n"), 1);

    // REL has to match "icon" or "shortcut icon" as a whole, in any case, so "iconic" is an
    // ordinary link.
    const struct {
        const char* rel;
        bool icon;
    } kIcons[] = {{"icon", true}, {"SHORTCUT ICON", true}, {"Shortcut Icon", true}, {"iconic", false},
        {"stylesheet", false}};
    for (const auto& c : kIcons) {
        SCOPED_TRACE(c.rel);
        // The index of the case makes each address different, so no case can be served the picture
        // an earlier one left in the cache.
        std::string url = std::string("http://pictures.test/icon-") + std::to_string(&c - kIcons) + ".png";
        PicturePage::ServePicture(url, SolidPicture(32, 32, 0xFF00FF00));
        PicturePage icon(std::string("<link rel=\"") + c.rel + "\" href=\"" + url + "\">");
        icon.Settle();
        const Document& doc = icon.frame.GetDocument();
        // An icon goes to the document's icon and takes no slot; the other relations take one and
        // leave the icon null.
        EXPECT_EQ(doc.linkCount, c.icon ? 0 : 1);
        ASSERT_EQ(doc.icon != nullptr, c.icon);
        if (c.icon) {
            // A BRect includes its right and bottom edges, so 0 to 31 is 32 pixels.
            EXPECT_EQ(doc.icon->Bounds(), BRect(0, 0, 31, 31));
        }
        EXPECT_EQ(icon.Elem<LINK_DocElem>("LINK")->url, nullptr) << "tried once";
    }
    // An icon whose download is over without it is given up.
    PicturePage missing("<link rel=icon href=\"http://pictures.test/nothing.ico\">");
    EXPECT_EQ(missing.Elem<LINK_DocElem>("LINK")->url, nullptr);
    EXPECT_EQ(missing.frame.GetDocument().icon, nullptr);
}

TEST_F(HeadElementsTest, RefreshNoticeIsALinkFollowedOnlyByAClick)
{
    const struct {
        const char* attrs;
        // The notice needs HTTP-EQUIV, not NAME, equal to refresh, and a target that is not empty.
        // "url=" is found in any case and also after other words, and quotes around the target are
        // removed.
        const char* label;   // null: no notice
    } kCases[] = {
        {"http-equiv=\"refresh\" content=\"5; URL=next.html\"", "[Redirect: next.html]"},
        {"http-equiv=\"Refresh\" content=\"0;url=next.html\"", "[Redirect: next.html]"},
        {"HTTP-EQUIV=REFRESH CONTENT=\"2; Url=a/b.html?x=1\"", "[Redirect: a/b.html?x=1]"},
        {"http-equiv=\"refresh\" content=\"1; url='quoted.html'\"", "[Redirect: quoted.html]"},
        {"http-equiv=\"refresh\" content=\"0; then URL=first.html\"", "[Redirect: first.html]"},
        {"http-equiv=\"refresh\" content=\"5\"", nullptr},
        {"http-equiv=\"refresh\" content=\"5; url=\"", nullptr},
        {"http-equiv=\"content-type\" content=\"text/html; url=x.html\"", nullptr},
        {"name=\"refresh\" content=\"0; url=x.html\"", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.attrs);
        PicturePage page(std::string("<meta ") + c.attrs + "><p>text");
        auto* meta = page.Elem<MetaDocElem>("META");
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->IsActive(), c.label != nullptr);
        // Reading the tag must not start a refresh; the notice only offers it.
        EXPECT_EQ(page.frame.refreshes, 0);
        if (c.label == nullptr) {
            // Without a target the element takes up no width, so the text after it is not pushed
            // aside.
            EXPECT_EQ(meta->w, 0);
            EXPECT_EQ(DrawnText(page), "text");
            continue;
        }
        EXPECT_STREQ(meta->label.String(), c.label);
        EXPECT_EQ(meta->w, 7 * int(std::strlen(c.label)) + 3);
        EXPECT_EQ(DrawnText(page), std::string(c.label) + " text");
        ASSERT_NE(meta->childStyle, nullptr);
        EXPECT_TRUE(meta->childStyle->IsLink());
        UrlQuery query;
        EXPECT_TRUE(page.formatter.Select(meta->x + 2, meta->y + 2, ACTION_CLICK, &query));
        std::string label = c.label;
        // "[Redirect: " is 11 characters and the bracket at the end one more, hence 12. The 21
        // characters of "[Redirect: next.html]" leave the 9 of "next.html".
        EXPECT_EQ(query.Url(), label.substr(11, label.size() - 12));
    }
    EXPECT_FALSE(PicturePage("<meta http-equiv=refresh content=\"1;url=x\">").frame.IsWaiting()) << "never by itself";
}

TEST_F(HeadElementsTest, FrameLabels)
{
    std::string longName(60, 'n');
    const struct {
        std::string attrs;
        // ALT goes before NAME, and the source follows in parentheses. With neither of them the
        // source stands alone. A name is cut to 49 characters, so the 60 here lose 11; without a
        // source the parentheses are empty.
        std::string label;
        const char* userName;   // null: none
    } kCases[] = {
        {"src=\"left.html\" name=\"menu\"", "[Frame: menu (left.html)]", "menu"},
        {"src=\"left.html\" name=\"menu\" alt=\"Contents\"", "[Frame: Contents (left.html)]", "Contents"},
        {"src=\"left.html\"", "[Frame: left.html]", nullptr},
        {"name=\"menu\"", "[Frame: menu ()]", "menu"},
        {"src=\"x.html\" name=\"" + longName + "\"", "[Frame: " + longName.substr(0, 49) + " (x.html)]",
            nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.attrs);
        PicturePage page("<frame " + c.attrs + ">");
        auto* frame = page.Elem<FrameDocElem>("FRAME");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->label.String(), c.label);
        EXPECT_EQ(frame->w, 7 * int(c.label.size()));
        // The least width equals the full one, so the label cannot be broken or narrowed.
        EXPECT_EQ(frame->minWidth, frame->w);
        EXPECT_EQ(DrawnText(page), c.label);
        // A frame can be followed only if it has a source. The one with just a name still shows
        // its label but is inactive and has no style of its own for its content.
        bool active = !frame->src.IsEmpty();
        EXPECT_EQ(frame->IsActive(), active);
        EXPECT_EQ(frame->childStyle != nullptr, active);
        if (c.userName != nullptr) {
            EXPECT_STREQ(frame->UserName(), c.userName);
        }
        // Without a source there is no address for a click to put into the query.
        if (!active)
            continue;
        UrlQuery query;
        EXPECT_TRUE(frame->Action(ACTION_CLICK, &query));
        EXPECT_STREQ(query.Url(), frame->src.String());
        EXPECT_EQ(query.name, frame->UserName());
    }
}
