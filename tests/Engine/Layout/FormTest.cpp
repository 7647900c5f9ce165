// Forms on the fake frame: what a click submits, the kinds and sizes of
// inputs, inputs without a form, reset, radio groups, and the keyboard:
// focus, editing, Tab and Return.
#include "Engine/Layout/FORM_DocElem.h"
#include "Engine/Layout/FieldEditor.h"
#include "Engine/Layout/INPUT_DocElem.h"
#include "Engine/Loading/Url.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds typed lookups and user input to Page, whose constructors it inherits, so that a test loads
// HTML and then acts on it. Click and Key append what they print to the page's own out and err,
// which therefore keep the messages of loading too.
struct FormPage : Page {
    using Page::Page;

    // Inputs count from 0 in document order, with hidden and reset ones included: in a page with
    // submit, reset, nameless, hidden and submit, the last is Input(4). The cast gives null for a
    // missing element, which some tests rely on to see how many inputs there are.
    INPUT_DocElem* Input(int n) const { return dynamic_cast<INPUT_DocElem*>(Elem("INPUT", n)); }
    FORM_DocElem* Form(int n = 0) const { return dynamic_cast<FORM_DocElem*>(Elem("FORM", n)); }

    // A click inside e; what it wrote goes to out and err.
    bool Click(const DocElem* e, UrlQuery* query)
    {
        // Google Test allows one stdout capture at a time, so each capture started here must be
        // collected before the next Click, Key or test starts another.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Aims one pixel inside the top left corner, which even a 12 by 12 check box covers. The
        // element is dereferenced, so it must not be null.
        bool r = formatter.Select(e->x + 1, e->y + 1, ACTION_CLICK, query);
        out += testing::internal::GetCapturedStdout();
        err += testing::internal::GetCapturedStderr();
        return r;
    }
    // A literal 0, as in Click(0, &query), picks this overload: an exact int match beats turning 0
    // into a null element pointer.
    bool Click(int input, UrlQuery* query) { return Click(Input(input), query); }
    // Clicks the inputs in order; the result and query of the last click.
    bool Clicks(const std::vector<int>& inputs, UrlQuery* query)
    {
        // Stops before the last input, whose result is the one that counts. The list must not be
        // empty, since back() is read below.
        for (size_t i = 0; i + 1 < inputs.size(); i++) {
            // A fresh query for each earlier click keeps whatever it receives out of the query the
            // test compares.
            UrlQuery ignored;
            Click(inputs[i], &ignored);
        }
        return Click(inputs.back(), query);
    }
    // Returns the formatter's verdict on the key and adds its stdout to out. Unlike Click it does
    // not capture stderr, so err stays as it was.
    DocFormater::KeyResult Key(PageKey key, const char* text = nullptr, UrlQuery* query = nullptr)
    {
        // Stands in when the caller passes no query, so that KeyDown gets a valid one to fill even
        // if the key submits a form.
        UrlQuery local;
        testing::internal::CaptureStdout();
        DocFormater::KeyResult r = formatter.KeyDown(key, text, query != nullptr ? query : &local);
        out += testing::internal::GetCapturedStdout();
        return r;
    }
};

// Joins "name=value" strings with "&" so that a case can state its fields as one string. The
// separator is left out while the result is still empty: {"q=abc", "go=Search"} gives
// "q=abc&go=Search", and no parameters give "".
std::string Joined(const std::vector<std::string>& params)
{
    std::string s;
    for (const std::string& p : params)
        s += (s.empty() ? "" : "&") + p;
    return s;
}

}   // namespace

TEST(FormTest, ClicksSubmitTheNamedFieldsThatAreOn)
{
    // A control without VALUE is sent with an empty one: a checked box gives "c=", and a named
    // button gives "go=" although it is drawn as "Submit". A button without a name adds nothing,
    // as in the case that expects just "r=x".
    const struct {
        const char* name;
        const char* html;
        // Numbers for FormPage::Input. {0, 0, 1} toggles the check box on and off again before the
        // button is clicked, so "c" is missing from the result.
        std::vector<int> clicks;   // inputs, the last one submits
        const char* params;
    } kCases[] = {
        {"GET with q=abc and go=Search",
            "<form action=/s method=get><input name=q value=abc><input type=submit name=go value=Search></form>",
            {1}, "q=abc&go=Search"},
        {"check box clicked once", "<form action=/s><input type=checkbox name=c value=1><input type=submit name=go></form>",
            {0, 1}, "c=1&go="},
        {"check box clicked twice",
            "<form action=/s><input type=checkbox name=c value=1><input type=submit name=go></form>", {0, 0, 1}, "go="},
        {"CHECKED starts on", "<form action=/s><input type=checkbox name=c checked><input type=submit name=go></form>",
            {1}, "c=&go="},
        {"radio boxes of one name exclude each other",
            "<form action=/s><input type=radio name=r value=x checked><input type=radio name=r value=y>"
            "<input type=radio name=t value=z checked><input type=submit name=go></form>",
            {1, 3}, "r=y&t=z&go="},
        {"a chosen radio box stays on", "<form action=/s><input type=radio name=r value=x><input type=submit></form>",
            {0, 0, 1}, "r=x"},
        {"of two radio boxes marked CHECKED the last is on",
            "<form action=/s><input type=radio name=r value=x checked><input type=radio name=r value=y checked>"
            "<input type=submit></form>",
            {2}, "r=y"},
        {"only the clicked one of two buttons, never reset, never nameless fields",
            "<form action=/s><input type=submit name=a value=A><input type=reset name=r>"
            "<input value=unnamed><input type=hidden name=h value=kept><input type=submit name=b value=B></form>",
            {4}, "h=kept&b=B"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FormPage page(c.html);
        UrlQuery query;
        EXPECT_TRUE(page.Clicks(c.clicks, &query));
        // The fields travel in params; the URL stays the bare ACTION, with no "?" added.
        EXPECT_STREQ(query.Url(), "/s");
        EXPECT_EQ(Joined(query.params), c.params);
        // The query keeps its count apart from the vector, and the two must agree.
        EXPECT_EQ(query.nbParams, int(query.params.size()));
    }
}

TEST(FormTest, MethodsOfForms)
{
    const struct {
        const char* method;
        // What the form element keeps, against what the query carries on submitting. They differ
        // for method=put: the form holds 0 while the query says kMethodFormGet.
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
        ASSERT_NE(page.Form(), nullptr);
        EXPECT_EQ(page.Form()->method, c.formMethod);
        // Checked before the click, so the warning must come from loading the page. Comparing with
        // c.warns also demands that the known methods stay silent.
        EXPECT_EQ(page.err.find("Warning no submit method for form") != std::string::npos, c.warns);
        UrlQuery query;
        EXPECT_TRUE(page.Click(1, &query));
        EXPECT_EQ(query.method, c.sent);
        EXPECT_EQ(Joined(query.params), "q=v");
    }
}

// Past the 50 fields and the 49- and 499-byte names and values of old.
TEST(FormTest, NothingIsCutOrDropped)
{
    std::string html = "<form action=/s>";
    const std::string longValue(5000, 'v');
    const std::string longName(300, 'n');
    // The number at the end keeps the names distinct. The last field has a name of 302 bytes and a
    // value of 5000, so its parameter is 5303 bytes long with the "=".
    for (int i = 0; i < 60; i++)
        html += "<input type=hidden name=" + longName + std::to_string(i) + " value=" + longValue + ">";
    html += "<input type=submit name=go value=Go></form>";
    FormPage page(html);
    UrlQuery query;
    // Hidden inputs take numbers 0 to 59, which makes the button number 60.
    ASSERT_TRUE(page.Click(60, &query));
    // 60 hidden fields and the clicked button. An assertion, because the indexing below would run
    // past a shorter vector.
    ASSERT_EQ(query.params.size(), 61u);
    EXPECT_EQ(query.params[59], longName + "59=" + longValue);
    EXPECT_EQ(query.params[60], "go=Go");
}

TEST(FormTest, KindsAndSizes)
{
    // The fake frame measures 7 pixels per byte, 16 high: fields are 26
    // high, as buttons of that font.
    const struct {
        const char* html;
        int kind;
        int w;
        int h;
        // Null means that the label is not compared, not that it must be empty.
        const char* label;
    } kCases[] = {
        {"<input name=q>", INPUT_DocElem::kText, 50, 26, nullptr},
        {"<input type=TEXT size=20>", INPUT_DocElem::kText, 7 * 20 + 20, 26, nullptr},   // 10 digits: 70 pixels
        {"<input width=120>", INPUT_DocElem::kText, 120, 26, nullptr},
        {"<input type=search>", INPUT_DocElem::kText, 50, 26, nullptr},
        {"<input type=submit name=go>", INPUT_DocElem::kSubmit, 6 * 7 + 20, 26, "Submit"},
        {"<input type=reset value=Clear width=200 height=40>", INPUT_DocElem::kReset, 200, 40, "Clear"},
        {"<input type=checkbox>", INPUT_DocElem::kCheckbox, 12, 12, nullptr},
        {"<input type=radio>", INPUT_DocElem::kRadio, 12, 12, nullptr},
        {"<input type=image width=10 height=25>", INPUT_DocElem::kImage, 30, 25, nullptr},
        {"<input type=hidden>", INPUT_DocElem::kHidden, 0, 0, nullptr},
        {"<input type=colour>", INPUT_DocElem::kUnknown, 20, 12, "Ooops Engine/FormsDocElem"},
        {"<input type=submit width=99999999 height=99999999>", INPUT_DocElem::kSubmit, 10000, 10000, "Submit"},
        {"<input size=99999999>", INPUT_DocElem::kText, 7 * 1000 + 20, 26, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        FormPage page(c.html);
        INPUT_DocElem* input = page.Input(0);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->kind, c.kind);
        EXPECT_EQ(input->w, c.w);
        EXPECT_EQ(input->h, c.h);
        if (c.label != nullptr) {
            EXPECT_STREQ(input->Text(), c.label);
        }
    }
    // Being a password is a flag of its own beside kind, so it is tested apart from the table.
    FormPage password("<input type=password value=abc>");
    EXPECT_TRUE(password.Input(0)->password);
}

TEST(FormTest, InputsOutsideAFormAreDrawnButSubmitNothing)
{
    const char* const kPages[] = {
        "<p>no form <input type=submit name=go value=Go>",
        "<form action=/a><input name=in></form><input type=submit name=go value=Go>",   // after a closed form
    };
    for (const char* html : kPages) {
        SCOPED_TRACE(html);
        FormPage page(html);
        // The second page has its stray button after the form's own field, as input 1; the first
        // page has just input 0.
        INPUT_DocElem* button = page.Input(page.Input(1) != nullptr ? 1 : 0);
        EXPECT_EQ(button->form, nullptr);
        EXPECT_NE(page.err.find("ERROR : did not Found container FORM"), std::string::npos);
        // Drops the calls recorded so far, so that the border found below must come from this
        // Draw.
        page.frame.ClearLog();
        page.formatter.Draw(false);
        EXPECT_FALSE(page.frame.Calls("DrawBorder3D").empty());
        UrlQuery query;
        EXPECT_FALSE(page.Click(button, &query));
        // A null URL tells that the click left the query with nothing to load, beyond Select
        // returning false.
        EXPECT_EQ(query.Url(), nullptr);
    }
    // Inside a form never closed, below other elements.
    FormPage open("<form action=/a><p>text <b>bold <input name=in></b>");
    // The field finds its form through the P and B around it, although </form> never comes.
    EXPECT_EQ(open.Input(0)->form, open.Form());
}

TEST(FormTest, ResetRestoresEveryControlAndLoadsNothing)
{
    FormPage page("<form action=/s><input name=q value=start><input type=checkbox name=c>"
                  "<input type=radio name=r value=x checked><input type=radio name=r value=y>"
                  "<input type=reset><input type=submit name=go></form>");
    UrlQuery ignored;
    // The click gives the field the focus; without it the typed text below would be ignored.
    page.Click(0, &ignored);
    page.Key(PageKey::kText, "ed");
    page.Click(1, &ignored);
    // Choosing y also switches x off, so reset has to restore both radio boxes.
    page.Click(3, &ignored);
    UrlQuery reset;
    EXPECT_FALSE(page.Click(4, &reset));
    EXPECT_EQ(reset.Url(), nullptr);
    UrlQuery query;
    ASSERT_TRUE(page.Click(5, &query));
    // The check box is off again and so not sent, the typed "ed" is gone, and x is back on.
    EXPECT_EQ(Joined(query.params), "q=start&r=x&go=");
}

TEST(FormTest, KeysEditMoveAndSubmit)
{
    FormPage page("<form action=/s><input name=a value=one><input type=checkbox name=c>"
                  "<input type=password name=p><input type=submit name=go value=Go></form><p>after");
    INPUT_DocElem* a = page.Input(0);
    INPUT_DocElem* p = page.Input(2);
    // Nothing has the focus: editing keys are not the page's, Tab starts at the first field.
    EXPECT_EQ(page.Key(PageKey::kText, "x"), DocFormater::KeyResult::kIgnored);
    EXPECT_EQ(page.Key(PageKey::kTab), DocFormater::KeyResult::kChanged);
    EXPECT_EQ(page.formatter.FocusedField(), a);
    // Tab leaves the caret at the end, so this makes "one!". Home then moves it to the front, Left
    // has nowhere to go, and Delete takes the "o", which leaves "ne!".
    EXPECT_EQ(page.Key(PageKey::kText, "!"), DocFormater::KeyResult::kChanged);
    EXPECT_EQ(page.Key(PageKey::kHome), DocFormater::KeyResult::kChanged);
    EXPECT_EQ(page.Key(PageKey::kLeft), DocFormater::KeyResult::kUsed) << "taken, not scrolling";
    EXPECT_EQ(page.Key(PageKey::kDelete), DocFormater::KeyResult::kChanged);
    EXPECT_EQ(a->value, "ne!");
    // Tab goes past the check box to the password; Shift+Tab back, and round.
    page.Key(PageKey::kTab);
    EXPECT_EQ(page.formatter.FocusedField(), p);
    page.Key(PageKey::kText, "pw");
    // The password is the last text field: Tab skips the submit button and wraps round to the
    // first.
    page.Key(PageKey::kTab);
    EXPECT_EQ(page.formatter.FocusedField(), a);
    page.Key(PageKey::kBacktab);
    EXPECT_EQ(page.formatter.FocusedField(), p);
    // Return submits what was typed, as the button would.
    UrlQuery query;
    EXPECT_EQ(page.Key(PageKey::kReturn, nullptr, &query), DocFormater::KeyResult::kSubmit);
    EXPECT_STREQ(query.Url(), "/s");
    // The check box was never switched on and is left out. The button's own pair is sent although
    // Return was pressed in a field.
    EXPECT_EQ(Joined(query.params), "a=ne!&p=pw&go=Go");
    // A click on a field focuses it, one elsewhere takes the focus away.
    UrlQuery ignored;
    page.Click(a, &ignored);
    EXPECT_EQ(page.formatter.FocusedField(), a);
    // The run of text lies outside the form and is no field, so the click goes through the element
    // overload and clears the focus.
    page.Click(page.Run("after"), &ignored);
    EXPECT_EQ(page.formatter.FocusedField(), nullptr);
}

TEST(FormTest, ReturnWithoutAButton)
{
    // One text field: Return sends the form; two: nothing happens.
    const struct {
        const char* html;
        // A field that has the focus takes Return even when nothing is sent, so the result is
        // kChanged rather than kIgnored, also for the field without a form.
        DocFormater::KeyResult result;
    } kCases[] = {
        {"<form action=/s><input name=q value=v><input type=checkbox name=c checked></form>",
            DocFormater::KeyResult::kSubmit},
        {"<form action=/s><input name=q><input name=r></form>", DocFormater::KeyResult::kChanged},
        {"<input name=q>", DocFormater::KeyResult::kChanged},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        FormPage page(c.html);
        page.Key(PageKey::kTab);
        UrlQuery query;
        EXPECT_EQ(page.Key(PageKey::kReturn, nullptr, &query), c.result);
        if (c.result == DocFormater::KeyResult::kSubmit) {
            EXPECT_EQ(Joined(query.params), "q=v&c=");
        }
    }
}

TEST(FormTest, FieldsDrawTheirTextCaretAndBullets)
{
    // 50 pixels wide: 30 pixels, four characters, of text are shown.
    FormPage page("<input name=a value=abcdefghij><input type=password name=p value=xyz>");
    INPUT_DocElem* a = page.Input(0);
    // Draws afresh and keeps the text and rectangle calls in order, leaving out the others, such
    // as borders, so that the tests can index them.
    auto drawn = [&page]() {
        page.frame.ClearLog();
        page.formatter.Draw(false);
        std::vector<std::string> calls;
        for (const std::string& c : page.frame.log)
            if (c.compare(0, 10, "DrawString") == 0 || c.compare(0, 8, "DrawRect") == 0)
                calls.push_back(c);
        return calls;
    };
    std::vector<std::string> calls = drawn();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "DrawString 9 20 30 abcd") << "the start of an unfocused field";
    // The second field starts 50 pixels further on, at 9 + 50 = 59. A bullet is three bytes of
    // UTF-8, so the fake frame measures it as 21 pixels and a second would need 42 of the 30.
    EXPECT_EQ(calls[1], "DrawString 59 20 30 \xE2\x80\xA2") << "one bullet (21 pixels) fits";
    page.formatter.Focus(a);
    calls = drawn();
    // The third call is the other field's bullet; the caret comes straight after the text of its
    // own field.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "DrawString 9 20 30 ghij") << "the caret at the end stays in view";
    // Four characters of 7 pixels from x 9 put the caret at 9 + 28 = 37.
    EXPECT_EQ(calls[1], "DrawRect 37 4 1 18 0") << "the caret after four characters";
    page.Key(PageKey::kHome);
    calls = drawn();
    EXPECT_EQ(calls[0], "DrawString 9 20 30 abcd");
    EXPECT_EQ(calls[1], "DrawRect 9 4 1 18 0");
}

TEST(FormTest, OptionsHideTheirText)
{
    FormPage page("<select name=s><option value=1>One</option><option selected>Two</option></select>after");
    page.frame.ClearLog();
    page.formatter.Draw(false);
    std::vector<std::string> strings = page.frame.Calls("DrawString");
    // Neither option's text is drawn, not even the selected one; the single string left is the
    // text after the list.
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_NE(strings[0].find("after"), std::string::npos);
}

TEST(FormTest, FieldEditorKeepsCharactersWhole)
{
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xA9 escape.
    std::string text = "a\xC3\xA9" "b";   // a, e acute (two bytes), b
    size_t caret = text.size();
    // The editor works on the caller's string and caret, which is why both can be checked
    // directly. The caret is a byte offset: 4 at the start here, 3 after Left, and 1 once
    // Backspace has removed both bytes of the e acute.
    FieldEditor edit(&text, &caret);
    EXPECT_TRUE(edit.Left());
    EXPECT_TRUE(edit.Backspace());
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(caret, 1u);
    // The length is in bytes: three for the euro sign, two controls and the x. A limit of -1 lets
    // everything else in.
    EXPECT_TRUE(edit.Insert("\xE2\x82\xAC\n\x01x", 6, -1));   // the euro sign; the controls are dropped
    EXPECT_EQ(text, "a\xE2\x82\xAC" "xb");
    EXPECT_TRUE(edit.Left());
    EXPECT_TRUE(edit.Delete());
    EXPECT_EQ(text, "a\xE2\x82\xAC" "b");
    EXPECT_TRUE(edit.Home());
    // At the front there is nothing to move over or delete, and false reports that text and caret
    // did not change.
    EXPECT_FALSE(edit.Left());
    EXPECT_FALSE(edit.Backspace());
    EXPECT_TRUE(edit.End());
    EXPECT_FALSE(edit.Delete());
    // MAXLENGTH counts characters: three fit, then nothing.
    EXPECT_TRUE(edit.Insert("\xC3\xA9\xC3\xA9", 4, 4));
    // The text held 3 characters in 5 bytes, so a limit of 4 has room for one of the two e acutes.
    // Insert still returns true, because part of the text went in.
    EXPECT_EQ(text, "a\xE2\x82\xAC" "b\xC3\xA9");
    EXPECT_FALSE(edit.Insert("z", 1, 4));
}
