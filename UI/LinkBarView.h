#pragma once

// LinkBarView: the relation names of the page's LINK elements side by side
// ("LinkBar"), from x 3, each 5 pixels after the previous one. An entry
// with a target is a button: it rises under the pointer, shows its target
// as a tooltip, and a click follows it (a 'bose' message with the "url" to
// the window, which resolves it against the page shown).

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class Document;

class LinkBarView : public QWidget {
    Q_OBJECT
public:
    explicit LinkBarView(QWidget* parent = nullptr);

    // Stores the document (not owned; null clears) and returns it.
    const Document* AddLinkFromDocument(const Document* document);
    // The x at which each shown name starts (what Draw lays out).
    std::vector<std::pair<int, QString>> Layout() const;
    // The target of the first LINK whose relations include rel (compared
    // without case; "prev" also finds "previous"), or empty.
    static QString Related(const Document* document, const char* rel);
    QString Related(const char* rel) const { return Related(document, rel); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Entry {
        QRect box;      // the button, in view coordinates
        QString name;
        QString href;   // empty: not a button
    };
    std::vector<Entry> Entries() const;
    // The entry under x, or -1.
    int EntryAt(int x) const;
    void Follow(const QString& href);

    const Document* document = nullptr;   // not owned
    int hovered = -1;
    int pressed = -1;
};
