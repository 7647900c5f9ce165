#pragma once

// The "Cache" tab: where the disk cache lives, how often pages are checked
// again, its size in megabytes, and "Clear now", which empties the cache at
// once (the only control that acts outside the working copy).

#include <QWidget>

class Pref;
class PrefMessageTarget;

class CacheView : public QWidget {
    Q_OBJECT
public:
    CacheView(const Pref& copy, PrefMessageTarget* target, QWidget* parent = nullptr);
};
