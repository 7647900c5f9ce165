#pragma once

// The "Security" tab: when to warn before sending a form unencrypted, and
// the warnings on entering and leaving a secure site.

#include <QWidget>

class Pref;
class PrefMessageTarget;

class SecurityView : public QWidget {
    Q_OBJECT
public:
    SecurityView(const Pref& copy, PrefMessageTarget* target, QWidget* parent = nullptr);
};
