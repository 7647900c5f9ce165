#pragma once

// The "General" tab: home and search pages, the download directory, what
// a new window shows, what happens to new cookies, launching downloads and
// the days the Go menu keeps. Built from the working copy; its controls
// report to the window.

#include <QWidget>

class Pref;
class PrefMessageTarget;

class GeneralView : public QWidget {
    Q_OBJECT
public:
    GeneralView(const Pref& copy, PrefMessageTarget* target, QWidget* parent = nullptr);
};
