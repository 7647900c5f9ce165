#pragma once

// StatusBarView: one line of status text under the page ("StatusView"),
// drawn at x 5 over the panel colour. The bar is at least 15 pixels high
// and as high as its font needs: the text, descenders included, lies inside.

#include <QWidget>

class StatusBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTextSize = 512;

    explicit StatusBarView(QWidget* parent = nullptr);

    // Copies at most 511 bytes of text and repaints; returns false (and does
    // nothing) when text is null, empty or what the bar already shows.
    bool SetText(const char* text);
    // Empties the bar; with onlyIf, only while it shows exactly that text.
    void Clear(const char* onlyIf = nullptr);
    // Every text the bars show is also written to standard error as
    // "status: TEXT" (the headless run, so a script can follow a load).
    static void EchoToStandardError(bool on) { echo = on; }
    const char* Text() const { return text; }
    // The baseline the text is drawn on.
    int Baseline() const;
    int Invalidations() const { return invalidations; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitFont();

    static bool echo;
    char text[kTextSize] = {};
    int invalidations = 0;
};
