/*
 * Lays out one pop-up and two check boxes, initialised from the given Pref, and leaves their
 * messages to the target. The view keeps no pointers to them; Qt's parent links own them.
 */
#include "Prefs/Window/SecurityView.h"

#include "Prefs/Model/Pref.h"
#include "Prefs/Window/PrefCodes.h"
#include "Prefs/Window/PrefControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

using namespace prefcontrols;

SecurityView::SecurityView(const Pref& copy, PrefMessageTarget* target, QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The three items share one code, so the target tells them apart by the int32 "value".
    QComboBox* warning = PopUp(this, "unsecure_form_warning", "unsecure_form_warning_menu", ValueField::Int32Value,
        {{"Never", prefs::kUnsecureFormWarning, kFormWarnNever},
            {"When sending more than one line", prefs::kUnsecureFormWarning, kFormWarnMultiLine},
            {"Always", prefs::kUnsecureFormWarning, kFormWarnAlways}},
        target);
    // Marks the current setting without sending a message.
    MarkValue(warning, copy.UnsecureFormWarning());
    form->addRow(Label("Warn when sending an unsecure form:", warning), warning);
    form->addRow(CheckBox(this, "Warn when entering secure site", "warn_enter", prefs::kWarnEnterSecureSite,
        copy.WarnEnterSecureSite(), target));
    form->addRow(CheckBox(this, "Warn when leaving secure site", "warn_leave", prefs::kWarnLeaveSecureSite,
        copy.WarnLeaveSecureSite(), target));
}
