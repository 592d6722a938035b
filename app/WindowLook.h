// How the window's text and lists look: its Japanese font, fixed item heights and labels that
// size themselves to their text.
#pragma once

#include <QString>

class QLabel;
class QListWidget;
class QWidget;

// "ＭＳ Ｐゴシック", 12 pixels, answered on Linux by a Japanese proportional gothic.
void UseWindowFont(QWidget& window);

// Rows as high as the list's stored "ItemHeight" property says, with the list's font made just
// small enough that every glyph of an entry, descenders and underscores included, stays inside
// its row (the Linux fallbacks of the window's font are taller than the font the rows were made
// for).
void ApplyStoredItemHeight(QListWidget& list);

// Width of the label follows its text; place and height stay.
void FitLabelToText(QLabel& label);

// Narrows the label's font just enough that `widest` fits in `room` pixels: the window's places
// were laid out for a font whose digits are narrower than the Linux fallbacks'.
void NarrowLabelToFit(QLabel& label, const QString& widest, int room);
