/*
 * Decides whether a quit may go ahead, asking only when more than one window would close. The
 * cheap tests come first; the question then blocks until it is answered, and only a confirmed quit
 * can change the preference.
 */
#include "UI/QuitQuestion.h"

#include "Prefs/Model/Pref.h"
#include "UI/VNWindow.h"
#include "UI/Velnor.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace QuitQuestion {

bool MayQuit(QWidget* parent)
{
    Velnor* app = Velnor::Instance();
    // A quit already under way is not asked about again.
    if (!app || !app->Interactive() || !Pref::Default.AskBeforeQuit() || app->IsQuitting())
        return true;
    // Windows already closing do not count: with three windows, one of them closing, the question
    // says 2.
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<VNWindow*>(w); window && !window->IsClosing())
            windows++;
    if (windows <= 1)
        return true;
    QMessageBox box(QMessageBox::Question, "Quit Velnor", QString("Quit and close %1 windows?").arg(windows),
        QMessageBox::NoButton, parent);
    box.setObjectName("quit_question");
    QPushButton* quit = box.addButton("&Quit", QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(quit);
    auto* again = new QCheckBox("&Don't ask again", &box);
    again->setObjectName("dont_ask_again");
    box.setCheckBox(again);
    box.exec();
    // Cancel, Escape and closing the box all end here, before the check box is read, so "Don't ask
    // again" takes effect only together with Quit.
    if (box.clickedButton() != quit)
        return false;
    if (again->isChecked())
        Pref::Default.SetAskBeforeQuit(false);
    return true;
}

}   // namespace QuitQuestion
