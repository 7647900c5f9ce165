/*
 * Supplies the function that Credentials uses to get a user name and password. Either install
 * function sets it: one to AskInDialog(), which asks in a modal dialog, the other to
 * AnswerFixed(), which copies out a stored pair.
 */
#include "UI/CredentialsDialog.h"

#include "Engine/Loading/Credentials.h"
#include "Platform/Core/Mutex.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The asker is a plain function with no context argument, so the fixed pair lives at file scope;
// the lock keeps a user from being read with the password of another install.
Mutex fixedLock;
std::string fixedUser VN_GUARDED_BY(fixedLock);
std::string fixedPassword VN_GUARDED_BY(fixedLock);

bool AnswerFixed(const char*, const char*, std::string* user, std::string* password)
{
    MutexLocker locker(fixedLock);
    *user = fixedUser;
    *password = fixedPassword;
    return true;
}

bool AskInDialog(const char* site, const char* realm, std::string* user, std::string* password)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("credentials");
    dialog.setWindowTitle("Authentication Required");
    auto* layout = new QVBoxLayout(&dialog);
    QString words = QString("The server at %1 asks for a user name and password").arg(QString::fromUtf8(site));
    // An empty realm is left out of the sentence; realm must not be null.
    if (realm[0])
        words += QString(" for \u201c%1\u201d").arg(QString::fromUtf8(realm));
    auto* label = new QLabel(words + ".", &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(&dialog);
    name->setObjectName("user");
    auto* secret = new QLineEdit(&dialog);
    secret->setObjectName("password");
    secret->setEchoMode(QLineEdit::Password);
    form->addRow("User name:", name);
    form->addRow("Password:", secret);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // exec() blocks until the dialog ends. Cancel, Escape or closing returns false and leaves
    // *user and *password untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *user = name->text().toStdString();
    *password = secret->text().toStdString();
    return true;
}

}   // namespace

void InstallCredentialsDialog() { Credentials::SetAsker(AskInDialog); }

void InstallFixedCredentials(const std::string& user, const std::string& password)
{
    {
        // The pair is stored before AnswerFixed is installed, so the first request already finds
        // it; the lock is released before SetAsker().
        MutexLocker locker(fixedLock);
        fixedUser = user;
        fixedPassword = password;
    }
    Credentials::SetAsker(AnswerFixed);
}
