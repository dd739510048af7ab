// The product's tab of the Preferences window: the console's option records as check boxes,
// popups, labels and texts, and the two actions that hand a changed value to the console
// (currentValue, then handle_prefsupdate, then the store).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

#include "platform/settings.h"
#include "qb_main.h"
#include "qb_prefs_ui.h"
#include "qb_prefs_window.h"

namespace {

// Options without a key live only in currentValue; the others are written and synced at once.
void prvStoreOption(const QBEmulatorPref &p, int32_t value) {
    if (!p.key) return;
    settings_set_int(p.key, value);
    settings_sync();
}

void prvNotifyConsole() {
    if (gConfigParameters->handle_prefsupdate) gConfigParameters->handle_prefsupdate();
}

QComboBox *prvBuildPopup(int32_t i, const QBProductRow &row) {
    QBEmulatorPref &p = gConfigParameters->prefs[i];
    const QBPopupTitle title = prvPrefsSplitPopupTitle(p.title);
    auto *popup = new QComboBox(pPrefs.content);
    for (const std::string &item : title.items) {
        if (item == "-")
            popup->insertSeparator(popup->count());
        else
            popup->addItem(QString::fromUtf8(item.c_str()));
    }
    // The row's width, 10 from the layout, is only a minimum: the popup grows to fit its widest
    // item.
    const int32_t width = std::max<int32_t>(row.width, popup->sizeHint().width());
    prvPrefsPlace(popup, row.x, row.y, width, 22);
    QBPrefsDelegate *delegate = prvPrefsDelegate();
    QObject::connect(popup, &QComboBox::activated, delegate,
                     [popup, delegate] { delegate->clickEmulatorPopup(popup); });
    popup->show();
    // The slot lets clickEmulatorPopup find the record index from the popup that sent the action.
    pPrefs.popups[i] = popup;

    const int32_t n = popup->count();
    if (n == 0) {
        // A title without items offers nothing to choose; the value stays as loaded.
        popup->setEnabled(false);
        return popup;
    }
    // Separators are items too, so values count them: with items Fast, -, Slow, choosing Slow
    // gives index 2 and value 3.
    if (p.currentValue >= 1 && p.currentValue <= n) {
        popup->setCurrentIndex(p.currentValue - 1);
        return popup;
    }
    // An out-of-range value is replaced by the default, clamped into the popup's range, then sent
    // through clickEmulatorPopup so the console and the store get the value the popup now shows.
    p.currentValue = p.defaultValue;
    QB_ASSERT(gConfigParameters->prefs[i].currentValue >= 1);
    const int32_t maxitems = n;
    QB_ASSERT(gConfigParameters->prefs[i].currentValue <= maxitems);
    popup->setCurrentIndex(std::clamp(p.currentValue, 1, maxitems) - 1);
    delegate->clickEmulatorPopup(popup);
    return popup;
}

} // namespace

void prvPrefsBuildProductTab() {
    std::vector<QBProductRow> rows;
    const int32_t height = prvPrefsProductLayout(gConfigParameters->prefs, &rows);
    // The layout's total height sets the content size before any row is placed against it.
    prvPrefsResize(450, height);
    QBPrefsDelegate *delegate = prvPrefsDelegate();
    for (const QBProductRow &row : rows) {
        const int32_t i = row.index;
        const QBEmulatorPref &p = gConfigParameters->prefs[i];
        switch (row.kind) {
        case QB_PREF_CHECKBOX: {
            auto *box = new QCheckBox(QString::fromUtf8(p.title ? p.title : ""), pPrefs.content);
            prvPrefsPlace(box, row.x, row.y, row.width, row.height);
            // A checkbox with a key shows the stored value rather than currentValue.
            box->setChecked((p.key ? settings_get_int(p.key) : p.currentValue) != 0);
            QObject::connect(box, &QCheckBox::clicked, delegate,
                             [box, delegate] { delegate->clickEmulatorCheckbox(box); });
            box->show();
            pPrefs.checkboxes[i] = box;
            break;
        }
        case QB_PREF_LABEL: {
            // A label row can come from a popup record, which the layout splits into a label row
            // and a popup row; its text is then only the title's first line.
            const std::string text = p.kind == QB_PREF_POPUP
                                         ? prvPrefsSplitPopupTitle(p.title).label
                                         : std::string(p.title ? p.title : "");
            pPrefs.labels[i] = prvPrefsLabel(text.c_str(), row.x, row.y, row.width, row.height,
                                             Qt::AlignRight | Qt::AlignVCenter);
            break;
        }
        case QB_PREF_TEXT:
            pPrefs.labels[i] = prvPrefsLabel(p.title, row.x, row.y, row.width, row.height,
                                             Qt::AlignLeft | Qt::AlignVCenter);
            break;
        case QB_PREF_POPUP: prvBuildPopup(i, row); break;
        default: break;
        }
    }
}

void prvPrefsRemoveProductTab() {
    // Every slot is released, and slots already empty stay empty.
    for (int32_t i = 0; i < MAX_EMULATOR_PREFS; i++) {
        prvPrefsRelease(pPrefs.checkboxes[i]);
        prvPrefsRelease(pPrefs.popups[i]);
        prvPrefsRelease(pPrefs.labels[i]);
    }
}

void QBPrefsDelegate::clickEmulatorCheckbox(QObject *sender) {
    for (int32_t i = 0; i < MAX_EMULATOR_PREFS; i++) {
        // Each slot is compared with the sender; a null sender matches none and changes nothing.
        if (!sender || pPrefs.checkboxes[i] != sender) continue;
        QBEmulatorPref &p = gConfigParameters->prefs[i];
        const int32_t state = pPrefs.checkboxes[i]->isChecked() ? 1 : 0;
        // The console sees the new value before it is stored.
        p.currentValue = state;
        prvNotifyConsole();
        prvStoreOption(p, state);
    }
}

void QBPrefsDelegate::clickEmulatorPopup(QObject *sender) {
    for (int32_t i = 0; i < MAX_EMULATOR_PREFS; i++) {
        if (!sender || pPrefs.popups[i] != sender) continue;
        QBEmulatorPref &p = gConfigParameters->prefs[i];
        // The 0-based index becomes the 1-based option value.
        p.currentValue = pPrefs.popups[i]->currentIndex() + 1;
        prvNotifyConsole();
        prvStoreOption(p, p.currentValue);
    }
}
