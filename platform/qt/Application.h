// What the program takes from its application object: the title it shows for itself.
#pragma once

#include <QString>

// The name the program calls itself by (caption of the default error report), derived from the
// executable's file name as its application window's title is.
QString ApplicationTitle();
