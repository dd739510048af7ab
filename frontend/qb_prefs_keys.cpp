// The Input tab of the Preferences window: a table of the console's buttons with the key each
// listens to. With a row selected, the next key or modifier pressed is assigned to that button
// at once, taken from any other button that had it, and stored; "Reset Key Mappings" restores
// every default. Key events are translated to Mac virtual key codes by qb_keymap.h; a key
// without one (a code of 128 or more) is not assigned. A key is shown by the label the current
// keyboard layout gives the key in its place, when it has a printable one, and otherwise by its
// name; the stored code is the same under every layout. Main thread only.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include "platform/key_labels.h"
#include "platform/settings.h"
#include "qb_input.h"
#include "qb_keymap.h"
#include "qb_main.h"
#include "qb_prefs.h"
#include "qb_prefs_ui.h"
#include "qb_prefs_window.h"

// The table's rows: one per button record, its name and the name of its key.
class QBPrefsInputTableDelegate : public QAbstractTableModel {
  public:
    int rowCount(const QModelIndex &parent) const override {
        return parent.isValid() ? 0 : pButtonCount;
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void reloadRow(int32_t row) { emit dataChanged(index(row, 0), index(row, 1)); }
    void reloadAll() {
        if (pButtonCount > 0) emit dataChanged(index(0, 0), index(pButtonCount - 1, 1));
    }
};

// The table that captures keys while one of its rows is selected.
class QBInputTableView : public QTableView {
  public:
    explicit QBInputTableView(QWidget *parent) : QTableView(parent) {}
    void reloadSelectedDevice();

  protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

  private:
    int32_t selectedRow() const;
    void keyDown(int32_t row, uint8_t code);
    void flagsChanged(int32_t row, uint32_t flags);
};

namespace {

QBPrefsInputTableDelegate *pInputTableDelegate = nullptr;
QPushButton *pResetButton = nullptr;
QBInputTableView *pInputTable = nullptr;

// One latch for each of QB_MODIFIERS, in its order; the latches live for the run.
uint8_t pModifierLatch[5];

// The modifier keys the table has seen held, and the Caps Lock state.
QBModifierTracker pModifiers = {0, 0, 0};
uint32_t pFlags = 0;

// By Mac key code, the label of the key in its place under the current layout; empty where
// there is none, and for every key when no layout could be read.
std::string pKeyLabels[MAX_KEYS];

// Reads the labels again: the layout may have changed since they were last read.
void prvReadKeyLabels() {
    std::string byX11[256];
    key_labels_read(byX11);
    for (int32_t code = 0; code < MAX_KEYS; code++) {
        const uint32_t x11 = fKeymapToX11(uint8_t(code));
        pKeyLabels[code] = x11 ? byX11[x11] : std::string();
    }
}

uint8_t prvIsModifier(uint8_t code) {
    return code >= QB_KEY_RIGHT_COMMAND && code <= QB_KEY_RIGHT_CONTROL;
}

uint32_t prvFlags() { return fModifierTrackerFlags(&pModifiers); }

// A modifier key went down or up; 1 when the modifier flags changed.
uint8_t prvModifierKey(uint8_t code, uint8_t down) {
    fModifierTrackerKey(&pModifiers, code, down);
    const uint32_t flags = prvFlags();
    const uint8_t changed = flags != pFlags;
    pFlags = flags;
    return changed;
}

void prvStoreKey(int32_t i) {
    settings_set_int(fPrefsButtonKey(i).c_str(), gConfigParameters->buttons[i].keyCode);
}

void prvReloadRow(int32_t row) {
    if (pInputTableDelegate) pInputTableDelegate->reloadRow(row);
}

// Every other button that listens to the new key loses it.
void prvPrefsClearDuplicateKeys(int32_t row, int32_t code) {
    QBButton *b = gConfigParameters->buttons;
    for (int32_t i = 0; i < pButtonCount; i++) {
        if (i == row || b[i].keyCode != code) continue;
        b[i].keyCode = QB_NO_KEY;
        prvReloadRow(i);
        prvStoreKey(i);
    }
}

void prvAssignKey(int32_t row, uint8_t code) {
    // 127 is "no key" and 128 and above are keys without a Mac code: neither is a key to give.
    if (row < 0 || row >= pButtonCount || code >= QB_NO_KEY) return;
    prvReadKeyLabels();
    gConfigParameters->buttons[row].keyCode = code;
    prvReloadRow(row);
    prvPrefsClearDuplicateKeys(row, code);
    prvStoreKey(row);
    settings_sync();
}

} // namespace

// ---- Table ----

QVariant QBPrefsInputTableDelegate::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= pButtonCount) return {};
    const QBButton &b = gConfigParameters->buttons[index.row()];
    switch (index.column()) {
    case 0: return QString::fromUtf8(b.name);
    case 1:
        QB_ASSERT(gConfigParameters->buttons[index.row()].keyCode < MAX_KEYS);
        if (b.keyCode >= 0 && b.keyCode < MAX_KEYS && !pKeyLabels[b.keyCode].empty())
            return QString::fromStdString(pKeyLabels[b.keyCode]);
        return QString::fromUtf8(fPrefsKeyName(b.keyCode));
    default: fAssert("0", __FILE__, __LINE__); return {};
    }
}

QVariant QBPrefsInputTableDelegate::headerData(int section, Qt::Orientation orientation,
                                               int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return section == 0 ? QStringLiteral("Name") : QStringLiteral("Keyboard");
}

void QBInputTableView::reloadSelectedDevice() {
    const int32_t row = selectedRow();
    if (row >= 0) prvReloadRow(row);
}

int32_t QBInputTableView::selectedRow() const {
    const QModelIndexList rows =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool QBInputTableView::event(QEvent *e) {
    // While a row is selected every key belongs to it: menu shortcuts and focus keys included.
    const bool capturing = !gConfigParameters->raw_keyboard && selectedRow() >= 0;
    if (capturing && e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    if (capturing && e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    }
    return QTableView::event(e);
}

void QBInputTableView::keyPressEvent(QKeyEvent *e) {
    const uint8_t code = fKeymapTranslate(e->nativeScanCode(), e->key());
    const int32_t row = gConfigParameters->raw_keyboard ? -1 : selectedRow();
    if (code != QB_KEY_UNMAPPED && prvIsModifier(code)) {
        const uint8_t changed = e->isAutoRepeat() ? 0 : prvModifierKey(code, 1);
        if (row < 0) return QTableView::keyPressEvent(e);
        if (changed) flagsChanged(row, pFlags);
        e->accept();
        return;
    }
    if (row < 0) return QTableView::keyPressEvent(e);
    keyDown(row, code);
    e->accept();
}

void QBInputTableView::keyReleaseEvent(QKeyEvent *e) {
    const uint8_t code = fKeymapTranslate(e->nativeScanCode(), e->key());
    if (code == QB_KEY_UNMAPPED || !prvIsModifier(code) || e->isAutoRepeat())
        return QTableView::keyReleaseEvent(e);
    const uint8_t changed = prvModifierKey(code, 0);
    const int32_t row = gConfigParameters->raw_keyboard ? -1 : selectedRow();
    if (row < 0) return QTableView::keyReleaseEvent(e);
    if (changed) flagsChanged(row, pFlags);
    e->accept();
}

void QBInputTableView::focusOutEvent(QFocusEvent *e) {
    // Releases while the keyboard is elsewhere are never seen; the lock state stays.
    pModifiers.held = 0;
    pFlags = prvFlags();
    QTableView::focusOutEvent(e);
}

void QBInputTableView::keyDown(int32_t row, uint8_t code) { prvAssignKey(row, code); }

void QBInputTableView::flagsChanged(int32_t row, uint32_t flags) {
    for (int32_t m = 0; m < 5; m++) {
        if ((flags & QB_MODIFIERS[m].flag) && !pModifierLatch[m]) {
            prvAssignKey(row, QB_MODIFIERS[m].code);
            pModifierLatch[m] = 1;
        } else {
            pModifierLatch[m] = 0;
        }
    }
}

// ---- The tab ----

void prvPrefsBuildInputTab() {
    if (!pInputTableDelegate) pInputTableDelegate = new QBPrefsInputTableDelegate();
    prvReadKeyLabels();
    const int32_t toolbar = prvToolbarHeight();
    int32_t h = pButtonCount * 19 + 24;
    // A window off every screen keeps the whole table.
    if (QScreen *screen = pPrefs.window->screen()) {
        const int32_t visible = screen->availableGeometry().height();
        if (toolbar + 82 + 22 + h > visible) h = visible - (toolbar + 82 + 22) - 40;
    }
    // At least the header and one row, however small the screen.
    h = std::max<int32_t>(h, 19 + 24);
    prvPrefsResize(300, 82 + h);

    pResetButton = new QPushButton(QStringLiteral("Reset Key Mappings"), pPrefs.content);
    prvPrefsPlace(pResetButton, 14, 21, 160, 24);
    QPushButton *button = pResetButton;
    QBPrefsDelegate *delegate = prvPrefsDelegate();
    QObject::connect(button, &QPushButton::clicked, delegate,
                     [button, delegate] { delegate->clickDefaultKeys(button); });
    button->setFocusPolicy(Qt::NoFocus);
    button->show();

    pInputTable = new QBInputTableView(pPrefs.content);
    prvPrefsPlace(pInputTable, 20, 63, 260, h);
    pInputTable->setObjectName(QStringLiteral("Keyboard"));
    pInputTable->setModel(pInputTableDelegate);
    pInputTable->setAlternatingRowColors(true);
    pInputTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pInputTable->setSelectionMode(QAbstractItemView::SingleSelection);
    pInputTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pInputTable->setTabKeyNavigation(false);
    pInputTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pInputTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pInputTable->verticalHeader()->hide();
    pInputTable->verticalHeader()->setMinimumSectionSize(1);
    pInputTable->verticalHeader()->setDefaultSectionSize(17);
    pInputTable->setColumnWidth(0, 120);
    pInputTable->setColumnWidth(1, 90);
    pInputTable->show();
    pInputTable->setFocus();
}

void prvPrefsRemoveInputTab() {
    prvPrefsRelease(pResetButton);
    prvPrefsRelease(pInputTable);
}

void QBPrefsDelegate::clickDefaultKeys(QObject *) {
    QBButton *b = gConfigParameters->buttons;
    for (int32_t i = 0; i < pButtonCount; i++)
        b[i].keyCode = b[i].masterKeyCode;
    for (int32_t i = 0; i < pButtonCount; i++)
        prvStoreKey(i);
    settings_sync();
    if (pInputTableDelegate) pInputTableDelegate->reloadAll();
}
