// Where the window's controls answer the keyboard and the mouse otherwise than Qt's widgets do
// by themselves, as users of the program expect.
#pragma once

#include <functional>

class QAbstractButton;
class QAbstractItemView;

// A focused `button` acts on Enter (either key) as on a click. A key held down clicks once.
void ClickOnEnter(QAbstractButton& button);

// A right click on `view` leaves its selection and current entry as they are, wherever it lands,
// so that its pop-up menu acts on what the user had selected. The pop-up menu itself still opens.
void KeepSelectionOnRightClick(QAbstractItemView& view);

// Delete, on the main keyboard or the keypad, with no other modifier held, runs `remove` while
// `view` has the focus; the key goes no further.
void RemoveOnDeleteKey(QAbstractItemView& view, std::function<void()> remove);
