// The names a screen reader gives the window's controls.
#pragma once

class QWidget;

// Every control in `window` that a label stands for (its buddy) and that has no accessible name of
// its own is named by that label's text, so that the text is read with the control, not the
// control's contents; an editable combo box's text field is named the same way. Every combo box
// with a name of its own answers to that name, with its text as its value.
void NameControlsAfterTheirLabels(QWidget& window);
