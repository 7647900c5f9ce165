/*
 * Read is the single judge of a text: the validator asks it at each edit, and Value asks it again
 * because setText bypasses the validator. committed starts empty, so code that fills the field
 * should call Commit afterwards; otherwise leaving it with unfinished input clears it.
 */
#include "Prefs/Window/NumberField.h"

#include <QValidator>

namespace {

// TooLow and TooHigh are kept apart because further digits can raise a number but never lower it.
enum class Reading { NotANumber, TooHigh, TooLow, Empty, Fits };

// Digits only, no sign or blanks; values are read in 64 bits, so ten
// digits never overflow, and longer texts are too high for any range.
Reading Read(const QString& text, int lowest, int highest, long long* value)
{
    if (text.isEmpty())
        return Reading::Empty;
    long long v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return Reading::NotANumber;
        // Checked before each further digit, so v is at most INT_MAX when multiplied by ten and
        // stays within 64 bits.
        if (v > highest)
            return Reading::TooHigh;
        v = v * 10 + (c.unicode() - u'0');
    }
    if (v > highest)
        return Reading::TooHigh;
    if (v < lowest)
        return Reading::TooLow;
    *value = v;
    return Reading::Fits;
}

class RangeValidator : public QValidator {
public:
    RangeValidator(int lowest, int highest, NumberField::Empty empty, QObject* parent)
        : QValidator(parent), lowest(lowest), highest(highest), empty(empty)
    {
    }
    // Invalid refuses the edit, Intermediate lets it stand as unfinished. With a range of 10 to
    // 50, "5" may still become "50", but "51" is refused.
    State validate(QString& text, int&) const override
    {
        long long v;
        switch (Read(text, lowest, highest, &v)) {
        case Reading::NotANumber:
        case Reading::TooHigh:
            return Invalid;
        case Reading::TooLow:
            return Intermediate;
        case Reading::Empty:
            // Value repeats this condition; the two must change together, or the field would
            // accept an empty text that yields no number.
            return empty == NumberField::Empty::IsZero && lowest <= 0 ? Acceptable : Intermediate;
        case Reading::Fits:
            break;
        }
        return Acceptable;
    }

private:
    int lowest;
    int highest;
    NumberField::Empty empty;
};

}   // namespace

NumberField::NumberField(int lo, int hi, Empty e, QWidget* parent)
    : QLineEdit(parent), lowest(lo), highest(hi), empty(e)
{
    setValidator(new RangeValidator(lo, hi, e, this));
    // A top of 65535 allows five characters, and leading zeros count towards them.
    setMaxLength(QString::number(hi).size());
}

bool NumberField::Value(int* value) const
{
    long long v = 0;
    switch (Read(text(), lowest, highest, &v)) {
    case Reading::Fits:
        *value = int(v);
        return true;
    case Reading::Empty:
        if (empty != Empty::IsZero || lowest > 0)
            return false;
        *value = 0;
        return true;
    default:
        return false;
    }
}

void NumberField::Commit() { committed = text(); }

void NumberField::focusOutEvent(QFocusEvent* event)
{
    // Done before the base class handles the event, because QLineEdit emits editingFinished from
    // there and listeners should find the restored text.
    if (!hasAcceptableInput())
        setText(committed);
    QLineEdit::focusOutEvent(event);
}
