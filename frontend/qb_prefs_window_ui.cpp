// The Preferences window: creation, the toolbar of tabs, switching between tabs, closing, the
// General tab with the scaler popups, the More tab, and the actions of QBPrefsDelegate that
// belong to them. Every control stores its preference at once and the store is written out.
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/settings.h"
#include "qb_framerate.h"
#include "qb_main.h"
#include "qb_prefs.h"
#include "qb_prefs_ui.h"
#include "qb_prefs_window.h"
#include "qb_render.h"
#include "qb_window.h"

// The window's shared state: the window, its toolbar and content, the toolbar items by tab, the
// shown tab, the open flag, the content height that placement counts from, and the controls of the
// General and More tabs.
QBPrefsWidgets pPrefs;

namespace {

// Made on first need by prvPrefsDelegate and kept for the rest of the run. Every control's
// connection uses it as context, and the lambdas call through this pointer.
QBPrefsDelegate *pDelegate = nullptr;
// Made by the first fPrefsShowWindow and kept across later openings, so each new toolbar connects
// to the same object.
QBPrefsToolbarDelegate *pToolbarDelegate = nullptr;

// The plug-in's page, opened by "Get Zantifex".
const char *const kZantifexPage = "https://www.quenlaven.example/zantifex/";

// The More tab's fixed height without the title bar, as the other tabs count theirs.
constexpr int32_t kMoreHeight = 435 - 22;

// Each change is synced at once, so a click is in the store even if the program ends before any
// later write.
void prvStoreInt(const char *key, int64_t value) {
    settings_set_int(key, value);
    settings_sync();
}

// Stores 1 or 0 from the box's checked state, and stores nothing when the sender is not a check
// box.
void prvStoreBox(const char *key, QObject *sender) {
    if (auto *box = qobject_cast<QCheckBox *>(sender)) prvStoreInt(key, box->isChecked() ? 1 : 0);
}

// A 300 by 18 box whose bottom-left corner is at (x, y), checked when the stored value is nonzero.
// clicked fires only for the user, not for setChecked, so setting the initial state here stores
// nothing.
QCheckBox *prvPrefsCheckBox(const char *title, const char *key, int32_t x, int32_t y,
                            void (QBPrefsDelegate::*action)(QObject *)) {
    auto *box = new QCheckBox(QString::fromUtf8(title), pPrefs.content);
    prvPrefsPlace(box, x, y, 300, 18);
    box->setChecked(settings_get_int(key) != 0);
    QObject::connect(box, &QCheckBox::clicked, pDelegate,
                     [box, action] { (pDelegate->*action)(box); });
    box->show();
    return box;
}

// ---- General ----

void prvPrefsSyncScalerPopups() {
    // Does nothing unless both scaler popups exist, that is, while the General tab is built.
    if (!pPrefs.typePopup || !pPrefs.sizePopup) return;
    // For example, a stored size of 3 for a name whose mask has only bits 1 and 2 gives
    // rewriteSize 1 and size 1. The store then holds 1 and the popup shows 1x.
    const QBScalerChoice c = prvPrefsScalerChoice(settings_get_string(QB_PREF_BLITTER_TYPE).c_str(),
                                                  settings_get_int(QB_PREF_BLITTER_SIZE));
    // The type items follow the registry's order, so typeIndex is a popup index. An index past the
    // items leaves the current selection as it is.
    if (c.typeIndex < pPrefs.typePopup->count()) pPrefs.typePopup->setCurrentIndex(c.typeIndex);
    if (c.rewriteSize) prvStoreInt(QB_PREF_BLITTER_SIZE, c.size);
    // Item i of the size popup is size i + 1, so size 1 selects index 0.
    pPrefs.sizePopup->setCurrentIndex(c.size - 1);
    auto *model = qobject_cast<QStandardItemModel *>(pPrefs.sizePopup->model());
    // Item i is enabled when bit i + 1 of the mask is set. A mask of 0b0110 enables 1x and 2x and
    // disables 3x to 5x. If the model is not a QStandardItemModel, no item is disabled.
    for (int32_t i = 0; model && i < 5; i++)
        if (QStandardItem *item = model->item(i)) item->setEnabled((c.mask >> (i + 1)) & 1);
}

void prvPrefsBuildGeneralTab() {
    // With sound the content is 233 high instead of 210. Every row moves up by 23 so that the
    // Enable Sound box fits at y 23, below Other.
    const uint8_t sound = gConfigParameters->uses_sound ? 1 : 0;
    // Resizing comes first because prvPrefsPlace flips each y against the content height this
    // sets.
    prvPrefsResize(450, 210 + (sound ? 23 : 0));
    const int32_t y0 = sound ? 46 : 23;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    // Rows from the bottom: Other at y0, pause at y0 + 46, placards at y0 + 69, frame rate and
    // Interface at y0 + 92, and the scaler popups at y0 + 138. Labels are right-aligned in x 10 to
    // 140, and controls start at x 150.
    pPrefs.videoLabel = prvPrefsLabel("Video:", 10, y0 + 140, 130, 18, right);
    pPrefs.typePopup = new QComboBox(pPrefs.content);
    prvPrefsPlace(pPrefs.typePopup, 150, y0 + 138, 160, 22);
    for (int32_t i = 0; i < gBlitterCount; i++)
        pPrefs.typePopup->addItem(QString::fromUtf8(gBlitterNames[i]));
    pPrefs.sizePopup = new QComboBox(pPrefs.content);
    prvPrefsPlace(pPrefs.sizePopup, 320, y0 + 138, 60, 22);
    // All five sizes are always listed; the sync only disables some. The index therefore stays
    // size - 1, which clickScale relies on.
    for (int32_t i = 1; i <= 5; i++)
        pPrefs.sizePopup->addItem(QString::asprintf("%ix", i));
    QComboBox *type = pPrefs.typePopup, *size = pPrefs.sizePopup;
    // activated fires only for the user's choice, not for the sync's setCurrentIndex, so syncing
    // never stores again through these actions.
    QObject::connect(type, &QComboBox::activated, pDelegate,
                     [type] { pDelegate->clickType(type); });
    QObject::connect(size, &QComboBox::activated, pDelegate,
                     [size] { pDelegate->clickScale(size); });
    type->show();
    size->show();

    using D = QBPrefsDelegate;
    pPrefs.interfaceLabel = prvPrefsLabel("Interface:", 10, y0 + 92, 130, 18, right);
    pPrefs.frameRateBox = prvPrefsCheckBox("Show frame rate", QB_PREF_DISPLAY_FRAME_RATE, 150,
                                           y0 + 92, &D::clickFrameRate);
    pPrefs.placardsBox = prvPrefsCheckBox("Show information placards", QB_PREF_DISPLAY_PLACARDS,
                                          150, y0 + 69, &D::clickPlacards);
    pPrefs.pauseBox =
        prvPrefsCheckBox("Pause emulation when in background", QB_PREF_PAUSE_IN_BACKGROUND, 150,
                         y0 + 46, &D::clickPauseInBackground);
    pPrefs.otherLabel = prvPrefsLabel("Other:", 10, y0, 130, 18, right);
    pPrefs.speedLimitBox =
        prvPrefsCheckBox("Speed Limit", QB_PREF_LIMIT_SPEED, 150, y0, &D::clickSpeedLimit);
    if (sound)
        pPrefs.soundBox =
            prvPrefsCheckBox("Enable Sound", QB_PREF_SOUND_ENABLED, 150, 23, &D::clickSound);
    // Runs after the items exist, so the stored choice can be selected. It may rewrite the stored
    // size.
    prvPrefsSyncScalerPopups();
}

// Releases every control prvPrefsBuildGeneralTab may make, including the labels and the sound box.
void prvPrefsRemoveGeneralTab() {
    prvPrefsRelease(pPrefs.videoLabel);
    prvPrefsRelease(pPrefs.typePopup);
    prvPrefsRelease(pPrefs.sizePopup);
    prvPrefsRelease(pPrefs.interfaceLabel);
    prvPrefsRelease(pPrefs.frameRateBox);
    prvPrefsRelease(pPrefs.placardsBox);
    prvPrefsRelease(pPrefs.pauseBox);
    prvPrefsRelease(pPrefs.otherLabel);
    prvPrefsRelease(pPrefs.speedLimitBox);
    prvPrefsRelease(pPrefs.soundBox);
}

// ---- More ----

const char *const kMoreText =
    "Further features can be added to this program with Zantifex, the companion plug-in:\n"
    "\n"
    "     \u2022 Aspect ratio correction\n"
    "     \u2022 Bilinear filtering\n"
    "     \u2022 Full screen mode\n"
    "     \u2022 Simulated screen curvature\n"
    "     \u2022 USB gamepad support\n"
    "     \u2022 Video synchronised to the display's refresh\n"
    "\n"
    "Certain consoles also gain:\n"
    "     \u2022 Custom icon generation\n"
    "     \u2022 Graphical recent game selection\n"
    "     \u2022 Network play\n"
    "\n"
    "Click the button below to learn more.";

void prvPrefsBuildMoreTab() {
    // prvPrefsResize adds the toolbar's height back, so the window stays 413 high whatever the
    // toolbar's height. For example, a 60-high toolbar leaves 353 for the content.
    prvPrefsResize(490, kMoreHeight - prvToolbarHeight());
    pPrefs.moreText = prvPrefsLabel(kMoreText, 20, 40, 450, 295, Qt::AlignLeft | Qt::AlignTop);
    pPrefs.moreText->setWordWrap(true);
    pPrefs.moreButton = new QPushButton(QStringLiteral("Get Zantifex"), pPrefs.content);
    // The button is centred: 165 + 160 / 2 = 245, half of the 490 width. Its bottom is 21 above
    // the content's bottom, under the text, which ends at 40.
    prvPrefsPlace(pPrefs.moreButton, 165, 21, 160, 24);
    QPushButton *button = pPrefs.moreButton;
    QObject::connect(button, &QPushButton::clicked, pDelegate,
                     [button] { pDelegate->clickZantorButton(button); });
    button->show();
}

void prvPrefsRemoveMoreTab() {
    prvPrefsRelease(pPrefs.moreText);
    prvPrefsRelease(pPrefs.moreButton);
}

// ---- Tabs ----

uint8_t prvTabOffered(int32_t tab) {
    // The toolbar and fPrefsSelectTab share these rules, so a tab without a toolbar item cannot be
    // selected from code either.
    switch (tab) {
    case QB_PREFS_TAB_GENERAL:
    case QB_PREFS_TAB_MORE: return 1;
    case QB_PREFS_TAB_INPUT: return gConfigParameters->raw_keyboard ? 0 : 1;
    case QB_PREFS_TAB_PRODUCT: return gConfigParameters->prefs ? 1 : 0;
    default: return 0;
    }
}

void prvRemoveShownTab() {
    // pPrefs.tab is one of the four tabs whenever a tab is built, because only prvBuildTab sets it
    // and only after a build.
    switch (pPrefs.tab) {
    case QB_PREFS_TAB_GENERAL: prvPrefsRemoveGeneralTab(); break;
    case QB_PREFS_TAB_INPUT: prvPrefsRemoveInputTab(); break;
    case QB_PREFS_TAB_PRODUCT: prvPrefsRemoveProductTab(); break;
    case QB_PREFS_TAB_MORE: prvPrefsRemoveMoreTab(); break;
    default: fAssert("0", __FILE__, __LINE__); break;
    }
}

void prvBuildTab(int32_t tab) {
    switch (tab) {
    case QB_PREFS_TAB_GENERAL: prvPrefsBuildGeneralTab(); break;
    case QB_PREFS_TAB_INPUT: prvPrefsBuildInputTab(); break;
    case QB_PREFS_TAB_PRODUCT: prvPrefsBuildProductTab(); break;
    case QB_PREFS_TAB_MORE: prvPrefsBuildMoreTab(); break;
    // An unknown tab builds nothing and leaves pPrefs.tab and the toolbar unchanged.
    default: return;
    }
    pPrefs.tab = tab;
    // Checks the item when the selection comes from code rather than a click. Tabs the toolbar
    // does not offer have no item.
    if (pPrefs.items[tab]) pPrefs.items[tab]->setChecked(true);
}

// The item is stored by tab so prvBuildTab can check it. The exclusive group keeps one item
// checked at a time.
void prvAddToolbarItem(int32_t tab, const QString &label, const QIcon &icon,
                       void (QBPrefsToolbarDelegate::*action)(QObject *), QActionGroup *group) {
    QAction *item = pPrefs.toolbar->addAction(icon, label);
    item->setObjectName(label);
    item->setCheckable(true);
    group->addAction(item);
    QObject::connect(item, &QAction::triggered, pToolbarDelegate,
                     [item, action] { (pToolbarDelegate->*action)(item); });
    pPrefs.items[tab] = item;
}

void prvBuildToolbar() {
    QStyle *style = QApplication::style();
    pPrefs.toolbar = new QToolBar(pPrefs.window);
    pPrefs.toolbar->setObjectName(QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis"));
    pPrefs.toolbar->setMovable(false);
    pPrefs.toolbar->setFloatable(false);
    pPrefs.toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto *group = new QActionGroup(pPrefs.toolbar);
    group->setExclusive(true);
    using T = QBPrefsToolbarDelegate;
    prvAddToolbarItem(QB_PREFS_TAB_GENERAL, QStringLiteral("General"),
                      QIcon::fromTheme(QStringLiteral("preferences-system"),
                                       style->standardIcon(QStyle::SP_FileDialogDetailedView)),
                      &T::selectVideoTab, group);
    // The toolbar order is General, Input, the product's tab, then More. Only General and More are
    // always present.
    if (prvTabOffered(QB_PREFS_TAB_INPUT))
        prvAddToolbarItem(QB_PREFS_TAB_INPUT, QStringLiteral("Input"),
                          QIcon::fromTheme(QStringLiteral("input-keyboard"),
                                           style->standardIcon(QStyle::SP_ComputerIcon)),
                          &T::selectInputTab, group);
    if (prvTabOffered(QB_PREFS_TAB_PRODUCT)) {
        // The product's tab is labelled with app_name and shows the application's icon, or a
        // standard desktop icon when there is none.
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull()) icon = style->standardIcon(QStyle::SP_DesktopIcon);
        prvAddToolbarItem(QB_PREFS_TAB_PRODUCT, QString::fromUtf8(gConfigParameters->app_name),
                          icon, &T::selectEmulatorTab, group);
    }
    prvAddToolbarItem(QB_PREFS_TAB_MORE, QStringLiteral("More"),
                      style->standardIcon(QStyle::SP_MessageBoxInformation), &T::selectZantorTab,
                      group);
}

} // namespace

// ---- Shared helpers ----

static bool prvCompositorSizesWindows() {
    // Qt's Wayland platform names start with "wayland", such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QBPrefsDelegate *prvPrefsDelegate() {
    if (!pDelegate) pDelegate = new QBPrefsDelegate();
    return pDelegate;
}

int32_t prvToolbarHeight() {
    // Zero before the toolbar exists or while it is hidden. sizeHint is used because the toolbar
    // may not be laid out yet.
    if (!pPrefs.toolbar || pPrefs.toolbar->isHidden()) return 0;
    return pPrefs.toolbar->sizeHint().height();
}

void prvPrefsResize(int32_t width, int32_t contentHeight) {
    // The content height is stored before any control is placed, since every placement counts from
    // it.
    if (contentHeight < 0) contentHeight = 0;
    pPrefs.contentHeight = contentHeight;
    // Qt keeps the top-left corner where it is, so the top edge stays.
    pPrefs.content->setFixedSize(width, contentHeight);
    // The window is the content plus the toolbar.
    const QSize size(width, contentHeight + prvToolbarHeight());
    if (prvCompositorSizesWindows()) {
        // A Wayland compositor may maximise any window, and a maximised window must take the
        // size it is given or the compositor ends the connection: the tab's size is the least,
        // the layout keeps the tab's controls together inside a larger window, and a
        // maximised or full-screen window keeps the compositor's size until it is restored.
        pPrefs.window->setMinimumSize(size);
        pPrefs.window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (!(pPrefs.window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            pPrefs.window->resize(size);
    } else {
        // Elsewhere the size is fixed, so the user cannot resize the window.
        pPrefs.window->setFixedSize(size);
    }
    // A window grown past the screen's edge moves back inside, so every control stays in
    // reach; a window on no screen stays where it is.
    QScreen *screen = pPrefs.window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = pPrefs.window->frameGeometry();
    // For example, with the area's right at 1919 and the frame's right at 2000, dx is -81. When
    // the frame is also too wide, the left-edge test runs last and wins, so the left and top edges
    // stay on screen.
    int dx = 0, dy = 0;
    if (frame.right() > area.right()) dx = area.right() - frame.right();
    if (frame.left() + dx < area.left()) dx = area.left() - frame.left();
    if (frame.bottom() > area.bottom()) dy = area.bottom() - frame.bottom();
    if (frame.top() + dy < area.top()) dy = area.top() - frame.top();
    if (dx || dy) pPrefs.window->move(pPrefs.window->pos() + QPoint(dx, dy));
}

void prvPrefsPlace(QWidget *control, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Turns bottom-left coordinates into Qt's top-left ones. For example, content height 233 with
    // y 23 and height 18 gives a top of 192.
    control->setGeometry(x, pPrefs.contentHeight - y - height, width, height);
}

QLabel *prvPrefsLabel(const char *text, int32_t x, int32_t y, int32_t width, int32_t height,
                      Qt::Alignment align) {
    // A null text shows as empty. Plain text shows markup characters as they are, and the label
    // takes no clicks or selection.
    auto *label = new QLabel(QString::fromUtf8(text ? text : ""), pPrefs.content);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(align);
    prvPrefsPlace(label, x, y, width, height);
    label->show();
    return label;
}

// ---- The window ----

QBPrefsWindow::QBPrefsWindow() : QWidget(nullptr, Qt::Window) {
    setWindowTitle(QStringLiteral("Preferences"));
    // Title, close and minimise buttons only, with no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
}

// Escape, or Ctrl+W, which the File menu's Close answers everywhere else in the program.
static bool prvClosesWindow(const QKeyEvent *e) {
    // The keypad modifier is ignored. Ctrl+W must carry exactly Control, so Ctrl+Shift+W does not
    // close the window.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) ||
           (e->key() == Qt::Key_W && mods == Qt::ControlModifier);
}

// Closing takes two steps: this override claims the key and remembers it, and eventFilter closes
// the window on that key's press.
bool QBPrefsWindow::event(QEvent *e) {
    // Asked before the menus' shortcuts are matched, from the control with the keyboard up: a
    // closing key that reaches the window is no control's, so it is the window's.
    if (e->type() == QEvent::ShortcutOverride && prvClosesWindow(static_cast<QKeyEvent *>(e))) {
        closeKey = static_cast<QKeyEvent *>(e)->key();
        e->accept();
        return true;
    }
    // Restored from the compositor's size: back to the tab's (see prvPrefsResize).
    if (e->type() == QEvent::WindowStateChange && prvCompositorSizesWindows() &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        resize(minimumSize());
    return QWidget::event(e);
}

// The filter sits on the native window, so it sees the press before the focused control does.
bool QBPrefsWindow::eventFilter(QObject *watched, QEvent *e) {
    // The claimed key's press closes the window before a control can take it (a popup would
    // search its items for Ctrl+W's letter).
    if (watched != windowHandle() || e->type() != QEvent::KeyPress) return false;
    // Any press clears the claim, so a claim holds only for the very next key press.
    const int claimed = closeKey;
    closeKey = 0;
    auto *key = static_cast<QKeyEvent *>(e);
    // The press passes on unless it is the claimed key and still a closing combination.
    if (!claimed || key->key() != claimed || !prvClosesWindow(key)) return false;
    close();
    return true;
}

void QBPrefsWindow::closeEvent(QCloseEvent *event) {
    // The tab is torn down and the window is forgotten before the close goes ahead.
    prvPrefsDelegate()->windowWillClose(this);
    event->accept();
}

void fPrefsShowWindow(void) {
    // While open, showing only brings the existing window to the front; it keeps its tab.
    if (pPrefs.open) {
        QB_ASSERT(pPrefs.window);
        if (!pPrefs.window) return;
        pPrefs.window->show();
        pPrefs.window->raise();
        pPrefs.window->activateWindow();
        return;
    }
    prvPrefsDelegate();
    if (!pToolbarDelegate) pToolbarDelegate = new QBPrefsToolbarDelegate();

    pPrefs.window = new QBPrefsWindow();
    auto *layout = new QVBoxLayout(pPrefs.window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar is built before any tab: prvPrefsResize counts its height and prvBuildTab checks
    // its item.
    prvBuildToolbar();
    pPrefs.content = new QWidget(pPrefs.window);
    layout->addWidget(pPrefs.toolbar);
    // A window larger than the tab (maximised on Wayland, see prvPrefsResize) keeps the
    // toolbar and the tab together at its top left.
    layout->addWidget(pPrefs.content, 0, Qt::AlignLeft);
    layout->addStretch(1);

    // No tab is shown until prvBuildTab sets General.
    pPrefs.tab = -1;
    prvBuildTab(QB_PREFS_TAB_GENERAL);
    // Centring follows the first tab's sizing. A window on no screen keeps its default position.
    if (QScreen *screen = pPrefs.window->screen()) {
        const QRect area = screen->availableGeometry();
        pPrefs.window->move(area.center() - pPrefs.window->rect().center());
    }
    pPrefs.window->show();
    // The native handle exists only after show, so the filter is installed afterwards.
    if (QWindow *handle = pPrefs.window->windowHandle()) handle->installEventFilter(pPrefs.window);
    pPrefs.window->raise();
    pPrefs.window->activateWindow();
    // Set last, once the window is fully built and shown.
    pPrefs.open = 1;
}

// windowWillClose clears the pointer at once, so this is 0 from the close on, even before the
// widget is deleted.
uint8_t fPrefsWindowExists(void) { return pPrefs.window ? 1 : 0; }

uint8_t fPrefsWindowIsKey(void) { return pPrefs.window && pPrefs.window->isActiveWindow() ? 1 : 0; }

void fPrefsCloseWindow(void) {
    // Goes through closeEvent, so it gets the same teardown as the close button.
    if (pPrefs.window) pPrefs.window->close();
}

// Reports General while the window is closed, because windowWillClose resets the tab.
int32_t fPrefsShownTab(void) { return pPrefs.tab; }

void fPrefsSelectTab(int32_t tab) {
    if (!pPrefs.open || tab == pPrefs.tab || !prvTabOffered(tab)) return;
    // The old tab's controls go first; the new tab then sizes the window itself.
    prvRemoveShownTab();
    prvBuildTab(tab);
}

// ---- Actions ----

void QBPrefsDelegate::windowWillClose(QObject *) {
    // A second close does nothing.
    if (!pPrefs.open) return;
    prvRemoveShownTab();
    pPrefs.open = 0;
    QBPrefsWindow *window = pPrefs.window;
    pPrefs.window = nullptr;
    pPrefs.toolbar = nullptr;
    pPrefs.content = nullptr;
    for (QAction *&item : pPrefs.items)
        item = nullptr;
    // Reset so that fPrefsShownTab reports General while the window is closed.
    pPrefs.tab = QB_PREFS_TAB_GENERAL;
    window->hide();
    // The window is deleted later because this runs inside its own closeEvent.
    window->deleteLater();
}

void QBPrefsDelegate::clickVBL(QObject *sender) {
    // The box is stored and synced before the render call runs.
    prvStoreBox(QB_PREF_VBL_SYNC, sender);
    fRenderSetSwapInterval();
}
void QBPrefsDelegate::clickPlacards(QObject *sender) {
    prvStoreBox(QB_PREF_DISPLAY_PLACARDS, sender);
}
void QBPrefsDelegate::clickFrameRate(QObject *sender) {
    prvStoreBox(QB_PREF_DISPLAY_FRAME_RATE, sender);
    fFrameRateRefresh();
}
void QBPrefsDelegate::clickScreenCurvature(QObject *sender) {
    prvStoreBox(QB_PREF_CURVATURE, sender);
    fRenderSetProjection();
}
void QBPrefsDelegate::clickBilinear(QObject *sender) {
    prvStoreBox(QB_PREF_BILINEAR, sender);
    fRenderSetTextureParams();
}
// Sound, speed limit and pausing are only stored; nothing is called at once.
void QBPrefsDelegate::clickSound(QObject *sender) { prvStoreBox(QB_PREF_SOUND_ENABLED, sender); }
void QBPrefsDelegate::clickSpeedLimit(QObject *sender) { prvStoreBox(QB_PREF_LIMIT_SPEED, sender); }
void QBPrefsDelegate::clickPauseInBackground(QObject *sender) {
    prvStoreBox(QB_PREF_PAUSE_IN_BACKGROUND, sender);
}

// The type is stored and the popups resynced before the renderer is told, so a size the new name
// lacks is replaced first. For example, at 4x, moving to a name with only 2x stores 2.
void QBPrefsDelegate::clickType(QObject *sender) {
    auto *popup = qobject_cast<QComboBox *>(sender);
    if (!popup || popup->currentIndex() < 0) return;
    settings_set_string(QB_PREF_BLITTER_TYPE, popup->currentText().toUtf8().constData());
    settings_sync();
    prvPrefsSyncScalerPopups();
    fRenderSelectBlitter();
    fRenderSetProjection();
    fWindowFollowScaler();
}

void QBPrefsDelegate::clickScale(QObject *sender) {
    auto *popup = qobject_cast<QComboBox *>(sender);
    if (!popup || popup->currentIndex() < 0) return;
    // Index i is size i + 1. Disabled items cannot be chosen in the popup.
    prvStoreInt(QB_PREF_BLITTER_SIZE, popup->currentIndex() + 1);
    prvPrefsSyncScalerPopups();
    fRenderSelectBlitter();
    fRenderSetProjection();
    fWindowFollowScaler();
}

void QBPrefsDelegate::clickZantorButton(QObject *) {
    // Opens the plug-in's page through the desktop's handler for web links.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(kZantifexPage)));
}

// The built-in front end has no aspect, reinstall or device controls.
void QBPrefsDelegate::clickRatio(QObject *) {}
void QBPrefsDelegate::clickReinstallButton(QObject *) {}
void QBPrefsDelegate::clickClearDevice(QObject *) {}

// Each toolbar action goes through fPrefsSelectTab, which ignores the tab already shown.
void QBPrefsToolbarDelegate::selectVideoTab(QObject *) { fPrefsSelectTab(QB_PREFS_TAB_GENERAL); }
void QBPrefsToolbarDelegate::selectInputTab(QObject *) { fPrefsSelectTab(QB_PREFS_TAB_INPUT); }
void QBPrefsToolbarDelegate::selectEmulatorTab(QObject *) { fPrefsSelectTab(QB_PREFS_TAB_PRODUCT); }
void QBPrefsToolbarDelegate::selectZantorTab(QObject *) { fPrefsSelectTab(QB_PREFS_TAB_MORE); }
