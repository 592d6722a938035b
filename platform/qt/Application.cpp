// The application's title: the one its application window carries, so that error boxes and the
// window search agree on it.
#include "platform/qt/Application.h"

#include "platform/SettingsPath.h"
#include "platform/qt/ApplicationWindow.h"

QString ApplicationTitle() {
    return QString::fromStdString(ApplicationWindowTitle(RunningExecutablePath()));
}
