#pragma once

// The question the Ask preference puts for a new cookie: which site sends
// it, the cookie (name and the start of its value), where it applies and
// how long it lasts, with Accept, Reject and "Remember for this site".
// Closing the dialog rejects the cookie. It deletes itself when answered.
//
// Object names (tests): "cookie_accept", "cookie_reject",
// "cookie_remember", and "cookie_text" for the words.
//
// Thread: the GUI thread.

#include "Engine/Loading/CookieAsker.h"

#include <QDialog>

class QCheckBox;

class CookieQuestionDialog : public QDialog {
    Q_OBJECT
public:
    CookieQuestionDialog(const CookieQuestion& question, QWidget* parent);

    // The words of the question (the dialog shows them).
    static QString Text(const CookieQuestion& question);

Q_SIGNALS:
    // Once, when the person answers (closing counts as Reject).
    void Answered(bool accept, bool remember);

private:
    void Answer(bool accept);

    QCheckBox* remember = nullptr;
    bool answered = false;
};
