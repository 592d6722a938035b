// The application's title.
#include "platform/qt/Application.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ApplicationTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
