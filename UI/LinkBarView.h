#pragma once

// LinkBarView: the relation names of the page's LINK elements side by side
// ("LinkBar"), from x 3, each 5 pixels after the previous one.

#include <QWidget>

class Document;

class LinkBarView : public QWidget {
    Q_OBJECT
public:
    explicit LinkBarView(QWidget* parent = nullptr);

    // Stores the document (not owned; null clears) and returns it.
    const Document* AddLinkFromDocument(const Document* document);
    // The x at which each shown name starts (what Draw lays out).
    std::vector<std::pair<int, QString>> Layout() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Document* document = nullptr;   // not owned
};
