#pragma once

// The question File > Quit asks before it closes more than one browser
// window: "Quit and close N windows?" with Quit (the default) and Cancel,
// and a "Don't ask again" box that clears the preference AskBeforeQuit.
// Asked only of a person (Velnor::Interactive) and while the preference
// holds. Thread: the GUI thread; the question is modal over parent.

class QWidget;

namespace QuitQuestion {

// True when the browser may quit now: nothing to ask, or Quit chosen.
bool MayQuit(QWidget* parent);

}   // namespace QuitQuestion
