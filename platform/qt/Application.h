// What the program takes from its application object: the title it shows for itself.
#pragma once

#include <QString>

// The executable's file name without its extension, as the program has always called itself
// (caption of the default error report). Needs a QCoreApplication.
QString ApplicationTitle();
