#pragma once

// Alerts of the shell: a modal message box with one button, or, in the
// headless mode (no one to press the button), one line on standard error.

// Shows text (title may be empty) with the single button label; returns once
// dismissed.
void ShowAlert(const char* text, const char* title = "", const char* button = "OK");
// Headless runs print alerts instead of showing them.
void SetAlertsPrinted(bool printed);
bool AlertsPrinted();
