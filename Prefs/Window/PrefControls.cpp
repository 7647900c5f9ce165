/*
 * Builds the controls of the preferences dialog and turns their Qt signals into BMessages for a
 * PrefMessageTarget. A builder stores the message code as a property of the control, or with the
 * items of a pop-up, and the connected handler makes the message from it when the signal fires.
 * Handlers call the target directly through a plain pointer, so the target must live as long as
 * the controls can emit signals. Setting the initial values sends no message.
 */
#include "Prefs/Window/PrefControls.h"

#include "Prefs/Window/NumberField.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace prefcontrols {

namespace {

constexpr const char* kCodeProperty = "what";
constexpr const char* kFieldProperty = "valueField";
// Two roles keep code and value apart, so MarkValue can search by value although items may share
// one code.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kValueRole = Qt::UserRole + 1;

void Name(QWidget* control, const char* name, uint32 code)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setProperty(kCodeProperty, uint(code));
}

// The int8 case narrows the value, so sizes must stay at or below 127: 200 would arrive as -56,
// which PrefWindow::ApplyFont ignores because it takes only sizes above zero.
void AddValue(BMessage* m, ValueField field, int value, const QString& label)
{
    switch (field) {
    case ValueField::None:
        break;
    case ValueField::Int32Encoding:
        m->AddInt32("encoding", value);
        break;
    case ValueField::Int32Value:
        m->AddInt32("value", value);
        break;
    case ValueField::Int8Size:
        m->AddInt8("size", int8(value));
        break;
    case ValueField::StringFamily:
        m->AddString("family", label.toUtf8().constData());
        break;
    }
}

// Sends the field's message when its edited text is committed.
void ReportCommits(QLineEdit* field, PrefMessageTarget* target)
{
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, target] {
        // Editing can finish without a change, for instance when Enter is followed by leaving the
        // field. The modified flag, cleared after the report, keeps the same text from being sent
        // twice.
        if (!field->isModified())
            return;
        BMessage m = MessageOf(field);
        target->MessageReceived(&m);
        field->setModified(false);
        if (auto* number = qobject_cast<NumberField*>(field))
            number->Commit();
    });
}

}   // namespace

// A control without the property yields an invalid QVariant, which converts to 0 like a null
// control.
uint32 CodeOf(const QWidget* control)
{
    return control ? uint32(control->property(kCodeProperty).toUInt()) : 0;
}

// The pointer serves to identify the control; PrefWindow::Source looks it up among its own
// children before using it.
BMessage MessageOf(QWidget* control)
{
    BMessage m(CodeOf(control));
    m.AddPointer("source", control);
    return m;
}

// Text given at construction leaves the field unmodified, so nothing is reported until it is
// edited. Null text gives an empty field.
QLineEdit* TextField(QWidget* pane, const char* name, uint32 code, const char* text, PrefMessageTarget* target)
{
    auto* field = new QLineEdit(QString::fromUtf8(text ? text : ""), pane);
    Name(field, name, code);
    ReportCommits(field, target);
    return field;
}

NumberField* NumberBox(QWidget* pane, const char* name, uint32 code, const QString& text, int lowest, int highest,
    bool emptyIsZero, PrefMessageTarget* target)
{
    auto* field = new NumberField(lowest, highest,
        emptyIsZero ? NumberField::Empty::IsZero : NumberField::Empty::Unfinished, pane);
    field->setText(text);
    field->Commit();
    Name(field, name, code);
    ReportCommits(field, target);
    return field;
}

QCheckBox* CheckBox(QWidget* pane, const char* label, const char* name, uint32 code, bool on,
    PrefMessageTarget* target)
{
    auto* box = new QCheckBox(QString::fromUtf8(label), pane);
    box->setChecked(on);
    Name(box, name, code);
    // The signal clicked comes after the box has toggled, so the target reads the new state. It is
    // not emitted by setChecked.
    QObject::connect(box, &QCheckBox::clicked, box, [box, target] {
        BMessage m = MessageOf(box);
        target->MessageReceived(&m);
    });
    return box;
}

QPushButton* Button(QWidget* pane, const char* label, const char* name, uint32 code, PrefMessageTarget* target)
{
    auto* button = new QPushButton(QString::fromUtf8(label), pane);
    Name(button, name, code);
    QObject::connect(button, &QPushButton::clicked, button, [code, target] {
        BMessage m(code);
        target->MessageReceived(&m);
    });
    return button;
}

QComboBox* PopUp(QWidget* pane, const char* name, const char* menuName, ValueField field,
    const std::vector<PopUpItem>& items, PrefMessageTarget* target)
{
    auto* popUp = new QComboBox(pane);
    // The pop-up itself has code 0, because the code to send belongs to the chosen item.
    Name(popUp, name, 0);
    popUp->setProperty(kFieldProperty, int(field));
    popUp->view()->setObjectName(QString::fromLatin1(menuName));
    for (const PopUpItem& item : items) {
        popUp->addItem(item.label);
        popUp->setItemData(popUp->count() - 1, uint(item.code), kCodeRole);
        popUp->setItemData(popUp->count() - 1, item.value, kValueRole);
    }
    // Qt selects the first item added to an empty combo box, so the mark is removed here.
    popUp->setCurrentIndex(-1);
    // Qt emits activated for a choice by the person but not for setCurrentIndex, so MarkValue and
    // MarkLabel can set the initial state silently.
    QObject::connect(popUp, &QComboBox::activated, popUp, [popUp, target](int index) {
        if (index < 0 || index >= popUp->count())
            return;
        BMessage m(uint32(popUp->itemData(index, kCodeRole).toUInt()));
        AddValue(&m, ValueField(popUp->property(kFieldProperty).toInt()), popUp->itemData(index, kValueRole).toInt(),
            popUp->itemText(index));
        m.AddPointer("source", popUp);
        target->MessageReceived(&m);
    });
    return popUp;
}

// When no item matches, findData returns -1, and that index clears the mark.
void MarkValue(QComboBox* popUp, int value) { popUp->setCurrentIndex(popUp->findData(value, kValueRole)); }

void MarkLabel(QComboBox* popUp, const char* label)
{
    popUp->setCurrentIndex(label ? popUp->findText(QString::fromUtf8(label), Qt::MatchExactly) : -1);
}

bool MarkedValue(const QComboBox* popUp, int* value)
{
    int index = popUp->currentIndex();
    if (index < 0)
        return false;
    *value = popUp->itemData(index, kValueRole).toInt();
    return true;
}

// The signal is emitted by hand because setCurrentIndex does not emit it. The handler drops an
// index out of range.
void Choose(QComboBox* popUp, int index)
{
    popUp->setCurrentIndex(index);
    Q_EMIT popUp->activated(index);
}

// The label takes the control's parent as its own, so the control must already have one.
QLabel* Label(const char* text, QWidget* control)
{
    auto* label = new QLabel(QString::fromUtf8(text), control->parentWidget());
    label->setBuddy(control);
    return label;
}

}   // namespace prefcontrols
