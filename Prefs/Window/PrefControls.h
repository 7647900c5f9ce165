#pragma once

// The controls of the preferences tabs and how they report: every control
// carries its message code (the property "what") and, when the person
// commits a change, hands the window a message with that code, the
// control as the pointer "source" and the value fields of the control's
// kind. The tab views only build and initialise controls; the window
// (PrefMessageTarget) handles the messages.
//
//   text and number fields  when the text is committed (Enter, or leaving
//                           a field whose text was edited)
//   check boxes             when clicked; the window reads the box
//   buttons                 when pressed; the code alone
//   pop-ups                 when an item is chosen; the item's own code and
//                           value field
//
// Thread: the GUI thread.

#include "Platform/Core/Message.h"

#include <QString>

#include <vector>

class NumberField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class PrefMessageTarget {
public:
    virtual ~PrefMessageTarget() = default;
    virtual void MessageReceived(BMessage* message) = 0;
};

namespace prefcontrols {

// The value field a pop-up's messages carry.
enum class ValueField {
    None,            // the item's code says it all
    Int32Encoding,   // int32 "encoding"
    Int32Value,      // int32 "value"
    Int8Size,        // int8 "size"
    StringFamily,    // string "family": the item's label
};

struct PopUpItem {
    QString label;
    uint32 code;
    int value;
};

// The code a control reports with (its property "what"), 0 when none.
uint32 CodeOf(const QWidget* control);

// The message a control sends now: its code and "source" (text fields and
// check boxes only; the window reads the value from the source).
BMessage MessageOf(QWidget* control);

QLineEdit* TextField(QWidget* pane, const char* name, uint32 code, const char* text, PrefMessageTarget* target);
// Ports and counts: number fields with their range; text is the initial one.
NumberField* NumberBox(QWidget* pane, const char* name, uint32 code, const QString& text, int lowest, int highest,
    bool emptyIsZero, PrefMessageTarget* target);
QCheckBox* CheckBox(QWidget* pane, const char* label, const char* name, uint32 code, bool on,
    PrefMessageTarget* target);
// A push button that sends its code alone.
QPushButton* Button(QWidget* pane, const char* label, const char* name, uint32 code, PrefMessageTarget* target);
// A pop-up named name whose item list is named menuName; no item is marked.
QComboBox* PopUp(QWidget* pane, const char* name, const char* menuName, ValueField field,
    const std::vector<PopUpItem>& items, PrefMessageTarget* target);
// Marks the item whose value is value, or none.
void MarkValue(QComboBox* popUp, int value);
// Marks the item whose label is label, or none (a null label marks none).
void MarkLabel(QComboBox* popUp, const char* label);
// The value of the marked item; false when none is marked.
bool MarkedValue(const QComboBox* popUp, int* value);
// Chooses item index as a person would: marks it and sends its message.
void Choose(QComboBox* popUp, int index);

// A label naming control (the control takes the focus for its mnemonic).
QLabel* Label(const char* text, QWidget* control);

}   // namespace prefcontrols
