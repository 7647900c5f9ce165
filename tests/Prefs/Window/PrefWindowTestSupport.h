#pragma once

// Driving the preferences window's controls by object name, as a person
// would: typing into fields (each key goes through the field's own rules),
// leaving a field with Tab, choosing pop-up items, clicking.

#include "Prefs/Window/PrefControls.h"
#include "Prefs/Window/PrefWindow.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <vector>

// The control named name; fails the test when there is none.
template <typename Control>
Control* ControlOf(QWidget* dialog, const char* name)
{
    auto* c = dialog->findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << "no control " << name;
    return c;
}

// Replaces the field's text key by key; the field keeps what it accepts.
inline void Type(QLineEdit* field, const QString& text)
{
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    field->selectAll();
    PressKey(field, Qt::Key_Backspace);
    for (QChar c : text)
        PressKey(field, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

// Leaves the field as Tab does, which commits what was typed.
inline void Leave(QLineEdit* field) { PressKey(field, Qt::Key_Tab); }

// Chooses the item labelled label in the pop-up named name.
inline void ChooseItem(QWidget* dialog, const char* name, const char* label)
{
    QComboBox* popUp = ControlOf<QComboBox>(dialog, name);
    ASSERT_NE(popUp, nullptr);
    int index = popUp->findText(QString::fromUtf8(label));
    ASSERT_GE(index, 0) << name << " has no item " << label;
    prefcontrols::Choose(popUp, index);
}

// The label of the marked item, "" when none is marked.
inline std::string Marked(QWidget* dialog, const char* name)
{
    QComboBox* popUp = ControlOf<QComboBox>(dialog, name);
    return popUp && popUp->currentIndex() >= 0 ? popUp->currentText().toStdString() : "";
}

// Every preferences window still open.
inline std::vector<PrefWindow*> OpenPrefWindows()
{
    std::vector<PrefWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PrefWindow*>(w); p && !p->IsFinished())
            found.push_back(p);
    return found;
}

// Runs the deferred deletions a closed dialog asked for.
inline void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
