// What screen readers are told of a widget that Qt would describe otherwise: the role of a
// window's top level, and parts that only repeat what a neighbour already says.
#pragma once

#include <QAccessible>

class QWidget;

// `widget` is described with `role` (a window's top level as a frame rather than a filler).
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);

// `part` is left out of its parent's children as screen readers see them. Its parent must have a
// role of SetAccessibleRole. For a part whose text a neighbour's name already holds ("3" and "個"
// beside "変換 3 個"), or one with nothing to say (a size grip).
void KeepFromScreenReaders(QWidget& part);
