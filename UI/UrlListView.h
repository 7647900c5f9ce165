#pragma once

// UrlListView: the rows of matching locations in the location field's
// pop-up, 12 pixels each, the selection highlighted. Choices are the pages
// of this run's history, newest first, then (in a browser that records
// them) the pages visited before that the Go menu lists, each containing
// the typed text (byte comparison, case-sensitive). A fresh profile has
// none.
//
// Thread: the GUI thread.

#include "Engine/Base/StrRef.h"

#include <QWidget>

class UrlText;

class UrlListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxChoices = 30;
    static constexpr int kRowHeight = 12;

    explicit UrlListView(QWidget* parent = nullptr);
    ~UrlListView() override;

    // Stores in out[0..] up to max entries containing pattern; returns how
    // many. Entries past the result keep their content.
    virtual int GetChoices(StrRef* out, int max, const char* pattern);
    // Recomputes the choices for pattern; returns the count.
    int Match(const char* pattern);

    int Count() const { return count; }
    const char* Choice(int i) const { return i >= 0 && i < count ? choices[i].String() : nullptr; }
    const char* FirstChoice() const { return count > 0 ? choices[0].String() : nullptr; }
    int Selection() const { return selection; }
    // Moves the selection by delta, kept within -1..count-1 (from -1 a move
    // down selects the first row).
    void MoveSelection(int delta);
    void ClearSelection();
    void SetTarget(UrlText* field) { target = field; }   // not owned

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor normal;
    QColor selected;
    QColor textColour;
    int selection = -1;
    UrlText* target = nullptr;   // not owned
    StrRef choices[kMaxChoices];
    int count = 0;
};
