// The window's own texts, in one place: its messages and questions, the source list's count, and the
// progress window's. The texts the window shares with the command line (refusals, outcomes, counts)
// are the batch's, in batch/BatchMessages.h; the message boxes' captions and buttons are the boxes'
// own, in platform/qt/dialogs/MessageDialogs.
#pragma once

#include "batch/BatchMessages.h"

#include <QString>

// The batch's headlines and its ends.
inline const QString kSomeRefusedMessage = QStringLiteral("変換できないﾌｧｲﾙが存在しました。ｴﾗｰﾘｽﾄを参照して下さい。");
inline const QString kAllDoneMessage = QStringLiteral("処理は正常に終了しました。");
inline const QString kCancelledMessage =
    QStringLiteral("処理を中止しました。%1 個のﾌｧｲﾙを変換し、残りは変換していません。");

// The questions before a batch; the second stands under the missing destination's message.
inline const QString kExistingFilesQuestion =
    QStringLiteral("保存先に同じ名前のﾌｧｲﾙが %1 個あります。上書きするか、ｽｷｯﾌﾟして残すかを選んで下さい。");
inline const QString kCreateFolderQuestion = QStringLiteral("ﾌｫﾙﾀﾞを作成して変換しますか?");

// After a batch: the destination could not be shown in a file manager.
inline const QString kCannotOpenFolderMessage = QStringLiteral("保存先のﾌｫﾙﾀﾞを開けません。");

// The open dialog's filter.
inline const QString kBitmapFilter = QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)");

// A later copy whose files the running copy did not take keeps them in a window of its own. (The
// guard's own words are the component's, in components/ComponentTexts.h.)
inline const QString kNotHandedOverMessage =
    QStringLiteral("起動中のPictovertにﾌｧｲﾙを渡せませんでした。このｳｨﾝﾄﾞｳに読み込みます。");

// A folder given to the list: the first line is the program's, the lines below name the folders;
// past the named ones, the rest are counted.
inline const QString kNoBitmapsInFolderMessage = QString::fromUtf8(kMessageNoBitmapsInFolder);
inline const QString kUnreadableFoldersMessage = QStringLiteral("読み込めないﾌｫﾙﾀﾞがありました。");
inline const QString kMoreFoldersLine = QStringLiteral("(ほか %1 個)");

// The source list's count, as its tooltip and what a screen reader says of it.
inline const QString kEntryCount = QStringLiteral("%1 個のﾌｧｲﾙ");

// The progress window: its title, its count, its button, and what a screen reader calls the parts
// whose text alone says too little.
inline const QString kProgressTitle = QStringLiteral("変換中");
inline const QString kProgressCount = QStringLiteral("%1 / %2 個のﾌｧｲﾙ");
inline const QString kProgressCancelling = QStringLiteral("中止しています...");
inline const QString kProgressCancelButton = QStringLiteral("中止");
inline const QString kProgressFileName = QStringLiteral("変換中のﾌｧｲﾙ");
inline const QString kProgressBarName = QStringLiteral("変換の進み具合");
inline const QString kProgressCancelDescription = QStringLiteral("変換を中止します。変換済みのﾌｧｲﾙは残ります");

// Not texts the window shows, but written in Japanese all the same: the font family the window
// asks for (it exists only on Windows), the Japanese name of one of its Linux fallbacks, and the
// glyphs that reach furthest above and below the line of a file name, which a list row must hold.
inline const QString kWindowFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kIpaPGothicJapaneseName = QStringLiteral("IPA Pゴシック");
inline const QString kTallestGlyphs = QStringLiteral("_gjpqy|ÅÉÖ()[]{}写真");
