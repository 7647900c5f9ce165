/*
 * Builds the find strip and turns typing, clicks and keys into three signals: Changed, Step and
 * Closed. It does no searching: whoever listens reads Text and MatchCase, searches, and reports
 * back through ShowCount. The bar starts hidden, Open shows it, and both ways of closing it hide
 * it before Closed is sent.
 */
#include "UI/FindBar.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

FindBar::FindBar(QWidget* parent)
    : QWidget(parent), field(new QLineEdit(this)), matchCase(new QCheckBox("Match &case", this)), count(new QLabel(this))
{
    setObjectName("FindBar");
    field->setObjectName("FindText");
    field->setPlaceholderText("Find in page");
    field->setClearButtonEnabled(true);
    matchCase->setObjectName("FindCase");
    count->setObjectName("FindCount");
    auto* previous = new QToolButton(this);
    previous->setText("Previous");
    previous->setObjectName("FindPrevious");
    auto* next = new QToolButton(this);
    next->setText("Next");
    next->setObjectName("FindNext");
    auto* close = new QToolButton(this);
    close->setText("Close");
    close->setObjectName("FindClose");

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    row->addWidget(new QLabel("Find:", this));
    row->addWidget(field, 1);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(matchCase);
    row->addWidget(count);
    row->addStretch();
    row->addWidget(close);

    // This also fires when the clear button empties the field, so listeners must expect an empty
    // Text.
    connect(field, &QLineEdit::textChanged, this, [this] { Q_EMIT Changed(); });
    connect(matchCase, &QCheckBox::toggled, this, [this] { Q_EMIT Changed(); });
    connect(previous, &QToolButton::clicked, this, [this] { Q_EMIT Step(false); });
    connect(next, &QToolButton::clicked, this, [this] { Q_EMIT Step(true); });
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        Q_EMIT Closed();
    });
    // The filter sees the field's keys before the field does, which lets Return, F3 and Escape act
    // on the search.
    field->installEventFilter(this);
    // Alt+C switches the case box from the keyboard.
    auto* caseKey = new QAction(this);
    caseKey->setShortcut(QKeySequence(Qt::AltModifier | Qt::Key_C));
    // Alt+C works only while the focus is in the bar or one of its children, leaving the key free
    // for the rest of the window.
    caseKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(caseKey, &QAction::triggered, matchCase, &QCheckBox::toggle);
    addAction(caseKey);
    // Hidden explicitly, so that showing the parent does not bring the bar up with it.
    hide();
}

QString FindBar::Text() const { return field->text(); }

bool FindBar::MatchCase() const { return matchCase->isChecked(); }

void FindBar::Open()
{
    show();
    field->setFocus(Qt::ShortcutFocusReason);
    // With the old words selected, typing replaces them, while Return searches for them again.
    field->selectAll();
}

void FindBar::ShowCount(int current, int total)
{
    // Tested before the total: with no words a total of 0 means that nothing was searched, not
    // that nothing matched.
    if (field->text().isEmpty())
        count->clear();
    else if (total == 0)
        count->setText("No matches");
    else
        count->setText(QString("%1 of %2").arg(current).arg(total));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool back = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            // Shift turns the direction round: Shift+Return sends Step(false), plain Return
            // Step(true).
            Q_EMIT Step(!back);
            // Returning true ends the key here; the field does not handle it as well.
            return true;
        case Qt::Key_Escape:
            hide();
            Q_EMIT Closed();
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
