/*
 * Lays out the cache controls as a form, filled once from the Pref and each given its message code
 * and target as it is made. No control pointer is kept, so the pane does not follow later changes
 * to the Pref.
 */
#include "Prefs/Window/CacheView.h"

#include "Prefs/Model/Pref.h"
#include "Prefs/Window/NumberField.h"
#include "Prefs/Window/PrefCodes.h"
#include "Prefs/Window/PrefControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <climits>

using namespace prefcontrols;

CacheView::CacheView(const Pref& copy, PrefMessageTarget* target, QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto row = [form](const char* label, QWidget* control) { form->addRow(Label(label, control), control); };

    row("Cache location:", TextField(this, "cache_location", prefs::kCacheLocation, copy.CacheLocation(), target));

    // The four items share one code, so the receiver tells them apart by the value sent along, not
    // by the code.
    QComboBox* refresh = PopUp(this, "refresh_cache", "refresh_cache_menu", ValueField::Int32Value,
        {{"Every time", prefs::kRefreshCache, kRefreshEveryTime},
            {"Once per session", prefs::kRefreshCache, kRefreshOncePerSession},
            {"Once per day", prefs::kRefreshCache, kRefreshOncePerDay}, {"Never", prefs::kRefreshCache, kRefreshNever}},
        target);
    MarkValue(refresh, copy.RefreshCache());
    row("Refresh cache:", refresh);

    NumberField* size = NumberBox(this, "cache_size", prefs::kCacheSize, QString::number(copy.CacheSize()), 0,
        INT_MAX, false, target);
    size->setMaximumWidth(80);
    QPushButton* clear = Button(this, "Clear now", "clear_now", prefs::kClearNow, target);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(size);
    sizeRow->addWidget(clear);
    sizeRow->addStretch(1);
    // The row helper takes a single widget; this line holds a field and a button in a layout, so
    // it is added directly, with the label tied to the field.
    form->addRow(Label("Cache size (MB):", size), sizeRow);
}
