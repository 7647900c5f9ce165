/*
 * Turns the program's arguments into a CommandLine value and supplies the help and version texts.
 * ParseCommandLine goes through argv once, left to right, storing each option in the result, and
 * checks combinations with --render only after the loop. A bad argument ends parsing with mode
 * kError and a reason in error; nothing is printed here. Positional arguments are kept as typed:
 * Location() later passes a single one to ToLocation, which looks at the file system, so its
 * answer depends on the files present at that moment.
 */
#include "UI/CommandLine.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/Path.h"
#include "UI/BookmarkMenu.h"
#include "UI/TypedLocation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Option names and limits are repeated by hand from ParseCommandLine, so a change there needs one
// here as well.
const char* const kUsage =
    "Usage: velnor [options] [URL]\n"
    "Opens a browser window on URL (a location or a local file), or on the\n"
    "start page when none is given.\n"
    "\n"
    "  --render OUT.png     load URL without a display and write the page view\n"
    "                       as a PNG image, then quit\n"
    "  --size WxH           size of the page view (default 800x600)\n"
    "  --timeout SECONDS    give up waiting after this long (default 30); exit 1\n"
    "  --trace MASK         initial trace mask (hex with 0x, or decimal; --help\n"
    "                       lists the bits); a window prints traces on standard\n"
    "                       output only when this is given (or Debug > Print\n"
    "                       traces is chosen)\n"
    "  --pref KEY=VALUE     set a preference by its settings key for this run\n"
    "                       (saved at exit); may be repeated\n"
    "  --click X,Y          click at document pixel X,Y before rendering; may be\n"
    "                       repeated\n"
    "  --key KEYS           send KEYS to the page view as key presses before\n"
    "                       rendering; may be repeated (--click and --key run in\n"
    "                       the order given). A key name as Qt writes it, with\n"
    "                       modifiers if any, presses that key: Return, Tab,\n"
    "                       Backtab, Space, Escape, Up, Down, Left, Right, Home,\n"
    "                       End, PgUp, PgDown (or PageUp, PageDown), Backspace,\n"
    "                       Delete, F1 to F35, Ctrl+Left, Shift+Tab, Alt+Down,\n"
    "                       Ctrl+F, Ctrl+Shift+Right, ... (every name\n"
    "                       QKeySequence reads; it starts with a capital); the\n"
    "                       window's shortcuts take a key the page does not;\n"
    "                       anything else (and one character) is typed, character\n"
    "                       by character\n"
    "  --drag X,Y,X2,Y2     drag the left button from document pixel X,Y to X2,Y2\n"
    "                       (selects text); runs in order with --click and --key\n"
    "  --text OUT.txt       also write the page's text as laid out: a line per\n"
    "                       line, an empty line between blocks, tabs between the\n"
    "                       cells of a table row\n"
    "  --pdf OUT.pdf        also print the page into a PDF file (text as text,\n"
    "                       links as links), on A4 paper unless --paper letter\n"
    "  --paper a4|letter    the paper of --pdf\n"
    "  --copy OUT.txt       once the clicks, keys and drags are done, write the\n"
    "                       clipboard's text (Ctrl+C, Edit > Copy put it there)\n"
    "  --scroll Y           show the page from document pixel Y\n"
    "  --timing             print the time of each phase on standard error, and\n"
    "                       after the picture of pointer moves and clicks over\n"
    "                       the whole page; in a window, the wall-clock time\n"
    "                       at which the page is first painted\n"
    "  --window-shot WIN.png  also write the whole window (menus, toolbar, bars)\n"
    "  --shot-at MS OUT.png also write the page view as it is MS milliseconds\n"
    "                       after the start, whatever has arrived by then; may\n"
    "                       be repeated\n"
    "  --pref-window NAME=VALUE  once the page is shown, open Preferences... as\n"
    "                       the Edit menu does, set the control NAME (text: the\n"
    "                       text; check box: true or false; pop-up: an item's\n"
    "                       label; button: pressed), press OK and render after;\n"
    "                       may be repeated (for tests)\n"
    "  --auth USER:PASSWORD answer a server that asks for a user name and\n"
    "                       password (HTTP Basic) with these, instead of the\n"
    "                       window's dialog; headless runs have no dialog\n"
    "  --install-desktop    install the desktop entry and the icons for this user\n"
    "                       (into $XDG_DATA_HOME, default ~/.local/share), the\n"
    "                       entry starting this binary, then quit\n"
    "  --uninstall-desktop  remove what --install-desktop installed, then quit\n"
    "  --file NAME=PATH     give the file fields named NAME the file PATH once the\n"
    "                       page is shown (and when such a field is clicked);\n"
    "                       may be repeated\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "Exit status: 0 success; 1 when the page could not be loaded (a refused\n"
    "connection, an unknown host, a missing file, an error answer without a\n"
    "page, a redirect loop: the picture shows the failure page), the URL was\n"
    "refused as invalid (the reason goes to standard error) or the time-out\n"
    "ran out; 2 bad arguments or the picture could not be written.\n";

// VELNOR_VERSION has to be a string literal, since the compiler joins it with its neighbours.
const char* const kVersionText = "Velnor " VELNOR_VERSION "\n";

// The trace bits are listed from kTraceBits at run time, so a new bit appears in the help without
// editing kUsage.
std::string HelpText()
{
    std::string text = kUsage;
    char line[160];
    std::snprintf(line, sizeof line, "\nTrace bits (--trace MASK; 0x%08X at start):\n", unsigned(kTraceAtStart));
    text += line;
    for (const TraceBit& bit : kTraceBits) {
        // Names are padded to 14 columns to align the descriptions; a line longer than the buffer
        // is cut at 159 characters.
        std::snprintf(line, sizeof line, "  0x%08X  %-14s %s\n", unsigned(bit.mask), bit.name, bit.what);
        text += line;
    }
    return text;
}

namespace {

// Accepts a number only if it takes up the whole string: "12" passes, while "12x" and "" fail.
// *out is written only on success.
bool ParseInt(const std::string& s, long* out, int base = 10)
{
    if (s.empty())
        return false;
    // strtol reports overflow through errno but never clears it, so an old error would otherwise
    // look like a bad number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, base);
    if (errno != 0 || !end || *end != '\0')
        return false;
    *out = v;
    return true;
}

bool ParseMask(const std::string& s, unsigned long* out)
{
    // strtoul accepts a minus sign and wraps the value round, so "-1" would become a huge mask.
    if (s.empty() || s[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    // Only a 0x prefix selects base 16, so "010" is ten and not octal. A bare "0x" is read as
    // decimal, stops at the x and is refused.
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    unsigned long v = std::strtoul(s.c_str(), &end, hex ? 16 : 10);
    // Where unsigned long has 64 bits, strtoul alone would let through masks wider than 32 bits.
    if (errno != 0 || !end || *end != '\0' || v > 0xFFFFFFFFul)
        return false;
    *out = v;
    return true;
}

// Splits at the first separator: "800x600" gives 800 and 600, while "1x2x3" fails because "2x3" is
// no number. Negative numbers pass, so callers that need a lower limit check it themselves.
bool ParsePair(const std::string& s, char separator, int* a, int* b)
{
    size_t at = s.find(separator);
    if (at == std::string::npos)
        return false;
    long x;
    long y;
    if (!ParseInt(s.substr(0, at), &x) || !ParseInt(s.substr(at + 1), &y))
        return false;
    // The bounds make the casts to int exact, and even the difference of two such values, at most
    // 2000000000, fits a 32-bit int.
    if (x < -1000000000L || x > 1000000000L || y < -1000000000L || y > 1000000000L)
        return false;
    *a = int(x);
    *b = int(y);
    return true;
}

// "NAME=VALUE" with a name before the first '='; the value may be empty.
bool AddSetting(const std::string& s, std::vector<std::pair<std::string, std::string>>* settings)
{
    // Only the first '=' splits, so "a=b=c" gives the name "a" and the value "b=c".
    size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    settings->emplace_back(s.substr(0, eq), s.substr(eq + 1));
    return true;
}

}   // namespace

// Empty both when no location was given and when there were several.
std::string CommandLine::Location() const { return locations.size() == 1 ? ToLocation(locations[0].c_str()) : ""; }

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine c;
    // Returns a copy of c, which still holds the options read before the error.
    auto fail = [&c](const std::string& why) {
        c.mode = CommandLine::kError;
        c.error = why;
        return c;
    };
    bool render = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i] ? argv[i] : "";
        // Takes the next argument and moves i past it, so the loop does not see it again. It is
        // taken even when it starts with a dash: "--text --pdf" names an output file "--pdf".
        auto value = [&](std::string* out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Returns at once, so whatever follows --help is not checked.
            c.mode = CommandLine::kHelp;
            return c;
        } else if (a == "--version") {
            c.mode = CommandLine::kVersion;
            return c;
        } else if (a == "--install-desktop" || a == "--uninstall-desktop") {
            // Exactly two entries: the program name and this option.
            if (argc != 2)
                return fail(a + " takes no other argument");
            c.mode = a == "--install-desktop" ? CommandLine::kInstallDesktop : CommandLine::kUninstallDesktop;
            return c;
        } else if (a == "--render") {
            if (!value(&v) || v.empty())
                return fail("--render needs an output file");
            c.output = v;
            render = true;
        } else if (a == "--size") {
            // The size is tested after ParsePair has filled both fields; the || order keeps unset
            // numbers from being compared.
            if (!value(&v) || !ParsePair(v, 'x', &c.width, &c.height) || c.width < 1 || c.height < 1
                || c.width > 10000 || c.height > 10000)
                return fail("--size needs WIDTHxHEIGHT between 1 and 10000");
        } else if (a == "--timeout") {
            long t;
            // The upper limit is one day, 24 * 60 * 60 seconds.
            if (!value(&v) || !ParseInt(v, &t) || t < 1 || t > 86400)
                return fail("--timeout needs a number of seconds");
            c.timeoutSeconds = int(t);
        } else if (a == "--trace") {
            if (!value(&v) || !ParseMask(v, &c.trace))
                return fail("--trace needs a mask (hex with 0x, or decimal)");
            // Kept apart from the mask so that "--trace 0" can be told from no --trace at all.
            c.traceGiven = true;
        } else if (a == "--pref") {
            if (!value(&v) || !AddSetting(v, &c.prefs))
                return fail("--pref needs KEY=VALUE");
        } else if (a == "--click") {
            int x;
            int y;
            if (!value(&v) || !ParsePair(v, ',', &x, &y))
                return fail("--click needs X,Y");
            // Clicks, keys and drags go into one list, which is what preserves their order across
            // the three options.
            CommandLine::Step step;
            step.kind = CommandLine::Step::kClick;
            step.x = x;
            step.y = y;
            c.steps.push_back(step);
        } else if (a == "--key") {
            if (!value(&v) || v.empty())
                return fail("--key needs the text or key to send");
            CommandLine::Step step;
            step.kind = CommandLine::Step::kKey;
            step.keys = v;
            c.steps.push_back(step);
        } else if (a == "--drag") {
            CommandLine::Step step;
            step.kind = CommandLine::Step::kDrag;
            size_t middle = std::string::npos;
            // Finds the second comma, the one between the two points. For "10,20,30,40" it is at
            // index 5, giving "10,20" and "30,40"; with fewer than two commas middle stays npos
            // and the option is refused.
            if (value(&v) && v.find(',') != std::string::npos)
                middle = v.find(',', v.find(',') + 1);
            if (middle == std::string::npos || !ParsePair(v.substr(0, middle), ',', &step.x, &step.y)
                || !ParsePair(v.substr(middle + 1), ',', &step.x2, &step.y2))
                return fail("--drag needs X,Y,X2,Y2");
            c.steps.push_back(step);
        } else if (a == "--text" || a == "--pdf" || a == "--copy") {
            if (!value(&v) || v.empty())
                return fail(a + " needs an output file");
            (a == "--text" ? c.textOutput : a == "--pdf" ? c.pdfOutput : c.copyOutput) = v;
        } else if (a == "--paper") {
            if (!value(&v) || (v != "a4" && v != "A4" && v != "letter"))
                return fail("--paper needs a4 or letter");
            c.letterPaper = v == "letter";
        } else if (a == "--scroll") {
            long y;
            // Zero is a valid position, and the --render check below treats any value from 0 up as
            // given. The upper limit still fits an int.
            if (!value(&v) || !ParseInt(v, &y) || y < 0 || y > 2000000000L)
                return fail("--scroll needs a document y");
            c.scrollY = int(y);
        } else if (a == "--timing") {
            c.timing = true;
        } else if (a == "--pref-window") {
            if (!value(&v) || !AddSetting(v, &c.prefWindow))
                return fail("--pref-window needs NAME=VALUE");
        } else if (a == "--auth") {
            size_t colon;
            // The first colon splits, so "user:a:b" has the password "a:b". Either part may be
            // empty, but the colon is required.
            if (!value(&v) || (colon = v.find(':')) == std::string::npos)
                return fail("--auth needs USER:PASSWORD");
            c.authGiven = true;
            c.authUser = v.substr(0, colon);
            c.authPassword = v.substr(colon + 1);
        } else if (a == "--file") {
            // AddSetting allows an empty value, so the path is checked separately; back() is
            // reached only after an entry was added.
            if (!value(&v) || !AddSetting(v, &c.files) || c.files.back().second.empty())
                return fail("--file needs NAME=PATH");
        } else if (a == "--shot-at") {
            long ms;
            // This option takes two arguments, the time here and the file below. The limit of one
            // day in milliseconds fits an int.
            if (!value(&v) || !ParseInt(v, &ms) || ms < 0 || ms > 86400000L)
                return fail("--shot-at needs a time in milliseconds and an output file");
            std::string out;
            if (!value(&out) || out.empty())
                return fail("--shot-at needs a time in milliseconds and an output file");
            c.shots.push_back({int(ms), out});
        } else if (a == "--window-shot") {
            if (!value(&v) || v.empty())
                return fail("--window-shot needs an output file");
            c.windowShot = v;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A lone "-" is not an option and ends up among the locations.
            return fail("unknown option " + a);
        } else {
            c.locations.push_back(a);
        }
    }
    // Checked after the loop because --render may come after the options that depend on it.
    if (render) {
        if (c.locations.size() != 1)
            return fail("--render needs exactly one URL");
        c.mode = CommandLine::kRender;
    } else if (!c.steps.empty() || c.scrollY >= 0 || !c.windowShot.empty() || !c.prefWindow.empty()
        || !c.files.empty() || !c.textOutput.empty() || !c.pdfOutput.empty() || !c.copyOutput.empty()
        || !c.shots.empty()) {
        // Options outside this list, such as --size, --timeout or --auth, are accepted without
        // --render.
        return fail("--click, --key, --drag, --scroll, --window-shot, --shot-at, --pref-window, --file, --text, --pdf "
                    "and --copy need --render");
    }
    return c;
}

// Tries in order: a URL with a scheme, an existing file, a file followed by a fragment, then
// something that merely looks like a path. Anything else is returned as typed, so "example.com"
// stays "example.com" unless a file has that name.
std::string ToLocation(const char* argument)
{
    if (!argument)
        return "";
    std::string a = argument;
    // Something with a scheme ("http:", "file:", "javascript:") is a URL.
    if (HasScheme(a))
        return a;
    struct stat st;
    bool exists = stat(a.c_str(), &st) == 0;
    // "page.html#part": a local file, opened at a fragment of it.
    std::string fragment;
    size_t hash = a.find('#');
    // The full name was tried first, so a file whose real name contains '#' is found whole.
    // Otherwise "page.html#part" becomes "page.html" and "#part", and st now describes the
    // shortened name.
    if (!exists && hash != std::string::npos && hash > 0 && stat(a.substr(0, hash).c_str(), &st) == 0) {
        fragment = a.substr(hash);
        a.resize(hash);
        exists = true;
    }
    // rfind with position 0 matches only at the start, so these are prefix tests.
    bool pathLike = a.rfind("/", 0) == 0 || a.rfind("./", 0) == 0 || a.rfind("../", 0) == 0;
    // A path-like argument goes on even when nothing exists there, so "./missing.html" becomes a
    // file URL and is not mistaken for a host name.
    if (!exists && !pathLike)
        return a;
    BPath abs(a.c_str());
    // Returns the original argument, because a may have lost its fragment by now.
    if (abs.InitCheck() != B_OK)
        return argument;
    // Comes before the bookmark test, so a file given with a fragment is opened itself and not
    // read as a bookmark.
    if (!fragment.empty())
        return std::string("file://") + abs.Path() + fragment;
    // st is meaningful only when exists is true, hence the order. A bookmark file yields the URL
    // it holds; directories and other files become file URLs.
    if (exists && S_ISREG(st.st_mode)) {
        std::string url;
        std::string title;
        if (ReadBookmark(abs.Path(), &url, &title))
            return url;
    }
    return std::string("file://") + abs.Path();
}
