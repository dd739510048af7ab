// The menu bar: the console's menu table decides which built-in commands appear and where,
// and which custom items are added; the library supplies titles, shortcuts and actions.
#include "qb_menus.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "qb_app.h"
#include "qb_main.h"
#include "qb_menus_items.h"
#include "qb_screenshot.h"
#include "qb_sound.h"

QMenuBar *gMainMenu = nullptr;
QMenu *gOpenRecentMenu = nullptr;
QAction *gAudioRecordMenuItem = nullptr;

// The menu bar's style: Alt alone does not move the keyboard into the bar, since Alt is a
// game key (the first player's first fire button by default).
class QBMenuBarStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

namespace {

QMenu *pAppMenu, *pWebMenu, *pFileMenu, *pEditMenu, *pOptionsMenu;
QPointer<QVBoxLayout> pAttachedLayout;

const char *const PROP_ACTION = "qbAction";
const char *const PROP_TAG = "qbTag";

// A malformed table: the fatal assertion with the table expression it breaks.
void prvFail(const char *expression, int line) { fAssert(expression, __FILE__, line); }

// A fixed-size text field of the block, read without passing its end.
QString field_text(const char *field, size_t size) {
    return QString::fromUtf8(field, qsizetype(strnlen(field, size)));
}

QString product_name() {
    return field_text(gConfigParameters->app_name, sizeof gConfigParameters->app_name);
}

// Hiding the application is minimising its windows on this desktop.
void prvMinimize() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) w->showMinimized();
}

QAction *prvItem(QMenu *menu, const QString &title, const char *key, QBMenuAction action,
                 uint32_t tag) {
    QAction *a = menu->addAction(title);
    a->setMenuRole(QAction::NoRole);
    a->setProperty(PROP_ACTION, int(action));
    a->setProperty(PROP_TAG, uint(tag));
    QKeySequence shortcut = fMenusShortcut(key);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    if (action == QB_ACTION_NONE) a->setEnabled(false);
    return a;
}

// Items whose action is not the delegate's: Page Setup and Minimize.
QAction *prvAddOwnItem(QMenu *menu, const QString &title, const char *key, void (*run)(void)) {
    QAction *a = prvItem(menu, title, key, QB_ACTION_OTHER, 0);
    QObject::connect(a, &QAction::triggered, a, [run] {
        if (fAppDelegateValidate(QB_ACTION_OTHER, 0)) run();
    });
    return a;
}

void prvRecordTitle(const char *title) {
    if (gAudioRecordMenuItem && title) gAudioRecordMenuItem->setText(QString::fromUtf8(title));
}

QMenu *prvNewMenu(const QString &title) {
    auto *menu = new QMenu(title, gMainMenu);
    fMenusWatch(menu);
    return menu;
}

// One custom item (or, in the File menu, a submenu) from a row's title.
void prvAddCustom(QMenu *menu, const QBMenuItem &row, bool submenusAllowed) {
    if (!row.title) {
        prvFail("gConfigParameters->menuitems[i].title != nil", __LINE__);
        return;
    }
    if (strlen(row.title) >= size_t(MAX_CUSTOM_MENU_LENGTH)) {
        prvFail("strlen(gConfigParameters->menuitems[i].title) < MAX_CUSTOM_MENU_LENGTH", __LINE__);
        return;
    }
    if (!submenusAllowed && strchr(row.title, '\n')) {
        prvFail("strchr(gConfigParameters->menuitems[i].title, '\\n') == nil", __LINE__);
        return;
    }
    char copy[MAX_CUSTOM_MENU_LENGTH];
    memcpy(copy, row.title, strlen(row.title) + 1);

    char *newline = strchr(copy, '\n');
    if (!newline) {
        QBCustomTitle t = fMenusSplitTitle(copy);
        fMenusAddItem(menu, t.title, t.key(), QB_ACTION_CUSTOM, row.commandID);
        return;
    }
    *newline = 0;
    QMenu *sub = new QMenu(QString::fromUtf8(copy), menu);
    fMenusWatch(sub);
    menu->addMenu(sub)->setMenuRole(QAction::NoRole);
    char *line = newline + 1;
    for (uint32_t j = 0; *line; j++) {
        char *end = strchr(line, '\n');
        if (end) *end = 0;
        QBCustomTitle t = fMenusSplitTitle(line);
        fMenusAddItem(sub, t.title, t.key(), QB_ACTION_CUSTOM, row.commandID + j);
        if (!end) break;
        line = end + 1;
    }
}

// The File and Options menus' position rule: a gap of exactly one position is a separator.
void prvCheckPosition(QMenu *menu, uint32_t &k, uint32_t itemID) {
    if (k == itemID) return;
    menu->addSeparator();
    k = k + 1;
    if (k != itemID) prvFail("k == gConfigParameters->menuitems[i].itemID", __LINE__);
}

void prvAddFileRow(const QBMenuItem &row, uint32_t &k) {
    prvCheckPosition(pFileMenu, k, row.itemID);
    switch (row.commandID) {
    case QB_STD_OPEN:
        fMenusAddItem(pFileMenu, "Open...", "o", QB_ACTION_OPEN, QB_STD_OPEN);
        pFileMenu->addMenu(gOpenRecentMenu)->setMenuRole(QAction::NoRole);
        k = k + 1;
        break;
    case QB_STD_CLOSE: fMenusAddItem(pFileMenu, "Close", "w", QB_ACTION_CLOSE, 0); break;
    case QB_STD_RESET: fMenusAddItem(pFileMenu, "Reset", "r", QB_ACTION_RESET, 0); break;
    case QB_STD_PAGESETUP: prvAddOwnItem(pFileMenu, "Page Setup...", nullptr, fPageSetup); break;
    case QB_STD_PRINT: fMenusAddItem(pFileMenu, "Print Screen...", "p", QB_ACTION_PRINT, 0); break;
    default: prvAddCustom(pFileMenu, row, true); break;
    }
}

void prvAddEditRow(const QBMenuItem &row, bool &customSeen) {
    if (row.commandID == QB_STD_COPY) {
        fMenusAddItem(pEditMenu, "Undo", "z", QB_ACTION_NONE, 0);
        pEditMenu->addSeparator();
        fMenusAddItem(pEditMenu, "Cut", "x", QB_ACTION_NONE, 0);
        fMenusAddItem(pEditMenu, "Copy", "c", QB_ACTION_COPY, 0);
        fMenusAddItem(pEditMenu, "Paste", "v", QB_ACTION_NONE, 0);
        fMenusAddItem(pEditMenu, "Clear", nullptr, QB_ACTION_NONE, 0);
        return;
    }
    if (!customSeen) pEditMenu->addSeparator();
    customSeen = true;
    prvAddCustom(pEditMenu, row, false);
}

void prvAddOptionsRow(const QBMenuItem &row, uint32_t &k) {
    switch (row.commandID) {
    case QB_STD_FULLSCREEN:
    case QB_STD_MAKEICON:
    case QB_STD_NETWORKHOST:
    case QB_STD_NETWORKJOIN: k = row.itemID; return; // no item, and no separator either
    default: break;
    }
    prvCheckPosition(pOptionsMenu, k, row.itemID);
    switch (row.commandID) {
    case QB_STD_DEFROST:
        fMenusAddItem(pOptionsMenu, "Defrost Game State...", "d", QB_ACTION_DEFROST,
                      QB_STD_DEFROST);
        break;
    case QB_STD_FREEZE:
        fMenusAddItem(pOptionsMenu, "Freeze Game State...", "f", QB_ACTION_FREEZE, 0);
        break;
    case QB_STD_SAVESCREENSHOT:
        fMenusAddItem(pOptionsMenu, "Save Screenshot...", "s", QB_ACTION_SAVE_SCREENSHOT,
                      QB_STD_SAVESCREENSHOT);
        break;
    case QB_STD_AUDIOREC:
        gAudioRecordMenuItem = fMenusAddItem(pOptionsMenu, fSoundRecordMenuTitle(), nullptr,
                                             QB_ACTION_AUDIO_REC_TOGGLE, 0);
        break;
    default: prvAddCustom(pOptionsMenu, row, false); break;
    }
}

void prvAddWebLinks() {
    const QBWebLink *links = gConfigParameters->weblinks;
    if (!links) return; // read as a table holding only its end row
    for (uint32_t i = 0; links[i].title; i++) {
        if (links[i].title[0] == '-') {
            pWebMenu->addSeparator();
            continue;
        }
        if (!links[i].link) {
            prvFail("gConfigParameters->weblinks[i].link != 0", __LINE__);
            continue;
        }
        fMenusAddItem(pWebMenu, QString::fromUtf8(links[i].title), nullptr, QB_ACTION_WEB_LINK, i);
    }
}

} // namespace

// ---- Items, shared with the recent list ----

QBCustomTitle fMenusSplitTitle(const char *text) {
    QBCustomTitle t;
    const char *percent = strchr(text, '%');
    if (!percent) {
        t.title = QString::fromUtf8(text);
        return t;
    }
    t.title = QString::fromUtf8(text, qsizetype(percent - text));
    t.keyText = QByteArray(percent + 1);
    return t;
}

QKeySequence fMenusShortcut(const char *key) {
    if (!key || !key[0]) return QKeySequence();
    const unsigned char c = static_cast<unsigned char>(key[0]);
    // Only a printable ASCII character names a key; anything else leaves the item without one.
    if (c <= 0x20 || c >= 0x7F) return QKeySequence();
    if (c >= 'A' && c <= 'Z') return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(c));
    if (c >= 'a' && c <= 'z') return QKeySequence(Qt::CTRL | Qt::Key(c - 'a' + 'A'));
    return QKeySequence(Qt::CTRL | Qt::Key(c));
}

QAction *fMenusAddItem(QMenu *menu, const QString &title, const char *key, QBMenuAction action,
                       uint32_t tag) {
    QAction *a = prvItem(menu, title, key, action, tag);
    if (action == QB_ACTION_NONE) return a;
    // A shortcut can fire while the menu is closed: the delegate is asked first, as when the
    // menu opens.
    QObject::connect(a, &QAction::triggered, a, [action, tag] {
        if (fAppDelegateValidate(action, tag)) fAppDelegatePerform(action, tag);
    });
    return a;
}

void fMenusValidate(QMenu *menu) {
    if (!menu) return;
    for (QAction *a : menu->actions()) {
        const QVariant action = a->property(PROP_ACTION);
        if (!action.isValid()) continue;
        a->setEnabled(fAppDelegateValidate(QBMenuAction(action.toInt()),
                                           a->property(PROP_TAG).toUInt()) != 0);
    }
}

// Between displays every item with an action stays enabled, so that its shortcut reaches the
// check made when it fires.
static void prvEnableForShortcuts(QMenu *menu) {
    for (QAction *a : menu->actions()) {
        const QVariant action = a->property(PROP_ACTION);
        if (action.isValid()) a->setEnabled(QBMenuAction(action.toInt()) != QB_ACTION_NONE);
    }
}

void fMenusWatch(QMenu *menu) {
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { fMenusValidate(menu); });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] { prvEnableForShortcuts(menu); });
}

// ---- The menu bar ----

void fMenusBuild(void) {
    if (!gConfigParameters->menuitems) {
        prvFail("gConfigParameters->menuitems", __LINE__);
        return;
    }
    if (gMainMenu) return;
    const QString name = product_name();

    gMainMenu = new QMenuBar(nullptr);
    auto *style = new QBMenuBarStyle();
    style->setParent(gMainMenu);
    gMainMenu->setStyle(style);
    // The application menu carries the product's name: this platform has no menu titled by
    // the system.
    pAppMenu = prvNewMenu(name);
    pWebMenu = prvNewMenu(QString("%1 on the Web").arg(name));
    pFileMenu = prvNewMenu("File");
    pEditMenu = prvNewMenu("Edit");
    pOptionsMenu = prvNewMenu("Options");
    gOpenRecentMenu = prvNewMenu("Open Recent");
    for (QMenu *m : {pAppMenu, pFileMenu, pEditMenu, pOptionsMenu})
        gMainMenu->addMenu(m)->setMenuRole(QAction::NoRole);

    const QBMenuItem *rows = gConfigParameters->menuitems;
    uint32_t k = 0, previous = 0;
    bool editCustomSeen = false;
    for (int32_t i = 0; rows[i].menuID != 0; i++) {
        const QBMenuItem &row = rows[i];
        k = (i > 0 && row.menuID == previous) ? k + 1 : 1;
        previous = row.menuID;
        switch (row.menuID) {
        case QB_MENU_APPLICATION:
            if (row.itemID != 1) {
                prvFail("gConfigParameters->menuitems[i].itemID == 1", __LINE__);
                break;
            }
            if (row.commandID != QB_STD_ABOUT) {
                prvFail("gConfigParameters->menuitems[i].commandID == QB_STD_ABOUT", __LINE__);
                break;
            }
            fMenusAddItem(pAppMenu, QString("About %1").arg(name), nullptr, QB_ACTION_ABOUT, 0);
            break;
        case QB_MENU_FILE: prvAddFileRow(row, k); break;
        case QB_MENU_EDIT: prvAddEditRow(row, editCustomSeen); break;
        case QB_MENU_OPTIONS: prvAddOptionsRow(row, k); break;
        default: break; // not a menu of this bar
        }
    }
    prvAddWebLinks();

    pAppMenu->addSeparator();
    pAppMenu->addMenu(pWebMenu)->setMenuRole(QAction::NoRole);
    pAppMenu->addSeparator();
    fMenusAddItem(pAppMenu, "Preferences...", ",", QB_ACTION_PREFERENCES, 0);
    pAppMenu->addSeparator();
    // Other programs' windows are the window manager's: no Hide Others or Show All here.
    prvAddOwnItem(pAppMenu, "Minimize", "m", prvMinimize);
    pAppMenu->addSeparator();
    fMenusAddItem(pAppMenu, QString("Quit %1").arg(name), "q", QB_ACTION_TERMINATE, 0);

    fSoundSetRecordMenuHook(prvRecordTitle);
}

void fMenusAttach(QWidget *window, QVBoxLayout *layout) {
    if (!gMainMenu || !window || !layout) return;
    layout->setMenuBar(gMainMenu);
    // The emulation window's palette is black; the bar keeps the application's colours.
    QPalette colours;
    const QPalette application = QApplication::palette();
    for (int g = 0; g < QPalette::NColorGroups; g++)
        for (int r = 0; r < QPalette::NColorRoles; r++)
            colours.setBrush(QPalette::ColorGroup(g), QPalette::ColorRole(r),
                             application.brush(QPalette::ColorGroup(g), QPalette::ColorRole(r)));
    gMainMenu->setPalette(colours);
    gMainMenu->show();
    pAttachedLayout = layout;
}

void fMenusDetach(void) {
    if (!gMainMenu) return;
    if (pAttachedLayout) pAttachedLayout->setMenuBar(nullptr);
    pAttachedLayout = nullptr;
    // Without a parent the bar is hidden, and it survives the window's deletion.
    gMainMenu->setParent(nullptr);
}

int32_t fMenusHeight(int32_t width) {
    if (!gMainMenu || !pAttachedLayout) return 0;
    // As the layout measures it: a narrow window may wrap the bar onto more rows.
    const int h = gMainMenu->heightForWidth(std::max(int(width), gMainMenu->minimumWidth()));
    return h > 0 ? h : gMainMenu->sizeHint().height();
}

void prvMenusReset(void) {
    fSoundSetRecordMenuHook(nullptr);
    fMenusDetach();
    delete gMainMenu;
    gMainMenu = nullptr;
    gOpenRecentMenu = nullptr;
    gAudioRecordMenuItem = nullptr;
    pAppMenu = pWebMenu = pFileMenu = pEditMenu = pOptionsMenu = nullptr;
}
