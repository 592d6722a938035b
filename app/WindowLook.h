// How the window's text and lists look: its Japanese font, fixed item heights, labels that size
// themselves to their text, and a list that shows when it has the keyboard focus.
#pragma once

#include <QFont>
#include <QString>

class QAbstractScrollArea;
class QLabel;
class QListWidget;
class QWidget;

// "ＭＳ Ｐゴシック", 12 pixels, answered on Linux by a Japanese proportional gothic: one font for
// every character the window shows, digits and Latin letters included.
QFont WindowFont();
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

// While `view` has the focus, its frame is drawn in the highlight colour, as the default style
// marks a focused text box; its size, its place and its contents stay as they are.
void ShowFocusOnFrame(QAbstractScrollArea& view);
