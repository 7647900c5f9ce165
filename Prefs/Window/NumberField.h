#pragma once

// NumberField: a text field for a whole number in a range. Only digits can
// be typed and no value above the range's top; a value below the bottom
// (or an empty field, unless empty stands for 0) is unfinished: it is not
// committed, and leaving the field brings back the last committed text.
//
// Thread: the GUI thread.

#include <QLineEdit>

class NumberField : public QLineEdit {
    Q_OBJECT
public:
    enum class Empty { Unfinished, IsZero };

    NumberField(int lowest, int highest, Empty empty, QWidget* parent = nullptr);

    // The number the text stands for; false when the text is not one of
    // the range (or is empty while empty is unfinished). Text set from
    // code is checked the same way.
    bool Value(int* value) const;
    // The current text becomes the one leaving the field falls back to.
    void Commit();

    int Lowest() const { return lowest; }
    int Highest() const { return highest; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    int lowest;
    int highest;
    Empty empty;
    QString committed;
};
