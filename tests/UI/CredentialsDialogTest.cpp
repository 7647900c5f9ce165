// The answers to a server asking for a user name and password: the dialog
// a window shows, and the fixed answer of --auth.
#include "Engine/Loading/Credentials.h"
#include "UI/CredentialsDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <string>

namespace {

// Fills the dialog once it is shown, then presses OK (or Cancel).
void AnswerDialog(const char* user, const char* password, bool accept, std::string* words)
{
    // Ask does not return while its dialog is open, so this is queued beforehand and runs inside
    // the dialog's own event loop. The pointers are copied, not what they point to: words must
    // live until Ask has returned.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test that called AnswerDialog.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLineEdit*>("password")->echoMode(), QLineEdit::Password);
        dialog->findChild<QLineEdit*>("user")->setText(user);
        dialog->findChild<QLineEdit*>("password")->setText(password);
        *words = dialog->findChild<QLabel*>()->text().toStdString();
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

}   // namespace

TEST(CredentialsDialogTest, TheDialogAsksAndCancelGivesNothing)
{
    InstallCredentialsDialog();
    std::string user;
    std::string password;
    std::string words;
    AnswerDialog("alice", "s3cret", true, &words);
    ASSERT_TRUE(Credentials::Ask("http://h.test/door", "The Door", &user, &password));
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "s3cret");
    EXPECT_NE(words.find("http://h.test/door"), std::string::npos) << words;
    EXPECT_NE(words.find("The Door"), std::string::npos) << words;

    // Both strings still hold alice's answer here, so only the return value tells that Cancel was
    // pressed.
    AnswerDialog("bob", "x", false, &words);
    EXPECT_FALSE(Credentials::Ask("http://h.test/door", "", &user, &password));
    // The asker is shared by the process; it is taken out so that the next test does not meet this
    // dialog.
    Credentials::SetAsker(nullptr);
}

TEST(CredentialsDialogTest, AuthAnswersEveryTimeWithoutAsking)
{
    InstallFixedCredentials("carol", "pa:ss");
    // Asked twice, since a fixed answer must not be used up by the first question.
    for (int i = 0; i < 2; i++) {
        std::string user;
        std::string password;
        ASSERT_TRUE(Credentials::Ask("http://h.test/", "r", &user, &password));
        EXPECT_EQ(user, "carol");
        EXPECT_EQ(password, "pa:ss");
    }
    Credentials::SetAsker(nullptr);
    std::string user;
    std::string password;
    // With no asker installed, Ask gives false instead of waiting for anyone.
    EXPECT_FALSE(Credentials::Ask("http://h.test/", "r", &user, &password));
}
