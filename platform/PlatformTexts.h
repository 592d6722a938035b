// The texts of platform/ that a user can see, in one place: the message boxes' captions and
// buttons, the size under the open dialog's preview, the refusal of a settings file that could not
// be written, and the default error report's words for an error the program did not raise itself.
// UTF-8, for the parts with Qt and without.
#pragma once

// The captions of the message boxes (the error report's is the application's title).
inline constexpr const char* kErrorCaption = "ｴﾗｰ";
inline constexpr const char* kInformationCaption = "情報";
inline constexpr const char* kQuestionCaption = "確認";

// The buttons of the message boxes; "ｷｬﾝｾﾙ" leaves either question without doing anything.
inline constexpr const char* kOkButton = "OK";
inline constexpr const char* kOpenFolderButton = "保存先を開く";
inline constexpr const char* kReplaceButton = "上書き";
inline constexpr const char* kSkipButton = "ｽｷｯﾌﾟ";
inline constexpr const char* kCreateButton = "作成";
inline constexpr const char* kCancelButton = "ｷｬﾝｾﾙ";

// The name screen readers give the list of a batch's details.
inline constexpr const char* kDetailsName = "詳細";

// The picture's size under the open dialog's preview: width and height in pixels.
inline constexpr const char* kPreviewSize = "(%1 x %2)";
// The kind of an entry in the open dialog's file list: a folder, or a file by its extension.
inline constexpr const char* kFolderKind = "ﾌｫﾙﾀﾞ";
inline constexpr const char* kFileKind = "%1 ﾌｧｲﾙ";

// Follows the settings file's path: the file could not be written whole.
inline constexpr const char* kSettingsNotWrittenAfterPath = " に書き込めません";

// The default error report of an error that is none of the program's own (the standard library's
// or anything else): its own words would be English inside the Japanese window.
inline constexpr const char* kUnexpectedErrorMessage = "予期しないｴﾗｰが発生しました";
// Left on the terminal when not even the error report could be shown.
inline constexpr const char* kReportNotShownLine = "pictovert: an error could not be reported\n";
