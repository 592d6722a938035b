// The window's icon and the pictures of its picture buttons, rendered from the drawings in
// resources/ at the sizes the window shows them.
#pragma once

#include <QIcon>

QIcon WindowPicture();   // 16 x 16
QIcon ConvertPicture();  // 20 x 20
QIcon AddPicture();      // 20 x 20, with its own disabled look
QIcon DeletePicture();   // 17 x 17
QIcon ExitPicture();     // 20 x 20
