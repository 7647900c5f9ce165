/*
 * Puts one cookie to the user and sends back a single answer. The constructor shows the words
 * built by Text() and routes both buttons and the dialog's own rejected signal into Answer(),
 * which emits Answered once and closes the dialog.
 */
#include "UI/CookieQuestionDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A long value would make the dialog as wide as the screen.
constexpr int kShownValue = 60;

}   // namespace

QString CookieQuestionDialog::Text(const CookieQuestion& q)
{
    QString value = QString::fromUtf8(q.value.c_str());
    if (value.size() > kShownValue)
        value = value.left(kShownValue) + QChar(0x2026);
    // session is tested first, so expires counts only for a cookie that outlives the session;
    // there 0 means no end, and other values are seconds since 1970, shown in local time.
    QString lifetime = q.session ? QString("until you quit")
        : q.expires == 0 ? QString("with no end")
                         : "until " + QDateTime::fromSecsSinceEpoch(q.expires).toString("yyyy-MM-dd hh:mm");
    QString text = QString("%1 wants to set a cookie.\n\n").arg(QString::fromUtf8(q.host.c_str()));
    text += QString("Site: %1\n").arg(QString::fromUtf8(q.site.c_str()));
    // Name and value go into one arg() call, so a "%2" inside the name is not taken for a
    // placeholder.
    text += QString("Cookie: %1 = %2\n").arg(QString::fromUtf8(q.name.c_str()), value);
    text += QString("Sent to: %1%2%3\n")
                .arg(QString::fromUtf8(q.domain.c_str()), QString::fromUtf8(q.path.c_str()),
                    q.secure ? QString(" (secure pages only)") : QString());
    text += QString("Kept: %1").arg(lifetime);
    return text;
}

CookieQuestionDialog::CookieQuestionDialog(const CookieQuestion& q, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("New Cookie");
    setObjectName("cookie_question");
    auto* column = new QVBoxLayout(this);
    auto* words = new QLabel(Text(q), this);
    words->setObjectName("cookie_text");
    // Plain text keeps QLabel from rendering markup found in a name or value.
    words->setTextFormat(Qt::PlainText);
    column->addWidget(words);
    remember = new QCheckBox("Remember for this site", this);
    remember->setObjectName("cookie_remember");
    column->addWidget(remember);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* reject = new QPushButton("Reject", this);
    reject->setObjectName("cookie_reject");
    auto* accept = new QPushButton("Accept", this);
    accept->setObjectName("cookie_accept");
    accept->setDefault(true);
    buttons->addWidget(reject);
    buttons->addWidget(accept);
    column->addLayout(buttons);
    connect(accept, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(reject, &QPushButton::clicked, this, [this] { Answer(false); });
    connect(this, &QDialog::rejected, this, [this] { Answer(false); });
    setAttribute(Qt::WA_DeleteOnClose);
}

void CookieQuestionDialog::Answer(bool accept)
{
    if (answered)
        return;
    // Set before the signal and close(): closing a visible QDialog rejects it, which calls
    // Answer(false) again, and that call must return early.
    answered = true;
    Q_EMIT Answered(accept, remember->isChecked());
    close();
}
