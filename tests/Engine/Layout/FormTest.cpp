// Forms on the fake frame: what a click or Return submits for each kind of
// control, the sizes and looks of the controls, controls without a form,
// reset, radio groups, REQUIRED, and the editing keys of text fields.
#include "Engine/Layout/FORM_DocElem.h"
#include "Engine/Layout/FieldEditor.h"
#include "Engine/Layout/INPUT_DocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Loading/Url.h"
#include "tests/Engine/Layout/FormTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Rows name controls by position and compare the location built by the last click, so a row covers
// both the state the earlier clicks leave and the encoding of what is sent. In the check box rows,
// {0, 1} turns the box on and gives c=1, while {0, 0, 1} turns it on and off again and leaves only
// go=.
TEST(FormTest, ClicksSubmitTheEnabledNamedControlsThatAreOn)
{
    const struct {
        const char* name;
        const char* html;
        // Positions count from 0 in document order and include hidden, disabled and nameless
        // controls. In the row with {6} the seven controls are a, r, b2, the nameless field, h, d
        // and b, so 6 is the second submit button.
        std::vector<int> clicks;   // controls, the last one submits
        const char* sent;          // the GET's location
    } kCases[] = {
        {"GET with q=abc and go=Search",
            "<form action=/s method=get><input name=q value=abc><input type=submit name=go value=Search></form>",
            {1}, "/s?q=abc&go=Search"},
        {"check box clicked once", "<form action=/s><input type=checkbox name=c value=1><input type=submit name=go></form>",
            {0, 1}, "/s?c=1&go="},
        {"check box clicked twice",
            "<form action=/s><input type=checkbox name=c value=1><input type=submit name=go></form>", {0, 0, 1}, "/s?go="},
        {"CHECKED without VALUE sends on",
            "<form action=/s><input type=checkbox name=c checked><input type=submit name=go></form>", {1}, "/s?c=on&go="},
        {"radio boxes of one name exclude each other",
            "<form action=/s><input type=radio name=r value=x checked><input type=radio name=r value=y>"
            "<input type=radio name=t value=z checked><input type=submit name=go></form>",
            {1, 3}, "/s?r=y&t=z&go="},
        {"a chosen radio box stays on", "<form action=/s><input type=radio name=r value=x><input type=submit></form>",
            {0, 0, 1}, "/s?r=x"},
        {"of two radio boxes marked CHECKED the last is on",
            "<form action=/s><input type=radio name=r value=x checked><input type=radio name=r value=y checked>"
            "<input type=submit></form>",
            {2}, "/s?r=y"},
        {"only the button pressed, never reset or plain buttons, never nameless or disabled controls",
            "<form action=/s><input type=submit name=a value=A><input type=reset name=r><input type=button name=b2 value=x>"
            "<input value=unnamed><input type=hidden name=h value=kept><input name=d value=off disabled>"
            "<input type=submit name=b value=B></form>",
            {6}, "/s?h=kept&b=B"},
        {"the text-like types are text fields",
            "<form action=/s><input type=email name=e value=a@b><input type=number name=n value=12>"
            "<input type=date name=d value=2024-01-02><input type=tel name=t value=+1><input type=submit></form>",
            {4}, "/s?e=a%40b&n=12&d=2024-01-02&t=%2B1"},
        {"spaces as + and the action's own query replaced, its fragment kept",
            "<form action=\"/s?old=1#top\"><input type=hidden name=q value=\"two words&more\"><input type=submit></form>",
            {1}, "/s?q=two+words%26more#top"},
        {"a selection list sends its chosen options, a text area its text",
            "<form action=/s><select name=sel><option>One<option selected>Two</select>"
            "<textarea name=ta>area text</textarea><input type=submit></form>",
            {2}, "/s?sel=Two&ta=area+text"},
        {"a BUTTON sends its NAME=VALUE when pressed",
            "<form action=/s><input name=q value=v><button name=act value=go>Go <b>now</b></button>"
            "<button type=button name=other>No</button></form>",
            {1}, "/s?q=v&act=go"},
        {"an image button sends where it was clicked",
            "<form action=/s><input name=q value=v><input type=image name=pic width=40 height=20></form>",
            {1}, "/s?q=v&pic.x=1&pic.y=1"},
        {"a file field without a multipart body sends the file's name",
            "<form action=/s><input type=file name=f><input type=submit></form>", {1}, "/s?f="},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new page for each row keeps check marks and chosen radio boxes of one row out of the
        // next.
        FormPage page(c.html);
        UrlQuery query;
        EXPECT_TRUE(page.Clicks(c.clicks, &query)) << page.err;
        EXPECT_EQ(query.method, kMethodFormGet);
        EXPECT_STREQ(query.Url(), c.sent);
        // A GET submission leaves the parameter list empty because the fields are already encoded
        // into the location; a count above zero would mean they are carried twice.
        EXPECT_EQ(query.nbParams, 0) << "the query is in the location";
    }
}

// The same three fields are posted under each ENCTYPE, so the rows differ only in how the body is
// written. The empty and the unknown ENCTYPE must both give the URL-encoded form.
TEST(FormTest, PostsCarryTheirBodyInTheEncodingTheFormAsks)
{
    // The values hold a space and a bare LF because these are what the encodings treat
    // differently: URL encoding gives + and %0D%0A, while text/plain keeps the space and writes a
    // real CR LF. In each case the single LF of the text area goes out as CR LF.
    const char kFields[] = "<input type=hidden name=a value=\"x y\"><textarea name=t>one\ntwo</textarea>"
                           "<input type=submit name=go value=Go></form>";
    const struct {
        const char* enctype;
        const char* type;      // the start of the Content-Type
        const char* body;      // or, for multipart, a part the body holds
    } kCases[] = {
        {"", "application/x-www-form-urlencoded", "a=x+y&t=one%0D%0Atwo&go=Go"},
        {" enctype=TEXT/PLAIN", "text/plain", "a=x y\r\nt=one\r\ntwo\r\ngo=Go\r\n"},
        {" enctype=multipart/form-data", "multipart/form-data; boundary=",
            "Content-Disposition: form-data; name=\"t\"\r\n\r\none\r\ntwo\r\n"},
        {" enctype=application/unknown", "application/x-www-form-urlencoded", "a=x+y&t=one%0D%0Atwo&go=Go"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.enctype);
        FormPage page(std::string("<form action=/p method=post") + c.enctype + ">" + kFields);
        UrlQuery query;
        // Control 2 is the submit button, after the hidden field and the text area. The click is
        // asserted, since without a submission the checks below would look at a query nobody
        // filled.
        ASSERT_TRUE(page.Click(page.Control(2), &query)) << page.err;
        EXPECT_EQ(query.method, kMethodPost);
        EXPECT_STREQ(query.Url(), "/p");
        // Only the start is compared, because the multipart type goes on with a boundary that the
        // test does not fix.
        EXPECT_EQ(query.postType.compare(0, std::strlen(c.type), c.type), 0) << query.postType;
        // The multipart body contains that boundary too, so one part is searched for inside it;
        // the other two encodings are fully predictable and are compared whole.
        if (query.postType.rfind("multipart/", 0) == 0)
            EXPECT_NE(query.postBody.find(c.body), std::string::npos) << query.postBody;
        else
            EXPECT_EQ(query.postBody, c.body);
        EXPECT_TRUE(query.multiLine) << "the text area holds two lines";
    }
}

// Separates what the form element stores from what is finally sent. For METHOD=put the stored
// method is 0 and a warning is logged, yet the click still submits a GET with q=v in the location.
TEST(FormTest, MethodsOfForms)
{
    const struct {
        const char* method;
        int formMethod;
        int sent;
        bool warns;
    } kCases[] = {
        {"", kMethodFormGet, kMethodFormGet, false},
        {" method=post", kMethodPost, kMethodPost, false},
        {" method=GET", kMethodFormGet, kMethodFormGet, false},
        {" method=put", 0, kMethodFormGet, true},   // a word it does not know is sent as a GET, fields and all
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.method);
        FormPage page(std::string("<form action=/s") + c.method + "><input name=q value=v><input type=submit></form>");
        // Asserted because the next line dereferences the form.
        ASSERT_NE(page.Form(), nullptr);
        EXPECT_EQ(page.Form()->method, c.formMethod);
        // Works in both directions: the warning must appear for the unknown word and must be
        // absent for the others, including a form with no METHOD at all.
        EXPECT_EQ(page.err.find("Warning no submit method for form") != std::string::npos, c.warns);
        UrlQuery query;
        EXPECT_TRUE(page.Click(1, &query));
        EXPECT_EQ(query.method, c.sent);
        // The field has to land where the method puts it: in the body as q=v for a POST, or after
        // the question mark of the location for a GET.
        EXPECT_EQ(c.sent == kMethodPost ? query.postBody : std::string(query.Url()),
            c.sent == kMethodPost ? "q=v" : "/s?q=v");
    }
}

// Past the 50 fields and the 49- and 499-byte names and values of old.
TEST(FormTest, NothingIsCutOrDropped)
{
    // The finished location is about 318,000 characters: 60 fields of a name of 301 or 302
    // characters, an equals sign, 5000 characters of value and an ampersand, then go=Go.
    std::string html = "<form action=/s>";
    const std::string longValue(5000, 'v');
    const std::string longName(300, 'n');
    // The number stands at the end of each name, so a name cut short would lose it and the
    // comparison would fail.
    for (int i = 0; i < 60; i++)
        html += "<input type=hidden name=" + longName + std::to_string(i) + " value=" + longValue + ">";
    html += "<input type=submit name=go value=Go></form>";
    FormPage page(html);
    UrlQuery query;
    // The 60 hidden fields take positions 0 to 59, which makes 60 the submit button.
    ASSERT_TRUE(page.Click(60, &query));
    std::string expected = "/s?";
    for (int i = 0; i < 60; i++)
        expected += longName + std::to_string(i) + "=" + longValue + "&";
    // One side is a std::string, so the texts are compared and not the pointers.
    EXPECT_EQ(query.Url(), expected + "go=Go");
}

// A submission is stopped while an enabled REQUIRED control is empty, and the message names the
// control by its NAME or, without one, by its ID. A disabled control does not block. The selection
// list counts as empty because its chosen option has the value "", although it shows the text
// Pick.
TEST(FormTest, RequiredControlsLeftEmptyStopTheSubmission)
{
    const struct {
        const char* controls;
        const char* said;   // the status line; null: sent
    } kCases[] = {
        {"<input name=q required>", "Not sent: \"q\" must be filled in"},
        {"<input name=q required value=x>", nullptr},
        {"<input id=who required>", "Not sent: \"who\" must be filled in"},
        {"<input type=checkbox name=agree required>", "Not sent: \"agree\" must be filled in"},
        {"<textarea name=t required></textarea>", "Not sent: \"t\" must be filled in"},
        {"<select name=s required><option value=\"\">Pick<option>A</select>", "Not sent: \"s\" must be filled in"},
        {"<input name=q required disabled>", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.controls);
        FormPage page(std::string("<form action=/s>") + c.controls + "<input type=submit name=go></form>");
        UrlQuery query;
        // Each row has one control in front, so position 1 is the submit button.
        bool sent = page.Click(page.Control(1), &query);
        EXPECT_EQ(sent, c.said == nullptr) << page.err;
        if (c.said != nullptr) {
            // A stopped submission must leave the query without any location, otherwise a caller
            // could still load a page from it.
            EXPECT_EQ(query.Url(), nullptr);
            ASSERT_FALSE(page.frame.messages.empty());
            // The refusal has to be the latest status message, and the next check wants the same
            // words in the error output.
            EXPECT_EQ(page.frame.messages.back(), c.said);
            EXPECT_NE(page.err.find(c.said), std::string::npos);
        }
    }
}

TEST(FormTest, SizesInPixels)
{
    // The fake frame: 7 pixels a byte (and an average character), 16
    // high. A line box is 16 + 2 x (2 bevel + 1 room) = 22 high.
    const struct {
        // All these controls stand outside a form, so their sizes must not depend on having one.
        // Absurd values are held to a limit: SIZE=99999999 counts as 1000 characters, giving 1000
        // x 7 + 8 = 7008 pixels, and a button's WIDTH and HEIGHT stop at 10000.
        const char* html;
        int w;
        int h;
    } kCases[] = {
        {"<input name=q>", 20 * 7 + 8, 22},               // 20 characters without SIZE
        {"<input type=TEXT size=5>", 5 * 7 + 8, 22},
        {"<input type=search size=20>", 20 * 7 + 8, 22},
        {"<input width=120>", 120, 22},                   // WIDTH in pixels, without SIZE
        {"<input size=99999999>", 1000 * 7 + 8, 22},
        {"<input type=submit name=go>", 6 * 7 + 16, 22},  // "Submit"
        {"<input type=reset value=Clear width=200 height=40>", 200, 40},
        {"<input type=submit width=99999999 height=99999999>", 10000, 10000},
        {"<input type=checkbox>", 13 + 6, 13},            // 13 x 13 and 3 pixels each side
        {"<input type=radio>", 13 + 6, 13},
        {"<input type=file name=f>", 9 * 7 + 16 + 4 + 20 * 7, 22},   // "Browse..." and 20 characters
        {"<input type=hidden>", 0, 0},
        {"<input type=image width=10 height=25>", 10, 25},
        {"<button>Send it</button>", 7 * 7 + 16, 22},
        {"<select><option>One<option>Three</select>", 5 * 7 + 8 + 20, 22},   // the widest and the arrow
        {"<select size=3><option>One<option>Three<option>x<option>y</select>", 5 * 7 + 8 + 10, 3 * 18 + 4},
        {"<select multiple><option>One</select>", 3 * 7 + 8, 4 * 18 + 4},
        {"<textarea></textarea>", 20 * 7 + 8 + 8, 2 * 16 + 6},                // 2 x 20 and the bar's room
        {"<textarea rows=5 cols=10></textarea>", 10 * 7 + 8 + 8, 5 * 16 + 6},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        FormPage page(c.html);
        DocElem* e = page.ControlElement(0);
        // Type=hidden must still yield an element, of size 0 by 0, so a null here is a failure for
        // that row as well.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->w, c.w);
        EXPECT_EQ(e->h, c.h);
    }
}

// Check and radio boxes must follow the height of the surrounding text and not stay at 13 pixels.
// The ordinary fake frame reports one fixed height and cannot show this, hence the subclass.
TEST(FormTest, BoxesScaleWithTheirFont)
{
    // A frame whose text is as high as the style's size says.
    class ScalingFrame : public FakeFrame {
    public:
        // The base class still works out the width; only the height is replaced. A style size of
        // 12 gives 12 x 4 / 3 = 16, and a missing style or a size of 0 also falls back to 16.
        void StringDim(const char* text, const Style* s, int* width, int* height) override
        {
            FakeFrame::StringDim(text, s, width, height);
            *height = s != nullptr && s->size > 0 ? s->size * 4 / 3 : 16;
        }
    };
    const char* const kCases[] = {"<input type=checkbox>", "<h1><input type=radio></h1>", "<h6><input type=checkbox>"};
    for (const char* html : kCases) {
        SCOPED_TRACE(html);
        // Declared before the formatter so that it is destroyed after it; the formatter is
        // attached to this frame and must not outlive it.
        ScalingFrame frame;
        DocFormater formatter;
        ParseQuietly(formatter, html);
        // Keeps the output of the layout out of the test log. GoogleTest allows one capture of
        // each stream at a time, so both must be ended below before the next round starts them
        // again.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        formatter.AttachToFrame(&frame);
        formatter.format();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        INPUT_DocElem* box = nullptr;
        // Walks the elements backwards from the last one added. Each page has a single INPUT, so
        // the overwriting assignment can only find that one.
        for (DocElem* e = formatter.LastAdded(); e != nullptr; e = e->sourcePrev)
            if (auto* i = dynamic_cast<INPUT_DocElem*>(e))
                box = i;
        ASSERT_NE(box, nullptr);
        // 13 pixels for the 16 of the 12-pixel font, rounded.
        int size = box->style->size;
        // Adding 8 before dividing by 16 rounds to the nearest pixel. Size 12 gives (13 x 16 + 8)
        // / 16 = 13, and a size of 24 would give (13 x 32 + 8) / 16 = 26.
        EXPECT_EQ(box->h, size > 0 ? (13 * (size * 4 / 3) + 8) / 16 : 13);
        // The margin of 3 pixels on each side does not scale with the font.
        EXPECT_EQ(box->w, box->h + 6);
    }
}

// Judges looks by the drawing calls the fake frame records. The page is redrawn after each change
// of state, and the counts build on the clicks before them, so the order of the steps matters.
TEST(FormTest, BoxesShowACheckMarkOrADotAndTheFocusARing)
{
    FormPage page("<input type=checkbox name=c><input type=radio name=r><input name=t>");
    // Clears the log first, so the count belongs to this one drawing of the page and not to
    // earlier ones.
    auto drawn = [&page](const char* prefix) {
        page.frame.ClearLog();
        page.formatter.Draw(false);
        return page.frame.Calls(prefix).size();
    };
    EXPECT_EQ(drawn("DrawLine"), 0u) << "no mark on an unchecked box, no dot";
    EXPECT_EQ(drawn("FillCircle"), 2u) << "a radio box's ring and its inside";
    UrlQuery ignored;
    page.Click(0, &ignored);
    EXPECT_EQ(drawn("DrawLine"), 2u) << "a check mark's two strokes";
    page.Click(1, &ignored);
    page.frame.ClearLog();
    page.formatter.Draw(false);
    std::vector<std::string> lines = page.frame.Calls("DrawLine");
    // Two strokes from the box checked earlier plus one line for the radio dot. Asserted because
    // the third entry is read below.
    ASSERT_EQ(lines.size(), 3u);
    const DocElem* radio = page.ControlElement(1);
    char dot[64];
    // The dot is a line of no length, with equal start and end, and a pen 6 wide. Its centre lies
    // 3 pixels of margin plus 6 from the left edge, as 6 is the middle of the 13 pixels numbered 0
    // to 12.
    std::snprintf(dot, sizeof dot, "DrawLine %d %d %d %d 6", radio->x + 3 + 6, radio->y + 6, radio->x + 3 + 6, radio->y + 6);
    EXPECT_EQ(lines[2], dot) << "a round dot in the middle of the radio box";
    // The focused text field has a ring one pixel outside its box.
    DocElem* field = page.Control(2)->Element();
    // The click is made for the focus it gives; nothing is submitted.
    page.Click(field, &ignored);
    page.frame.ClearLog();
    page.formatter.Draw(false);
    char ring[80];
    // Starting one pixel up and left and adding 2 to both dimensions leaves one pixel free on
    // every side of the field.
    std::snprintf(ring, sizeof ring, "DrawRect %d %d %d %d 1", field->x - 1, field->y - 1, field->w + 2, field->h + 2);
    EXPECT_EQ(page.frame.Calls(ring).size(), 1u);
}

// A control without a form must still be laid out and drawn, and pressing it must do nothing
// harmful. The second page checks that a closed form no longer collects the controls that follow
// it.
TEST(FormTest, ControlsOutsideAFormAreDrawnButSubmitNothing)
{
    const char* const kPages[] = {
        "<p>no form <input type=submit name=go value=Go>",
        "<form action=/a><input name=in></form><input type=submit name=go value=Go>",   // after a closed form
    };
    for (const char* html : kPages) {
        SCOPED_TRACE(html);
        FormPage page(html);
        // Picks the submit button on both pages: it is the only input of the first, and the second
        // one after the form's field on the other.
        INPUT_DocElem* button = page.Input(page.Input(1) != nullptr ? 1 : 0);
        EXPECT_EQ(button->form, nullptr);
        EXPECT_NE(page.err.find("ERROR : did not Found container FORM"), std::string::npos);
        page.frame.ClearLog();
        page.formatter.Draw(false);
        EXPECT_FALSE(page.frame.Calls("DrawBorder3D").empty());
        UrlQuery query;
        EXPECT_FALSE(page.Click(button, &query));
        EXPECT_EQ(query.Url(), nullptr);
    }
    // Inside a form never closed, below other elements.
    FormPage open("<form action=/a><p>text <b>bold <input name=in></b> <select name=s></select>");
    // The search for the form has to climb through the B and P elements around the field, and a
    // missing end tag must not prevent it from succeeding.
    EXPECT_EQ(open.Input(0)->form, open.Form());
    EXPECT_EQ(open.Control(1)->form, open.Form());
}

// Changes every kind of control, submits to prove the changes took hold, then resets and submits
// again. The controls are numbered 0 text, 1 check box, 2 and 3 radio boxes, 4 list, 5 text area,
// 6 reset, 7 submit.
TEST(FormTest, ResetRestoresEveryControlAndLoadsNothing)
{
    FormPage page("<form action=/s><input name=q value=start><input type=checkbox name=c>"
                  "<input type=radio name=r value=x checked><input type=radio name=r value=y>"
                  "<select name=s><option>A<option selected>B</select><textarea name=t>first</textarea>"
                  "<input type=reset><input type=submit name=go></form>");
    UrlQuery ignored;
    page.Click(0, &ignored);
    // End puts the caret behind "start", so typing "ed" makes "started".
    page.Key(PageKey::kEnd);
    page.Key(PageKey::kText, "ed");
    page.Click(1, &ignored);
    page.Click(3, &ignored);
    page.Click(4, &ignored);   // opens the list
    // The list opens on B, its SELECTED option; Up moves to A and Return chooses it.
    page.Key(PageKey::kUp);
    page.Key(PageKey::kReturn);
    page.Click(5, &ignored);
    // No End is pressed here, and the expected "more first" shows the text going in at the start
    // of the area.
    page.Key(PageKey::kText, "more ");
    UrlQuery changed;
    // Without this first submission, the check after the reset would also pass if none of the
    // edits had worked.
    ASSERT_TRUE(page.Click(7, &changed));
    EXPECT_STREQ(changed.Url(), "/s?q=started&c=on&r=y&s=A&t=more+first&go=");
    UrlQuery reset;
    // Reset must not count as a submission: the click returns false and leaves no location.
    EXPECT_FALSE(page.Click(6, &reset));
    EXPECT_EQ(reset.Url(), nullptr);
    UrlQuery query;
    ASSERT_TRUE(page.Click(7, &query));
    // The markup's own state is back: c is absent again because the check box was not CHECKED, and
    // B returns although A was chosen by key.
    EXPECT_STREQ(query.Url(), "/s?q=start&r=x&s=B&t=first&go=");
}

// Return acts as the form's first submit button, a BUTTON or an image button would, including the
// name and value that button sends. A disabled submit button stops it, and with no button at all
// two text fields are enough to stop it.
TEST(FormTest, ReturnInAFieldSubmitsAsTheDefaultButtonWould)
{
    const struct {
        const char* html;
        // An image button reached by Return sends the point 0,0, as there is no mouse position; a
        // real click on one sends 1,1 in the click test.
        const char* sent;   // null: nothing
    } kCases[] = {
        {"<form action=/s><input name=q value=v><input type=submit name=b1 value=1><input type=submit name=b2></form>",
            "/s?q=v&b1=1"},
        {"<form action=/s><input name=q value=v><button name=b value=x>B</button></form>", "/s?q=v&b=x"},
        {"<form action=/s><input name=q value=v><input type=image name=i></form>", "/s?q=v&i.x=0&i.y=0"},
        // Without a button: the form's only text field sends it.
        {"<form action=/s><input name=q value=v><input type=checkbox name=c checked></form>", "/s?q=v&c=on"},
        {"<form action=/s><input name=q><input name=r></form>", nullptr},
        {"<form action=/s><input name=q value=v><input type=submit disabled></form>", nullptr},
        {"<input name=q>", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        FormPage page(c.html);
        // Tab moves the focus to the first control, which is the text field in each row.
        page.Key(PageKey::kTab);
        UrlQuery query;
        // When nothing is sent the key is still reported as kChanged, so the two outcomes are told
        // apart by the result and not only by the query.
        EXPECT_EQ(page.Key(PageKey::kReturn, nullptr, &query),
            c.sent ? DocFormater::KeyResult::kSubmit : DocFormater::KeyResult::kChanged);
        if (c.sent != nullptr) {
            EXPECT_STREQ(query.Url(), c.sent);
        }
    }
}

TEST(FormTest, TextFieldKeys)
{
    // Each line: the keys from a field holding "one two three" with its
    // caret at the end, and what the field then holds with its caret (|)
    // and selection ([ ]).
    const struct {
        const char* name;
        std::vector<FormPage::KeyStep> keys;
        // The caret mark stands at the end of the selection that moves. "one two thr|[ee]" means
        // the caret went left over "ee" while the anchor stayed at the end; "[one two three]|" has
        // the caret behind the text.
        const char* field;
        const char* copied;
    } kCases[] = {
        {"Ctrl+Left twice", {{PageKey::kLeft, kKeyControl}, {PageKey::kLeft, kKeyControl}}, "one |two three", ""},
        {"Ctrl+Left then Ctrl+Right", {{PageKey::kHome, 0}, {PageKey::kRight, kKeyControl}}, "one| two three", ""},
        {"Shift+Left selects", {{PageKey::kLeft, kKeyShift}, {PageKey::kLeft, kKeyShift}}, "one two thr|[ee]", ""},
        {"Shift+Home selects to the start", {{PageKey::kLeft, 0}, {PageKey::kHome, kKeyShift}}, "|[one two thre]e", ""},
        {"typing replaces the selection",
            {{PageKey::kLeft, kKeyControl | kKeyShift}, {PageKey::kText, 0, "3"}}, "one two 3|", ""},
        {"Ctrl+Backspace deletes a word", {{PageKey::kBackspace, kKeyControl}}, "one two |", ""},
        {"Left from a selection lands on its start",
            {{PageKey::kLeft, kKeyControl | kKeyShift}, {PageKey::kLeft, 0}}, "one two |three", ""},
        {"Ctrl+A and copy", {{PageKey::kSelectAll, 0}, {PageKey::kCopy, 0}}, "[one two three]|", "one two three"},
        {"cut and paste at the start",
            {{PageKey::kLeft, kKeyControl | kKeyShift}, {PageKey::kCut, 0}, {PageKey::kHome, 0},
                {PageKey::kPaste, 0, "three\n"}},
            "three|one two ", "three"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FormPage page("<input name=q value=\"one two three\">");
        page.formatter.Focus(page.Input(0));
        page.Key(PageKey::kEnd);
        // Lives outside the key loop because in the cut and paste row the text taken by the cut
        // must still be there after Home and the paste. That row also pastes "three" with a line
        // break, which a one-line field drops.
        std::string copied;
        // The arguments of Key come in another order than the members of a step: text before
        // modifiers, with the unused query between them.
        for (const FormPage::KeyStep& k : c.keys)
            page.Key(k.key, k.text, nullptr, k.modifiers, &copied);
        EXPECT_EQ(page.FieldText(page.Input(0)), c.field);
        EXPECT_EQ(copied, c.copied);
    }
    // A password field copies nothing out; a read-only one moves but does
    // not change.
    FormPage secret("<input type=password name=p value=abc><input name=r value=fixed readonly>");
    secret.formatter.Focus(secret.Input(0));
    std::string copied;
    secret.Key(PageKey::kSelectAll);
    secret.Key(PageKey::kCopy, nullptr, nullptr, 0, &copied);
    EXPECT_EQ(copied, "");
    secret.formatter.Focus(secret.Input(1));
    // Typing into a read-only field is consumed without effect, so the result is kUsed; moving the
    // caret needs a redraw and gives kChanged, even though the value stays the same.
    EXPECT_EQ(secret.Key(PageKey::kText, "x"), DocFormater::KeyResult::kUsed);
    EXPECT_EQ(secret.Key(PageKey::kLeft), DocFormater::KeyResult::kChanged);
    EXPECT_EQ(secret.Input(1)->value, "fixed");
}

// TakesKey depends on what has the focus and on the modifiers. A text field claims Ctrl+Left for
// its caret, but a focused check box does not, so the window's shortcut works there.
TEST(FormTest, TheWindowsShortcutsLeaveAFocusedFieldItsKeys)
{
    FormPage page("<input name=q><input type=checkbox name=c><a href=/x>link</a>");
    EXPECT_FALSE(page.formatter.TakesKey(PageKey::kLeft, kKeyControl)) << "nothing focused: Ctrl+Left goes back";
    page.formatter.Focus(page.Input(0));
    EXPECT_TRUE(page.formatter.TakesKey(PageKey::kLeft, kKeyControl));
    EXPECT_TRUE(page.formatter.TakesKey(PageKey::kCopy, 0));
    EXPECT_FALSE(page.formatter.TakesKey(PageKey::kLeft, kKeyAlt)) << "Alt+Left still goes back";
    EXPECT_FALSE(page.formatter.TakesKey(PageKey::kDown, 0)) << "a one-line field lets the page scroll";
    page.formatter.Focus(page.Input(1));
    EXPECT_FALSE(page.formatter.TakesKey(PageKey::kLeft, kKeyControl));
    EXPECT_TRUE(page.formatter.TakesKey(PageKey::kText, 0));
}

TEST(FormTest, FieldsDrawTheirTextCaretPlaceholderAndBullets)
{
    // SIZE=5: 35 pixels, five characters, of text are shown from x = 4.
    FormPage page("<input name=a size=5 value=abcdefghij><input type=password name=p size=5 value=xyz>"
                  "<input name=e size=5 placeholder=Name>");
    INPUT_DocElem* a = page.Input(0);
    // Keeps only text and rectangle calls, in drawing order, so the checks can use positions.
    // Borders and other calls would shift them.
    auto drawn = [&page]() {
        page.frame.ClearLog();
        page.formatter.Draw(false);
        std::vector<std::string> calls;
        for (const std::string& c : page.frame.log)
            if (c.compare(0, 10, "DrawString") == 0 || c.compare(0, 8, "DrawRect") == 0)
                calls.push_back(c);
        return calls;
    };
    // The text is drawn on the pen of a 16-pixel line 3 pixels below the top:
    // 3 + 16 - 16 / 5 + 3 = 19.
    std::vector<std::string> calls = drawn();
    // Exactly three means one text per field and no rectangle: without focus there is neither a
    // caret nor a focus ring.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "DrawString 4 19 35 abcde") << "the start of an unfocused field";
    // The fake frame counts bytes, and a bullet takes three in UTF-8, so two would need 42 of the
    // 35 pixels. The fields are 5 x 7 + 8 = 43 wide and touch, which puts the texts at 4, 47 and
    // 90.
    EXPECT_EQ(calls[1], "DrawString 47 19 35 \xE2\x80\xA2") << "one bullet (21 pixels) fits";
    EXPECT_EQ(calls[2], "DrawString 90 19 35 Name") << "the placeholder of an empty field";
    page.formatter.Focus(a);
    page.Key(PageKey::kEnd);
    calls = drawn();
    // At least three, because the focus adds rectangles to the three texts.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "DrawString 4 19 35 fghij") << "the caret at the end stays in view";
    // The view has scrolled by five characters, so the caret stands at 4 + 5 x 7 = 39. It is drawn
    // directly after the text of its own field.
    EXPECT_EQ(calls[1], "DrawRect 39 3 1 16 0") << "the caret after five characters";
    page.Key(PageKey::kHome);
    calls = drawn();
    EXPECT_EQ(calls[0], "DrawString 4 19 35 abcde");
    EXPECT_EQ(calls[1], "DrawRect 4 3 1 16 0");
}

// Caret and anchor are byte offsets, but every move and deletion must step over a whole UTF-8
// character. The editor works on the caller's variables, and its methods return false when there
// was nothing to do. The steps form one chain, each starting from the text and caret the last one
// left.
TEST(FormTest, FieldEditorKeepsCharactersWhole)
{
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one
    // of them.
    std::string text = "a\xC3\xA9" "b";   // a, e acute (two bytes), b
    size_t caret = text.size();
    size_t anchor = caret;
    FieldEditor edit(&text, &caret, &anchor);
    EXPECT_TRUE(edit.Left());
    // Left went from offset 4 to 3, in front of b; Backspace now removes both bytes of the
    // accented letter and leaves the caret at 1.
    EXPECT_TRUE(edit.Backspace());
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(caret, 1u);
    // Six bytes go in: three for the euro sign, the line break, the control character and x. Here
    // -1 sets no limit on the length.
    EXPECT_TRUE(edit.Insert("\xE2\x82\xAC\n\x01x", 6, -1));   // the euro sign; the controls are dropped
    EXPECT_EQ(text, "a\xE2\x82\xAC" "xb");
    EXPECT_TRUE(edit.Left());
    EXPECT_TRUE(edit.Delete());
    EXPECT_EQ(text, "a\xE2\x82\xAC" "b");
    EXPECT_TRUE(edit.Home());
    EXPECT_FALSE(edit.Left());
    EXPECT_FALSE(edit.Backspace());
    EXPECT_TRUE(edit.End());
    EXPECT_FALSE(edit.Delete());
    // MAXLENGTH counts characters: three fit, then nothing; a selection
    // makes room for what replaces it.
    EXPECT_TRUE(edit.Insert("\xC3\xA9\xC3\xA9", 4, 4));
    EXPECT_EQ(text, "a\xE2\x82\xAC" "b\xC3\xA9");
    EXPECT_FALSE(edit.Insert("z", 1, 4));
    // The text is a single word, so this selects all of it back to the start. That frees all four
    // places, and "zz" goes in where "z" was refused before.
    EXPECT_TRUE(edit.WordLeft(true));
    EXPECT_TRUE(edit.Insert("zz", 2, 4));
    EXPECT_EQ(text, "zz");
    // A multi-line editor keeps line breaks, as LF.
    std::string lines;
    size_t at = 0;
    size_t other = 0;
    FieldEditor multi(&lines, &at, &other, true);
    // The pair CR LF becomes one line break and a lone CR becomes one too, while the tab is kept.
    // Eight bytes go in and seven remain.
    EXPECT_TRUE(multi.Insert("a\r\nb\rc\td", 8, -1));
    EXPECT_EQ(lines, "a\nb\nc\td");
}
