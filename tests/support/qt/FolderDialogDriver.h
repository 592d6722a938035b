// Driving Qt's own folder dialog from widget tests as a user would.
#pragma once

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QtTest>

// The dialog's accept button ("Choose", "OK"): the one the browser's handlers enable and disable.
inline QAbstractButton* OKButton(QFileDialog& browser) {
    auto* buttons = browser.findChild<QDialogButtonBox*>();
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return button;
    return nullptr;
}

// Clicks `folder` in the dialog's list, as a user picks a folder; the list must show its parent.
inline void ClickFolder(QFileDialog& browser, const QString& folder) {
    auto* list = browser.findChild<QListView*>("listView");
    QVERIFY(list);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    QVERIFY(model);
    auto shownRow = [&] {
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (model->filePath(index) == folder && list->visualRect(index).isValid())
                return index;
        }
        return QModelIndex();
    };
    QModelIndex index;
    QTRY_VERIFY((index = shownRow()).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}
