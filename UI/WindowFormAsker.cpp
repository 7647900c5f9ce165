/*
 * Asks the forms' questions in modal dialogs that run their own event loop, so each method returns
 * to its caller only once the person has answered. SendAgain and SendUnsecure differ only in
 * wording and icon and share Confirm, while ChooseFile uses the file dialog. Any outcome but an
 * explicit choice comes back as false.
 */
#include "UI/WindowFormAsker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A question with a button that does it and one that does not.
bool Confirm(const QString& title, const QString& text, const QString& yes, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName("form_question");
    QPushButton* go = box.addButton(yes, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(go);
    box.exec();
    // Comparing with the button itself makes Cancel, Escape and closing the box all count as no.
    return box.clickedButton() == go;
}

}   // namespace

bool WindowFormAsker::ChooseFile(const std::string& field, std::string* path)
{
    QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(),
        QString("Choose a file for \u201c%1\u201d").arg(QString::fromStdString(field)), QDir::homePath());
    // An empty name means the dialog was cancelled; path then keeps what the caller had in it.
    if (chosen.isEmpty())
        return false;
    *path = chosen.toStdString();
    return true;
}

bool WindowFormAsker::SendAgain(const std::string& location)
{
    return Confirm("Send the Form Again?",
        QString("The page at %1 is the answer to a form. To read it again the form must be sent again, "
                "which may repeat what it did (a purchase, a message).")
            .arg(QString::fromStdString(location)),
        "Send Again", QMessageBox::Question);
}

bool WindowFormAsker::SendUnsecure(const std::string& location)
{
    return Confirm("Unsecure Form",
        QString("This form is sent to %1 without encryption: others on the way can read what you typed.")
            .arg(QString::fromStdString(location)),
        "Send", QMessageBox::Warning);
}
