// The controls beyond INPUT on the fake frame: selection lists (drop-down
// and list box) with the pointer and the keys, text areas, labels, file
// fields, the keyboard walk over controls and links, and the state a page's
// controls give the history.
#include "Engine/Layout/BUTTON_DocElem.h"
#include "Engine/Layout/SELECT_DocElem.h"
#include "Engine/Layout/TEXTAREA_DocElem.h"
#include "tests/Engine/Layout/FormTestSupport.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The options as "label=value", a chosen one with "*", a heading in
// "[ ]", a disabled one with "-".
std::string Options(const SELECT_DocElem* s)
{
    std::string out;
    for (const SELECT_DocElem::Option& o : s->Options()) {
        if (!out.empty())
            out += " ";
        // A heading is shown by its label alone and skips the flags and the value.
        if (o.heading) {
            out += "[" + o.label + "]";
            continue;
        }
        // The std::string in the middle makes this a joining of strings; two plain literals could
        // not be added. A chosen option gives "*One=One", a disabled one "-Two=Two".
        out += (o.selected ? "*" : "") + std::string(o.disabled ? "-" : "") + o.label + "=" + o.value;
    }
    return out;
}

// Null when the page's first control is not a selection list. The forms here put the list first,
// as control 0.
SELECT_DocElem* Select(const FormPage& page) { return dynamic_cast<SELECT_DocElem*>(page.ControlElement(0)); }

// What the form's first submit button sends.
std::string Sent(FormPage& page, int button)
{
    UrlQuery query;
    // The number counts the page's controls from 0. A click that submits nothing, or leaves no
    // address, gives a text that no expected query equals.
    if (!page.Click(button, &query) || query.Url() == nullptr)
        return "(nothing)";
    // A GET form has its fields in the address, as in "/s?s=One"; a POST form has them in the
    // body, so the result is the fields alone, without "/s?".
    return query.method == kMethodPost ? query.postBody : query.Url();
}

}   // namespace

// Each page has the list as control 0 and the submit button as control 1, and each case checks
// both the options as read and what is sent for them.
TEST(FormControlsTest, SelectionListsReadTheirOptions)
{
    const struct {
        const char* html;
        // With nothing marked, a drop-down chooses its first option that is not disabled, and of
        // two marked options the last one wins. A list box (size=3) starts with none chosen.
        const char* options;
        // A list that is disabled, nameless or empty adds no field, which leaves the bare "/s?"
        // even where an option is shown as chosen.
        const char* sent;
    } kCases[] = {
        {"<select name=s><option>One<option value=2>Two</select>", "*One=One Two=2", "/s?s=One"},
        {"<select name=s><option selected>A</option><option selected>B</option></select>", "A=A *B=B", "/s?s=B"},
        {"<select name=s><option label=Short value=v>  Long   words  </option></select>", "*Short=v", "/s?s=v"},
        {"<select name=s><option>  Two   words &amp; more </option></select>", "*Two words & more=Two words & more",
            "/s?s=Two+words+%26+more"},
        {"<select name=s><optgroup label=Fruit><option>Apple<option>Pear</optgroup>"
         "<optgroup label=Off disabled><option>Rock</optgroup></select>",
            "[Fruit] *Apple=Apple Pear=Pear [Off] -Rock=Rock", "/s?s=Apple"},
        {"<select name=s><option disabled>No<option>Yes</select>", "-No=No *Yes=Yes", "/s?s=Yes"},
        {"<select name=s multiple><option selected>1<option>2<option selected>3</select>", "*1=1 2=2 *3=3",
            "/s?s=1&s=3"},
        {"<select name=s size=3><option>1<option>2</select>", "1=1 2=2", "/s?"},   // a list box may choose none
        {"<select name=s disabled><option>1</select>", "*1=1", "/s?"},
        {"<select><option>1</select>", "*1=1", "/s?"},   // nameless
        {"<select name=s></select>", "", "/s?"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        FormPage page(std::string("<form action=/s>") + c.html + "<input type=submit></form>");
        ASSERT_NE(Select(page), nullptr);
        EXPECT_EQ(Options(Select(page)), c.options);
        EXPECT_EQ(Sent(page, 1), c.sent);
    }
    // A list left open takes the options after it, and their text is not
    // drawn in the page.
    FormPage open("<form action=/s><select name=s><option>A<option selected>B");
    EXPECT_EQ(Options(Select(open)), "A=A *B=B");
    FormPage closed("<select name=s><option>Hidden text</select> after");
    // Clearing the log leaves only the calls of the Draw below to be counted.
    closed.frame.ClearLog();
    closed.formatter.Draw(false);
    std::vector<std::string> strings = closed.frame.Calls("DrawString");
    // One string for the list's box and one for the text after it; option text leaking into the
    // page would add a third.
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_NE(strings[0].find("Hidden text"), std::string::npos) << "the chosen option, in the box";
    EXPECT_NE(strings[1].find("after"), std::string::npos);
}

TEST(FormControlsTest, DropDownWithThePointerAndTheKeys)
{
    FormPage page("<form action=/s><select name=s><option>One<optgroup label=G><option disabled>Two"
                  "<option>Three<option>Four</select> <p>below</p><input type=submit></form>");
    SELECT_DocElem* s = Select(page);
    UrlQuery ignored;
    // A click opens the list below the box, drawn over the page.
    page.Click(s, &ignored);
    ASSERT_TRUE(s->IsOpen());
    EXPECT_EQ(page.formatter.FocusedField(), s);
    page.frame.ClearLog();
    page.formatter.Draw(false);
    std::vector<std::string> strings = page.frame.Calls("DrawString");
    // The open list has five rows, the heading and the disabled option included.
    ASSERT_GE(strings.size(), 5u);
    EXPECT_NE(strings.back().find("Four"), std::string::npos) << "the list comes last, over the page";
    // A click on the row of Three chooses it and closes the list.
    int lx, ly, lw, lh;
    s->ListBox(&lx, &ly, &lw, &lh);
    // The list has a border of one pixel above and below its five rows.
    const int row = (lh - 2) / 5;
    // Rows count from 0 with the heading among them: One 0, G 1, Two 2, Three 3, Four 4. Adding
    // half a row aims at the middle of Three.
    page.ClickAt(lx + 5, ly + 1 + 3 * row + row / 2, &ignored);
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(Options(s), "One=One [G] -Two=Two *Three=Three Four=Four");
    // Rows that cannot be chosen leave it open; a click elsewhere only closes it.
    page.Click(s, &ignored);
    // Row 1 is the heading G. The list is expected at the place measured when it was first open.
    page.ClickAt(lx + 5, ly + 1 + 1 * row + row / 2, &ignored);
    EXPECT_TRUE(s->IsOpen());
    // The point lies 50 pixels right of the list and below it. False means that the click
    // submitted nothing.
    EXPECT_FALSE(page.ClickAt(lx + lw + 50, ly + lh + 50, &ignored));
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(page.formatter.FocusedField(), s) << "the click that closed it went nowhere else";
    // Keys: closed, Up and Down change the choice at once (past what cannot
    // be chosen); Space or Alt+Down opens; Down, Return choose; Escape
    // closes without a change; a letter goes to the next option starting so.
    const struct {
        std::vector<FormPage::KeyStep> keys;
        const char* options;
        bool open;
    } kKeys[] = {
        {{{PageKey::kUp}}, "*One=One [G] -Two=Two Three=Three Four=Four", false},
        {{{PageKey::kUp}}, "*One=One [G] -Two=Two Three=Three Four=Four", false},
        {{{PageKey::kDown}}, "One=One [G] -Two=Two *Three=Three Four=Four", false},
        {{{PageKey::kText, 0, " "}, {PageKey::kDown}}, "One=One [G] -Two=Two *Three=Three Four=Four", true},
        {{{PageKey::kReturn}}, "One=One [G] -Two=Two Three=Three *Four=Four", false},
        {{{PageKey::kDown, kKeyAlt}, {PageKey::kHome}, {PageKey::kEscape}}, "One=One [G] -Two=Two Three=Three *Four=Four",
            false},
        {{{PageKey::kText, 0, "t"}}, "One=One [G] -Two=Two *Three=Three Four=Four", false},
    };
    // The steps build on each other, starting from Three with the list closed. Up passes Two and
    // the heading to reach One, and a second Up stays there. In the open list Down only moves the
    // mark to Four, so Three stays chosen until Return. Escape drops the move made by Home, and
    // "t" finds Three because Two is disabled.
    for (const auto& k : kKeys) {
        SCOPED_TRACE(k.options);
        for (const FormPage::KeyStep& step : k.keys)
            page.Key(step.key, step.text, nullptr, step.modifiers);
        EXPECT_EQ(Options(s), k.options);
        EXPECT_EQ(s->IsOpen(), k.open);
    }
    // The last key step left Three chosen, and that is the value the form sends.
    EXPECT_EQ(Sent(page, 1), "/s?s=Three");
}

TEST(FormControlsTest, ListBoxChoosesWithCtrlAndShift)
{
    FormPage page("<form action=/s><select name=s multiple size=4><option>a<option>b<option>c<option>d"
                  "<option>e<option>f</select><input type=submit></form>");
    SELECT_DocElem* s = Select(page);
    // The box shows four of the six options, inside an edge of 2 pixels above and below.
    const int row = (s->h - 4) / 4;
    auto click = [&](int r, unsigned modifiers) {
        UrlQuery ignored;
        // Here r is a row as shown, not an option number; the two agree only while the list is not
        // scrolled, as in the steps that click.
        page.ClickAt(s->x + 4, s->y + 2 + r * row + row / 2, &ignored, modifiers);
    };
    const struct {
        const char* name;
        std::function<void()> act;
        const char* sent;
    } kSteps[] = {
        {"a click chooses one", [&] { click(1, 0); }, "/s?s=b"},
        {"Ctrl adds", [&] { click(3, kKeyControl); }, "/s?s=b&s=d"},
        {"Shift takes the range from the last click", [&] { click(1, kKeyShift); }, "/s?s=b&s=c&s=d"},
        {"Ctrl removes", [&] { click(2, kKeyControl); }, "/s?s=b&s=d"},
        {"Shift+Down extends, and the list scrolls",
            [&] {
                // A plain click drops b and d and leaves c alone as the start of the range. Three
                // times Shift+Down then stretches it to f, the sixth option, which lies below the
                // four rows first shown.
                click(2, 0);
                page.Key(PageKey::kDown, nullptr, nullptr, kKeyShift);
                page.Key(PageKey::kDown, nullptr, nullptr, kKeyShift);
                page.Key(PageKey::kDown, nullptr, nullptr, kKeyShift);
            },
            "/s?s=c&s=d&s=e&s=f"},
        {"Ctrl+Up moves, Space adds",
            [&] {
                // Ctrl+Home moves to the first option and leaves the choice from c to f as it was;
                // Space then adds a.
                page.Key(PageKey::kHome, nullptr, nullptr, kKeyControl);
                page.Key(PageKey::kText, " ");
            },
            "/s?s=a&s=c&s=d&s=e&s=f"},
    };
    // The order matters, as each step starts from the choice the one before it left. The range
    // with Shift, for example, runs from d, the last row clicked, back to b.
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(Sent(page, 1), step.sent);
        // Sent clicked the submit button, so the list gets the focus back. The last step starts
        // with a key instead of a click and needs it.
        page.formatter.Focus(s);
    }
}

TEST(FormControlsTest, TextAreasEditLinesAndSendThemWithCrLf)
{
    // The line break after the tag is dropped; blanks, line breaks and
    // references are the field's.
    FormPage page("<form action=/s method=post><textarea name=t cols=10 rows=2>\n  one &lt;two&gt;\nthree</textarea>"
                  "<input type=submit></form>");
    auto* area = dynamic_cast<TEXTAREA_DocElem*>(page.ControlElement(0));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->value, "  one <two>\nthree");
    // The field holds a plain "\n", and only what is sent has "%0D%0A". The two blanks at the
    // start become "++".
    EXPECT_EQ(Sent(page, 1), "t=++one+%3Ctwo%3E%0D%0Athree");
    // Ten characters a row: "  one " and "<two>" wrap apart.
    page.formatter.Focus(area);
    // Ctrl+Home puts the caret at the very start, so the rows drawn are counted from the first.
    page.Key(PageKey::kHome, nullptr, nullptr, kKeyControl);
    page.frame.ClearLog();
    page.formatter.Draw(false);
    char rows[40];
    // The text of the area starts 4 pixels in from its left edge, and this prefix picks out the
    // strings drawn at that position.
    std::snprintf(rows, sizeof rows, "DrawString %d ", area->x + 4);
    std::vector<std::string> strings = page.frame.Calls(rows);
    // The value wraps into three rows, "  one ", "<two>" and "three", of which rows=2 shows the
    // first two.
    ASSERT_EQ(strings.size(), 2u) << "two rows shown";
    EXPECT_NE(strings[0].find(" one "), std::string::npos);
    EXPECT_NE(strings[1].find("<two>"), std::string::npos);
    // Down twice: the third row, scrolled into view; End, Return and text.
    page.Key(PageKey::kDown);
    page.Key(PageKey::kDown);
    // The caret is now in row 2, counted from 0; with two rows shown, rows 1 and 2 are in view.
    EXPECT_EQ(area->TopRow(), 1);
    page.Key(PageKey::kEnd);
    page.Key(PageKey::kReturn);
    page.Key(PageKey::kText, "four");
    page.Key(PageKey::kUp, nullptr, nullptr, kKeyShift);
    // The bar is the caret and the brackets hold the selection. Shift+Up goes from column 4 after
    // "four" to column 4 of the row above, after "thre", and so selects the "e", the line break
    // and "four".
    EXPECT_EQ(FormPage::FieldText(area->value, area->Caret(), area->Anchor()), "  one <two>\nthre|[e\nfour]");
    EXPECT_EQ(Sent(page, 1), "t=++one+%3Ctwo%3E%0D%0Athree%0D%0Afour");
    // MAXLENGTH and READONLY hold for Return too.
    FormPage limited("<textarea name=a maxlength=3>ab</textarea><textarea name=b readonly>x</textarea>");
    auto* a = dynamic_cast<TEXTAREA_DocElem*>(limited.ControlElement(0));
    auto* b = dynamic_cast<TEXTAREA_DocElem*>(limited.ControlElement(1));
    limited.formatter.Focus(a);
    limited.Key(PageKey::kEnd, nullptr, nullptr, kKeyControl);
    limited.Key(PageKey::kReturn);
    limited.Key(PageKey::kReturn);
    // The first Return makes three characters, which is the limit, so the second adds nothing. A
    // line break counts as one here.
    EXPECT_EQ(a->value, "ab\n");
    limited.formatter.Focus(b);
    // A read-only area still reports the key as used, though its value stays the same.
    EXPECT_EQ(limited.Key(PageKey::kReturn), DocFormater::KeyResult::kUsed);
    EXPECT_EQ(b->value, "x");
    EXPECT_TRUE(limited.formatter.TakesKey(PageKey::kUp, 0)) << "a text area keeps Up and Down";
}

TEST(FormControlsTest, LabelsFocusAndClickTheirControls)
{
    // The controls in order are checkbox a (0), checkbox b (1), text field t (2), the two radio
    // buttons (3 and 4) and the submit button (5).
    FormPage page("<form action=/s><label for=c1>First</label> <input type=checkbox name=a id=c1> "
                  "<label><input type=checkbox name=b> Second</label> <label for=t>Name</label> <input id=t name=t>"
                  " <label>Nothing here</label> <label for=r2>Radio</label><input type=radio name=r value=1 checked>"
                  "<input type=radio name=r value=2 id=r2><input type=submit></form>");
    UrlQuery ignored;
    page.Click(page.Run("First"), &ignored);
    page.Click(page.Run("Second"), &ignored);
    page.Click(page.Run("Radio"), &ignored);
    // First and Radio reach their controls by id, Second by enclosing its box. The second radio
    // button takes the choice from the first, and the empty text field is still sent, as "t=".
    EXPECT_EQ(Sent(page, 5), "/s?a=on&b=on&t=&r=2");
    page.Click(page.Run("Name"), &ignored);
    EXPECT_EQ(page.formatter.FocusedField(), page.ControlElement(2));
    // This label has no control, so the click takes the focus away from the text field that had
    // it.
    page.Click(page.Run("here"), &ignored);
    EXPECT_EQ(page.formatter.FocusedField(), nullptr);
    page.Click(page.Run("First"), &ignored);
    // The second click on First unchecks its box again, and a leaves the query.
    EXPECT_EQ(Sent(page, 5), "/s?b=on&t=&r=2");
}

TEST(FormControlsTest, TabWalksEveryControlAndLinkInDocumentOrder)
{
    // The hidden field, the disabled field and the anchor without an address are no stops. That
    // leaves nine: two links and seven controls.
    FormPage page("<a href=/one>one</a><form action=/s><input name=q><input type=hidden name=h>"
                  "<input type=checkbox name=c><input name=off disabled><select name=s><option>x</select>"
                  "<textarea name=t></textarea><a href=/two>two</a><button name=b>Go</button>"
                  "<input type=image name=i><input type=file name=f></form><a name=anchor>no link</a>");
    auto walk = [&](PageKey key, int steps) {
        std::vector<std::string> names;
        for (int i = 0; i < steps; i++) {
            page.Key(key);
            DocElem* e = page.formatter.FocusedField();
            auto* c = dynamic_cast<FormControl*>(e);
            // A control is known by its name, another element such as a link by its text form, and
            // no focus at all by "-".
            names.push_back(c != nullptr ? c->name : e != nullptr ? e->toString() : "-");
        }
        return names;
    };
    // Nine stops and one step more, which lands on the first link again.
    EXPECT_EQ(walk(PageKey::kTab, 10), (std::vector<std::string>{"A", "q", "c", "s", "t", "A", "b", "i", "f", "A"}))
        << "from the last it goes round to the first";
    // The walk goes on from that first link, so the first step back wraps round to the file field.
    EXPECT_EQ(walk(PageKey::kBacktab, 3), (std::vector<std::string>{"f", "i", "b"}));
    // Return on a focused link follows it; Space toggles a box and presses
    // a button.
    FormPage keys("<a href=/l>link</a><form action=/s><input type=checkbox name=c><button name=b value=v>B</button></form>");
    UrlQuery followed;
    keys.Key(PageKey::kTab);
    // Following a link is reported like a submission, and its address is left in the query passed
    // in.
    EXPECT_EQ(keys.Key(PageKey::kReturn, nullptr, &followed), DocFormater::KeyResult::kSubmit);
    EXPECT_STREQ(followed.Url(), "/l");
    keys.Key(PageKey::kTab);
    EXPECT_EQ(keys.Key(PageKey::kText, " "), DocFormater::KeyResult::kChanged);
    keys.Key(PageKey::kTab);
    UrlQuery pressed;
    EXPECT_EQ(keys.Key(PageKey::kText, " ", &pressed), DocFormater::KeyResult::kSubmit);
    // The box toggled by the Space before is sent along with the pressed button's own name and
    // value.
    EXPECT_STREQ(pressed.Url(), "/s?c=on&b=v");
    // The focused link has a ring around its text.
    keys.formatter.Focus(keys.Elem("A"));
    keys.frame.ClearLog();
    keys.formatter.Draw(false);
    const DocElem* run = keys.Run("link");
    char ring[80];
    // The ring lies one pixel outside the text on every side, and the gap after the run is left
    // out: a run 28 wide with no gap gets a ring 30 wide.
    std::snprintf(ring, sizeof ring, "DrawRect %d %d %d %d 1", run->x - 1, run->y - 1, run->w - run->TrailingGap() + 2,
        run->h + 2);
    EXPECT_EQ(keys.frame.Calls(ring).size(), 1u);
}

TEST(FormControlsTest, StatesOfAPageGoBackToItsControls)
{
    // The hidden field counts as a control too, number 4, which makes the submit button number 5.
    const char kHtml[] = "<form action=/s><input name=q value=first><input type=checkbox name=c>"
                         "<select name=s><option>A<option>B</select><textarea name=t>t</textarea>"
                         "<input type=hidden name=h value=page><input type=submit></form>";
    FormPage before(kHtml);
    UrlQuery ignored;
    before.formatter.Focus(before.ControlElement(0));
    // The text typed after focusing takes the place of "first" instead of being added to it, as
    // the query below shows.
    before.Key(PageKey::kText, "typed");
    before.Click(1, &ignored);
    before.formatter.Focus(before.ControlElement(2));
    // On a closed list Down changes the choice at once, here from A to B.
    before.Key(PageKey::kDown);
    before.formatter.Focus(before.ControlElement(3));
    // The caret has to be at the end for "ext" to turn "t" into "text".
    before.Key(PageKey::kEnd, nullptr, nullptr, kKeyControl);
    before.Key(PageKey::kText, "ext");
    std::vector<ControlState> states = before.formatter.FormState();
    // A second page from the same markup starts with the markup's own values, so what it sends
    // below can differ from them only through the restored states.
    FormPage after(kHtml);
    after.formatter.RestoreFormState(states);
    EXPECT_EQ(Sent(after, 5), "/s?q=typed&c=on&s=B&t=text&h=page");
    // A state of another page's controls changes nothing.
    FormPage other("<form action=/s><input name=x value=kept><input type=submit></form>");
    // The first control is a text field here as well, but it is named x and not q, so its place in
    // the page alone must not be enough for a match.
    other.formatter.RestoreFormState(states);
    EXPECT_EQ(Sent(other, 1), "/s?x=kept");
}

TEST(FormControlsTest, FileFieldsSendTheFileInAMultipartBody)
{
    std::string dir = MakeTempDir("velnor-file-field");
    ASSERT_FALSE(dir.empty());
    ScopedRemove cleanup;
    cleanup.path = dir;
    const std::string path = dir + "/notes.txt";
    // The length of 11 keeps the zero byte at the end, which a plain C string would lose, and
    // binary mode leaves the line break as it is. The stream is a temporary, so the file is closed
    // before the form reads it.
    std::ofstream(path, std::ios::binary) << std::string("two\r\nlines\0", 11);
    const char kForm[] = "<form action=/up method=post enctype=multipart/form-data><input type=file name=f>"
                         "<input name=n value=x><input type=submit></form>";
    FormPage page(kForm);
    // The result is the number of fields set: one named "f", and none for a name the form does not
    // have.
    EXPECT_EQ(page.formatter.SetFileField("f", path), 1);
    EXPECT_EQ(page.formatter.SetFileField("nothing", path), 0);
    UrlQuery query;
    ASSERT_TRUE(page.Click(2, &query)) << page.err;
    // The boundary is not known beforehand, so it is read from the content type; 9 is the length
    // of "boundary=".
    std::string boundary = query.postType.substr(query.postType.find("boundary=") + 9);
    // The file goes out byte for byte under its bare name, without the directory. Each part opens
    // with "--" and the boundary, and the last boundary has "--" after it too.
    EXPECT_EQ(query.postBody, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"notes.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\n" + std::string("two\r\nlines\0", 11) + "\r\n--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nx\r\n--" + boundary + "--\r\n");
    // A file that cannot be read stops the submission with a status line.
    FormPage missing(kForm);
    // No file of this name was written to the directory.
    missing.formatter.SetFileField("f", dir + "/gone.bin");
    UrlQuery none;
    EXPECT_FALSE(missing.Click(2, &none));
    ASSERT_FALSE(missing.frame.messages.empty());
    EXPECT_EQ(missing.frame.messages.back(), "Not sent: the file " + dir + "/gone.bin for \"f\" cannot be sent (no such file)");
    // A click on the field asks the frame for a file (taken once).
    std::string field;
    // Setting the file and submitting the form, as done above, leave no request behind; only the
    // click below makes one.
    EXPECT_FALSE(page.formatter.TakeFileRequest(&field));
    page.Click(0, &query);
    EXPECT_TRUE(page.formatter.TakeFileRequest(&field));
    EXPECT_EQ(field, "f");
    EXPECT_FALSE(page.formatter.TakeFileRequest(&field));
}
