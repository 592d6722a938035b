// A widget's interface for assistive technology with its own role and without the parts its
// neighbours already say.
#include "platform/qt/AccessibleParts.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr const char* kRoleProperty = "pictovertAccessibleRole";
constexpr const char* kHiddenProperty = "pictovertKeptFromScreenReaders";

class RoleWithParts : public QAccessibleWidget {
public:
    RoleWithParts(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return int(Shown().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = Shown();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(Shown().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    // The child widgets Qt would list, in their order, less those kept out.
    QList<QWidget*> Shown() const {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && !child->property(kHiddenProperty).toBool())
                shown.append(child);
        }
        return shown;
    }
};

QAccessibleInterface* RoleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    return role.isValid() ? new RoleWithParts(widget, QAccessible::Role(role.toInt())) : nullptr;
}

}  // namespace

void SetAccessibleRole(QWidget& widget, QAccessible::Role role) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(RoleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    widget.setProperty(kRoleProperty, int(role));
    // An interface Qt made before the role was set would go on answering with its own; the next
    // one asked for comes from the factory.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget);
        made && !dynamic_cast<RoleWithParts*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void KeepFromScreenReaders(QWidget& part) {
    part.setProperty(kHiddenProperty, true);
}
