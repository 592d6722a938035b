// What the source list tells the user beyond its rows: how many files it holds, and which entries
// were just added.
#pragma once

class QListWidget;

// The list's tooltip and accessible description say how many files it holds ("12 個のﾌｧｲﾙ"),
// kept current whoever adds or removes entries. The window's look is unchanged.
void TellEntryCount(QListWidget& list);

// The entries from `firstNew` to the end were just added: they become the selection, the last of
// them the current entry, and the list scrolls so that it is in view, with as many of the other new
// ones as fit above it. Nothing happens when no entry was added.
void ShowNewEntries(QListWidget& list, int firstNew);
