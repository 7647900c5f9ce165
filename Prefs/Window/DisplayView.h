#pragma once

// The "Display" tab: for the display encoding chosen in "For the
// encoding:", the proportional and fixed font families with their sizes
// and minimum sizes; below them the display check boxes. It opens on
// encoding 0 ("Central European"). Family menus list the installed font
// families; size menus the sizes 7 to 24.

#include "Prefs/Model/Pref.h"

#include <QWidget>

class PrefMessageTarget;
class QComboBox;

class DisplayView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSizes[] = {7, 9, 10, 12, 14, 18, 24};

    DisplayView(const Pref& copy, PrefMessageTarget* target, QWidget* parent = nullptr);

    // Marks, in the six font menus, the copy's fonts of encoding e (no item
    // where a stored value is not among the items).
    void ShowEncoding(const Pref& copy, display_encoding e);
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
};
