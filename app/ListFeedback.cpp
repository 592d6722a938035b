// The source list's count and its new entries.
#include "app/ListFeedback.h"

#include "app/WindowTexts.h"

#include <QAbstractItemModel>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QListWidget>

namespace {

// Keeps a list's tooltip and accessible description equal to its row count through model signals,
// and separately selects and reveals rows just appended.
void ShowCount(QListWidget& list) {
    const QString text = kEntryCount.arg(list.count());
    list.setToolTip(text);
    list.setAccessibleDescription(text);
}

}  // namespace

void TellEntryCount(QListWidget& list) {
    const auto show = [&list] { ShowCount(list); };
    QAbstractItemModel* model = list.model();
    // With the list as context object, the connection ends with it, so the captured reference is
    // not used afterwards.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &list, show);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &list, show);
    QObject::connect(model, &QAbstractItemModel::modelReset, &list, show);
    show();
}

void ShowNewEntries(QListWidget& list, int firstNew) {
    const int count = list.count();
    // With 5 rows before and none added, firstNew and count are both 5.
    if (firstNew < 0 || firstNew >= count)
        return;
    QItemSelectionModel* selection = list.selectionModel();
    const QModelIndex first = list.model()->index(firstNew, 0);
    const QModelIndex last = list.model()->index(count - 1, 0);
    selection->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current entry without reducing the selection just made to that one row.
    selection->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    list.scrollTo(last);
}
