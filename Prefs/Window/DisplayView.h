#pragma once

// The "Display" tab: for the display encoding chosen in "For the
// encoding:", the proportional and fixed font families with their sizes
// and minimum sizes; below them the display check boxes. It opens on the
// encoding of the user's locale; the dialog's opener may choose another
// (the one of the page shown). Family menus list the installed font
// families and mark the one text is drawn with: the stored family, or
// when that is not installed the family fontconfig puts in its place,
// with a note below the menu saying so. Size menus hold the sizes 7 to 24.

#include "Prefs/Model/Pref.h"

#include <QWidget>

class PrefMessageTarget;
class QComboBox;
class QLabel;

class DisplayView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSizes[] = {7, 9, 10, 12, 14, 18, 24};

    DisplayView(const Pref& copy, PrefMessageTarget* target, QWidget* parent = nullptr);

    // Marks, in the six font menus, the copy's fonts of encoding e (no size
    // item where a stored size is not among the items).
    void ShowEncoding(const Pref& copy, display_encoding e);
    // Marks e in "For the encoding:" and shows its fonts.
    void ChooseEncoding(const Pref& copy, display_encoding e);
    // The encoding marked in "For the encoding:"; false when none is.
    bool Encoding(display_encoding* e) const;

private:
    QComboBox* encodingMenu;
    QComboBox* family;
    QComboBox* size;
    QComboBox* minSize;
    QComboBox* fixedFamily;
    QComboBox* fixedSize;
    QComboBox* fixedMinSize;
    QLabel* familyNote;        // "proportional_font_note"
    QLabel* fixedFamilyNote;   // "fixed_font_note"
};
