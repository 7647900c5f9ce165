/*
 * Shows a modal box that holds the caller until it is dismissed, or logs the text and returns at
 * once when printing is switched on.
 */
#include "UI/Alert.h"

#include "Engine/Base/Trace.h"

#include <QMessageBox>
#include <QPushButton>

#include <atomic>

namespace {
std::atomic<bool> printed{false};
}

void SetAlertsPrinted(bool p) { printed.store(p); }
bool AlertsPrinted() { return printed.load(); }

void ShowAlert(const char* text, const char* title, const char* button)
{
    // Null must not reach the %s below.
    if (!text)
        text = "";
    if (printed.load()) {
        DiagErr("Alert: %s\n", text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(title ? title : ""), QString::fromUtf8(text));
    box.addButton(QString::fromUtf8(button ? button : "OK"), QMessageBox::AcceptRole);
    box.exec();
}
