// Key and mouse filters on the window's controls.
#include "app/ControlInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace {

class EnterClicks : public QObject {
public:
    explicit EnterClicks(QAbstractButton& button) : QObject(&button), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &button_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
            return false;
        // A held key repeats: one click per press, as a mouse gives one per press.
        if (event->type() == QEvent::KeyPress && !key.isAutoRepeat() && button_.isEnabled())
            button_.click();
        return true;
    }

private:
    QAbstractButton& button_;
};

// Qt's views select the entry under a right press before the pop-up menu opens; the press, its
// moves and its release are kept from the view (the context menu comes from the window, not from
// the view's handling of the press).
class RightClickKeepsSelection : public QObject {
public:
    explicit RightClickKeepsSelection(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: return static_cast<const QMouseEvent&>(*event).button() == Qt::RightButton;
        case QEvent::MouseMove: {
            const Qt::MouseButtons held = static_cast<const QMouseEvent&>(*event).buttons();
            return (held & Qt::RightButton) && !(held & Qt::LeftButton);
        }
        default: return false;
        }
    }
};

class DeleteKeyRemoves : public QObject {
public:
    DeleteKeyRemoves(QObject* parent, std::function<void()> remove) : QObject(parent), remove_(std::move(remove)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() != Qt::Key_Delete || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Claimed at the override already, so that no shortcut of the window takes it first.
        if (event->type() == QEvent::KeyPress)
            remove_();
        event->accept();
        return true;
    }

private:
    std::function<void()> remove_;
};

}  // namespace

void ClickOnEnter(QAbstractButton& button) {
    button.installEventFilter(new EnterClicks(button));
}

void KeepSelectionOnRightClick(QAbstractItemView& view) {
    view.viewport()->installEventFilter(new RightClickKeepsSelection(&view));
}

void RemoveOnDeleteKey(QAbstractItemView& view, std::function<void()> remove) {
    view.installEventFilter(new DeleteKeyRemoves(&view, std::move(remove)));
}
