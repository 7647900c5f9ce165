#pragma once

// Help > About Velnor: the version, the licence and the libraries the
// browser runs on, with their versions. Thread: the GUI thread.

#include <QString>

class QWidget;

namespace AboutBox {

// The text the box shows (rich text).
QString Text();
// Shows the box over parent until it is closed.
void Show(QWidget* parent);

}   // namespace AboutBox
