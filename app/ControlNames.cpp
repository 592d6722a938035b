// Accessible names taken from the labels beside the controls.
#include "app/ControlNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// Qt's own combo box answers on Linux with its current text for a name, so that an empty
// destination box would be read as nothing at all. This one keeps its name (its label's text) and
// gives its text as the value; its drop-down list opens as its action.
class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Box()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = Box()->isEditable();
        state.expandable = true;
        state.expanded = Box()->view() && Box()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == showMenuAction())
            Box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

// Boxes given a name of their own get this interface; others keep Qt's.
QAccessibleInterface* NamedComboBoxFactory(const QString&, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    return box && !box->accessibleName().isEmpty() ? new NamedComboBox(box) : nullptr;
}

}  // namespace

void NameControlsAfterTheirLabels(QWidget& window) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(NamedComboBoxFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        QWidget* control = label->buddy();
        if (!control || !control->accessibleName().isEmpty())
            continue;
        control->setAccessibleName(label->text());
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            if (QLineEdit* field = box->lineEdit(); field && field->accessibleName().isEmpty())
                field->setAccessibleName(label->text());
            // Qt made the box's interface while the window was built, before it had a name; the
            // next one asked for comes from the factory above.
            if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
                made && !dynamic_cast<NamedComboBox*>(made))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
}
