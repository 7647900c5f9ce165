/*
 * Builds the font menus and check boxes of the tab and fills them from the settings copy, which it
 * only reads. The menus are created with nothing marked; ChooseEncoding then marks an encoding and
 * hands over to ShowEncoding, which marks the family and size menus for it. What the person
 * changes goes to the target as messages, with codes fixed when each control is built.
 */
#include "Prefs/Window/DisplayView.h"

#include "Prefs/Window/FontFamilies.h"
#include "Prefs/Window/PrefCodes.h"
#include "Prefs/Window/PrefControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

using namespace prefcontrols;

namespace {

// Each size serves as both label and value: 12 becomes the item "12" with value 12, which is what
// MarkValue later looks for. The sizes must fit an int8, the type the message carries.
QComboBox* SizeMenu(QWidget* pane, const char* name, const char* menuName, uint32 code, PrefMessageTarget* target)
{
    std::vector<PopUpItem> items;
    for (int s : DisplayView::kSizes)
        items.push_back({QString::number(s), code, s});
    return PopUp(pane, name, menuName, ValueField::Int8Size, items, target);
}

// One item per installed font family; the label is the value sent.
QComboBox* FamilyMenu(QWidget* pane, const char* name, const char* menuName, uint32 code, const QStringList& families,
    PrefMessageTarget* target)
{
    // The value 0 is only a filler, the same for each item: these menus are marked and reported by
    // label.
    std::vector<PopUpItem> items;
    for (const QString& f : families)
        items.push_back({f, code, 0});
    return PopUp(pane, name, menuName, ValueField::StringFamily, items, target);
}

// Marks the family text in stored is drawn with; the note says when that
// is not the stored family itself.
void MarkFamily(QComboBox* popUp, QLabel* note, const char* stored)
{
    QString name = QString::fromUtf8(stored ? stored : "");
    // The test is for the exact name, so a stored default such as "Courier10 BT" takes the path
    // below on a machine without it, even though it stands for a generic family.
    if (FontFamilies::Installed(name)) {
        MarkLabel(popUp, stored);
        note->hide();
        return;
    }
    // Only the mark and the note change; the stored name stays as it is. For "Courier10 BT" the
    // family marked is the one found for "monospace", and the note gives both names.
    QString used = FontFamilies::UsedFamily(stored);
    MarkLabel(popUp, used.toUtf8().constData());
    note->setText(QString("Drawn in %1: the family chosen, \u201c%2\u201d, is not installed").arg(used, name));
    note->show();
}

QLabel* Note(QWidget* pane, const char* name)
{
    auto* note = new QLabel(pane);
    note->setObjectName(QString::fromLatin1(name));
    note->setWordWrap(true);
    // The font is copied, scaled and set again because font() gives only a constant reference. A
    // 10 point font becomes 9 point.
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    note->setFont(small);
    // Hidden until MarkFamily finds that a substitute is in use; a hidden note takes no room in
    // the layout.
    note->hide();
    return note;
}

}   // namespace

DisplayView::DisplayView(const Pref& copy, PrefMessageTarget* target, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* fonts = new QGridLayout;
    column->addLayout(fonts);

    // The item values are the display_encoding constants themselves, so ChooseEncoding can mark
    // one directly and Encoding can cast the marked value back.
    encodingMenu = PopUp(this, "for_encoding", "encoding_menu", ValueField::Int32Encoding,
        {{"Central European", prefs::kForEncoding, kCentralEuropean}, {"Cyrillic", prefs::kForEncoding, kCyrillic},
            {"Greek", prefs::kForEncoding, kGreek}, {"Japanese", prefs::kForEncoding, kJapanese},
            {"Unicode", prefs::kForEncoding, kUnicode}, {"Western", prefs::kForEncoding, kWestern}},
        target);
    fonts->addWidget(Label("For the encoding:", encodingMenu), 0, 0);
    fonts->addWidget(encodingMenu, 0, 1, 1, 5);

    const QStringList families = QFontDatabase::families();
    // Each font block takes three grid rows: the family at r, its note at r + 1 and the two size
    // menus at r + 2. Row 0 holds the encoding, so the blocks start at 1 and 4 and fill rows 1 to
    // 3 and 4 to 6. A further row in a block means moving the second start.
    auto fontRow = [&](int r, const char* label, QComboBox* familyMenu, QLabel* note, QComboBox* sizeMenu,
                       QComboBox* minMenu) {
        fonts->addWidget(Label(label, familyMenu), r, 0);
        fonts->addWidget(familyMenu, r, 1, 1, 5);
        fonts->addWidget(note, r + 1, 1, 1, 5);
        fonts->addWidget(Label("Size:", sizeMenu), r + 2, 1, Qt::AlignRight);
        fonts->addWidget(sizeMenu, r + 2, 2);
        fonts->addWidget(Label("Min. size:", minMenu), r + 2, 3, Qt::AlignRight);
        fonts->addWidget(minMenu, r + 2, 4);
    };
    family = FamilyMenu(this, "proportional_font", "proportional_menu", prefs::kFontFamily, families, target);
    familyNote = Note(this, "proportional_font_note");
    size = SizeMenu(this, "prop_font_size", "prop_size_menu", prefs::kFontSize, target);
    minSize = SizeMenu(this, "prop_mfont_size", "prop_msize_menu", prefs::kFontMinSize, target);
    fontRow(1, "Proportional font:", family, familyNote, size, minSize);

    fixedFamily = FamilyMenu(this, "fixed_font", "fixed_menu", prefs::kFixedFontFamily, families, target);
    fixedFamilyNote = Note(this, "fixed_font_note");
    fixedSize = SizeMenu(this, "fixed_font_size", "fixed_size_menu", prefs::kFixedFontSize, target);
    fixedMinSize = SizeMenu(this, "fixed_mfont_size", "fixed_msize_menu", prefs::kFixedFontMinSize, target);
    fontRow(4, "Fixed font:", fixedFamily, fixedFamilyNote, fixedSize, fixedMinSize);
    // Column 5 holds nothing of its own in the size rows; giving it the spare width keeps the size
    // menus next to their labels.
    fonts->setColumnStretch(5, 1);

    // Each entry ties a box to its message code and to the getter that supplies its first state. A
    // new box needs only a new entry here, as the count is taken from the array.
    const struct {
        const char* label;
        const char* name;
        uint32 code;
        bool (Pref::*get)() const;
    } kBoxes[] = {
        {"Show images", "show_images", prefs::kShowImages, &Pref::ShowImages},
        {"Show background images", "show_bgimages", prefs::kShowBgImages, &Pref::ShowBgImages},
        {"Show animations", "show_animations", prefs::kShowAnimations, &Pref::ShowAnimations},
        {"Underline links", "underline_links", prefs::kUnderlineLinks, &Pref::UnderlineLinks},
        {"Haiku error messages", "haiku_errors", prefs::kHaikuErrors, &Pref::HaikuErrors},
        {"Use fonts", "use_fonts", prefs::kUseFonts, &Pref::UseFonts},
        {"Use background colors", "use_bgcolors", prefs::kUseBgColors, &Pref::UseBgColors},
        {"Use foreground colors", "use_fgcolors", prefs::kUseFgColors, &Pref::UseFgColors},
        {"Play sounds", "play_sounds", prefs::kPlaySounds, &Pref::PlaySounds},
        {"Flicker-free drawing", "flicker_free", prefs::kFlickerFree, &Pref::FlickerFree},
        {"Use style sheets", "use_style_sheets", prefs::kUseStyleSheets, &Pref::UseStyleSheets},
    };
    // Columns of five, read down the first column, then the next.
    auto* boxes = new QGridLayout;
    column->addLayout(boxes);
    int n = int(sizeof kBoxes / sizeof kBoxes[0]);
    for (int i = 0; i < n; i++) {
        const auto& b = kBoxes[i];
        // The grid takes the row first: box 7 goes to row 2, column 1. With eleven boxes the last,
        // at index 10, stands alone at the top of the third column.
        boxes->addWidget(CheckBox(this, b.label, b.name, b.code, (copy.*b.get)(), target), i % 5, i / 5);
    }
    column->addStretch(1);

    // This must come after all the menus and notes are built, because it marks or changes each of
    // them.
    ChooseEncoding(copy, FontFamilies::ForLocale(QLocale()));
}

void DisplayView::ChooseEncoding(const Pref& copy, display_encoding e)
{
    MarkValue(encodingMenu, e);
    ShowEncoding(copy, e);
}

// Leaves the encoding menu alone, so a caller that passes another encoding than the marked one
// must use ChooseEncoding to keep the two in step.
void DisplayView::ShowEncoding(const Pref& copy, display_encoding e)
{
    MarkFamily(family, familyNote, copy.FontFamily(e));
    MarkValue(size, copy.FontSize(e));
    MarkValue(minSize, copy.FontMinSize(e));
    MarkFamily(fixedFamily, fixedFamilyNote, copy.FixedFontFamily(e));
    MarkValue(fixedSize, copy.FixedFontSize(e));
    MarkValue(fixedMinSize, copy.FixedFontMinSize(e));
}

bool DisplayView::Encoding(display_encoding* e) const
{
    int v;
    // v is read only after MarkedValue has succeeded and so has set it. The range check keeps the
    // cast within the known encodings; on failure *e is left untouched.
    if (!MarkedValue(encodingMenu, &v) || v < 0 || v >= kDisplayEncodings)
        return false;
    *e = display_encoding(v);
    return true;
}
