// Menu items as the menu bar and the recent list make them: a title, a Ctrl shortcut from a
// key-equivalent character, and the delegate action with its tag. Qt types; main thread.
#pragma once

#include <QByteArray>
#include <QKeySequence>
#include <QString>
#include <cstdint>

#include "qb_app.h"

class QAction;
class QMenu;

// A custom item's title split at its first "%": the title, and the key equivalent after it.
struct QBCustomTitle {
    QString title;
    QByteArray keyText;
    const char *key() const { return keyText.isEmpty() ? nullptr : keyText.constData(); }
};
QBCustomTitle fMenusSplitTitle(const char *text);

// The shortcut of a key equivalent: a lower-case letter is Ctrl and the letter, an upper-case
// one adds Shift, another printable character is Ctrl and that key; none for NULL, "" or any
// other character.
QKeySequence fMenusShortcut(const char *key);

// Adds an item whose trigger asks fAppDelegateValidate(action, tag) and then performs it;
// QB_ACTION_NONE makes an item that stays disabled.
QAction *fMenusAddItem(QMenu *menu, const QString &title, const char *key, QBMenuAction action,
                       uint32_t tag);
// Validates the menu's items each time it opens.
void fMenusWatch(QMenu *menu);
