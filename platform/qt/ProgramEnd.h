// Asking the program to end the way its application object does: by a request in the event queue.
#pragma once

// Asks the program to end. Nothing stops now: whatever is running (the main window's start-up, say)
// goes on, and the program's main event loop ends when it takes the request. An event loop that
// runs before the main one (a message box during start-up) does not use the request up: it stays
// pending until the main loop runs. Needs a QCoreApplication; without one it does nothing.
void RequestProgramEnd();

// Takes back every end requested so far and not yet taken: the program runs on.
void CancelProgramEnd();
