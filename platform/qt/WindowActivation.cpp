// Activation on Wayland through Qt's Wayland plugin, which takes the token of a window's activation
// request from XDG_ACTIVATION_TOKEN (and clears it once it has used it).
#include "platform/qt/WindowActivation.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

namespace {

// Tells, with QT_LOGGING_RULES="pictovert.activation.debug=true", which window was brought forward:
// compositors without the activation protocol give no other sign of it.
Q_LOGGING_CATEGORY(lcActivation, "pictovert.activation", QtWarningMsg)

}  // namespace

QWindow* WindowToBringForward() {
    if (QWindow* modal = QGuiApplication::modalWindow())
        return modal;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->type() == Qt::Window)
            return window;
    return nullptr;
}

bool BringForwardWithToken(const std::string& activationToken) {
    if (activationToken.empty() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    QWindow* window = WindowToBringForward();
    if (!window)
        return false;
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    window->requestActivate();
    // A token is good for one activation; one the plugin did not use (the compositor lacks the
    // protocol) must not reach the programs this one starts later (the file manager).
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qCDebug(lcActivation) << "brought forward with a handed-over token:" << window->title();
    return true;
}
