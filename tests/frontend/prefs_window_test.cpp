// The Preferences window on the offscreen platform, with the console's real tables and the
// scaler library's real list: each General control stores its key at once and shows it again
// after a restart, the scaler popups follow the registry, the product's tab is built from the
// option records and hands changes to the console, and the Input tab assigns keys from
// synthetic key events. A "restart" closes the store, reopens the INI file and runs
// fPrefsDefaults again, as a new run of the program would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_labels.h"
#include "platform/settings.h"
#include "qb_file.h"
#include "qb_main.h"
#include "qb_prefs.h"
#include "qb_prefs_ui.h"
#include "qb_prefs_window.h"
#include "scalers/blitter.h"
#include "tesquin_qb.h"
#include "vdp.h"

// The keysyms' names only: Xlib's headers would clash with the toolkit's names.
#include <X11/keysym.h>

// ---- Stand-ins for what the window and the console's table file call ----
QBConfigParameters *gConfigParameters = nullptr;
uint32_t gVideoWidth = 256, gVideoHeight = 192;
static std::vector<std::string> pAsserts;
void fAssert(const char *expression, const char *, int32_t) { pAsserts.push_back(expression); }
const char *fGetOutput(int32_t, const char *) { return ""; }
void fSetFreezePath(const char *) {}
void fSetHardwareCRCs(uint32_t, uint32_t, uint32_t, uint32_t) {}
void fFileStandardInputRefused(int32_t, size_t) { abort(); }
void fSetPathFile(const char *, uint32_t) {}

// The renderer's side: each selection records the scaler the store names at that moment.
static std::vector<std::pair<std::string, int64_t>> pSelections;
static int pProjections = 0, pFrameRateRefreshes = 0;
void fRenderSelectBlitter() {
    pSelections.push_back(
        {settings_get_string(QB_PREF_BLITTER_TYPE), settings_get_int(QB_PREF_BLITTER_SIZE)});
}
void fRenderSetProjection() { pProjections++; }
// The window's side: how many selections had been made each time it was asked to follow.
static std::vector<size_t> pWindowFollows;
void fWindowFollowScaler() { pWindowFollows.push_back(pSelections.size()); }
void fRenderSetSwapInterval() {}
void fRenderSetTextureParams() {}
void fFrameRateRefresh() { pFrameRateRefreshes++; }

namespace {

QString pConfigHome;

QString ini_path() { return pConfigHome + "/Quenlaven/Ombrel.ini"; }

// What the file on disk holds, read by a store of its own.
QVariant on_disk(const char *key) {
    QSettings file(ini_path(), QSettings::IniFormat);
    return file.value(QString::fromUtf8(key));
}

void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The library's list, made once as the program makes it.
BlitterEntry *scaler_list() {
    static BlitterEntry *list = blitter_init();
    return list;
}

void load_run(QBEmulatorPref *prefs) {
    tesquin_qb_fill_config();
    if (prefs != tesquin_prefs) tesquin_config.prefs = prefs;
    gConfigParameters = &tesquin_config;
    settings_open("Quenlaven", "Ombrel");
    fPrefsDefaults();
    for (BlitterEntry *e = scaler_list(); e && e->size != 0; e++)
        fPrefsAddBlitter(e->name, e->size);
}

void restart(QBEmulatorPref *prefs = tesquin_prefs) {
    fPrefsCloseWindow();
    flush_deletes();
    settings_close();
    load_run(prefs);
}

QCheckBox *box_titled(const char *title) {
    if (!pPrefs.window) return nullptr;
    for (QCheckBox *b : pPrefs.window->findChildren<QCheckBox *>())
        if (b->text() == QString::fromUtf8(title)) return b;
    return nullptr;
}

QStringList popup_items(QComboBox *popup) {
    QStringList items;
    for (int i = 0; i < popup->count(); i++)
        items << popup->itemText(i);
    return items;
}

bool item_enabled(QComboBox *popup, int i) {
    auto *model = qobject_cast<QStandardItemModel *>(popup->model());
    return model->item(i)->isEnabled();
}

void choose(QComboBox *popup, int index) {
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

QTableView *input_table() {
    return pPrefs.window ? pPrefs.window->findChild<QTableView *>("Keyboard") : nullptr;
}

int32_t button_index(const char *name) {
    for (int32_t i = 0; i < pButtonCount; i++)
        if (std::string(tesquin_buttons[i].name) == name) return i;
    return -1;
}

QString key_cell(const char *button) {
    QTableView *t = input_table();
    return t->model()->index(button_index(button), 1).data().toString();
}

void select_row(const char *button) { input_table()->selectRow(button_index(button)); }

int32_t key_of(const char *button) { return tesquin_buttons[button_index(button)].keyCode; }

class PrefsWindow : public testing::Test {
  protected:
    void SetUp() override {
        fPrefsCloseWindow();
        flush_deletes();
        settings_close();
        QFile::remove(ini_path());
        pAsserts.clear();
        pSelections.clear();
        pProjections = pFrameRateRefreshes = 0;
        load_run(tesquin_prefs);
    }
    void TearDown() override {
        fPrefsCloseWindow();
        flush_deletes();
        EXPECT_TRUE(pAsserts.empty()) << pAsserts.front();
    }
};

// ---- General ----

TEST_F(PrefsWindow, GeneralBoxesStoreAtOnceAndShowTheValueAfterARestart) {
    struct Row {
        const char *title;
        const char *key;
        bool fresh;
    };
    const Row rows[] = {
        {"Show frame rate", QB_PREF_DISPLAY_FRAME_RATE, false},
        {"Show information placards", QB_PREF_DISPLAY_PLACARDS, true},
        {"Pause emulation when in background", QB_PREF_PAUSE_IN_BACKGROUND, true},
        {"Speed Limit", QB_PREF_LIMIT_SPEED, true},
        {"Enable Sound", QB_PREF_SOUND_ENABLED, true},
    };
    for (const Row &r : rows) {
        fPrefsShowWindow();
        QCheckBox *box = box_titled(r.title);
        ASSERT_NE(box, nullptr) << r.title;
        EXPECT_EQ(box->isChecked(), r.fresh) << r.title;
        box->click();
        // Written to the file the moment the box changes, as an integer.
        EXPECT_EQ(on_disk(r.key).toString(), r.fresh ? "0" : "1") << r.title;
        restart();
        fPrefsShowWindow();
        EXPECT_EQ(box_titled(r.title)->isChecked(), !r.fresh) << r.title;
        EXPECT_EQ(fPrefsGetBool(r.key), r.fresh ? 0 : 1) << r.title;
    }
    // Only the frame-rate box redraws the frame.
    EXPECT_EQ(pFrameRateRefreshes, 1);
}

TEST_F(PrefsWindow, GeneralLayoutWithAndWithoutSound) {
    struct Row {
        uint8_t sound;
        int contentHeight;
        bool soundBox;
    };
    for (const Row r : {Row{1, 233, true}, Row{0, 210, false}}) {
        fPrefsCloseWindow();
        flush_deletes();
        tesquin_config.uses_sound = r.sound;
        fPrefsShowWindow();
        EXPECT_EQ(pPrefs.content->height(), r.contentHeight);
        EXPECT_EQ(box_titled("Enable Sound") != nullptr, r.soundBox);
        // "Speed Limit" sits at y0 from the bottom: 46 with the sound box under it, else 23.
        const QRect speed = box_titled("Speed Limit")->geometry();
        EXPECT_EQ(r.contentHeight - speed.bottom() - 1, r.sound ? 46 : 23);
        EXPECT_EQ(pPrefs.window->height(), r.contentHeight + pPrefs.toolbar->sizeHint().height());
    }
}

// ---- Scaler popups ----

TEST_F(PrefsWindow, TypePopupListsEachNameOnceInListOrder) {
    QStringList expected;
    for (BlitterEntry *e = scaler_list(); e->size != 0; e++)
        if (!expected.contains(QString::fromUtf8(e->name))) expected << QString::fromUtf8(e->name);
    fPrefsShowWindow();
    EXPECT_EQ(popup_items(pPrefs.typePopup), expected);
    EXPECT_EQ(expected.size(), 27);
    EXPECT_EQ(popup_items(pPrefs.sizePopup), QStringList({"1x", "2x", "3x", "4x", "5x"}));
}

TEST_F(PrefsWindow, ChoosingATypeKeepsOnlyItsSizesAndSelectsTheScaler) {
    struct Row {
        int64_t size;        // stored before
        const char *type;    // chosen
        int64_t storedSize;  // after
        const char *enabled; // size items enabled, "1".."5"
    };
    const Row rows[] = {
        {2, "HQ3X", 3, "3"}, {5, "Blur", 1, "1234"}, {3, "Plain", 3, "12345"},
        {4, "HQ4X", 4, "4"}, {1, "HQ2X", 2, "2"},
    };
    for (const Row &r : rows) {
        settings_set_string(QB_PREF_BLITTER_TYPE, "Plain"); // has every size
        settings_set_int(QB_PREF_BLITTER_SIZE, r.size);
        fPrefsCloseWindow();
        flush_deletes();
        fPrefsShowWindow();
        pSelections.clear();
        pWindowFollows.clear();
        choose(pPrefs.typePopup, pPrefs.typePopup->findText(r.type));
        EXPECT_EQ(settings_get_string(QB_PREF_BLITTER_TYPE), r.type);
        EXPECT_EQ(on_disk(QB_PREF_BLITTER_SIZE).toLongLong(), r.storedSize) << r.type;
        EXPECT_EQ(pPrefs.sizePopup->currentIndex(), r.storedSize - 1) << r.type;
        std::string enabled;
        for (int i = 0; i < 5; i++)
            if (item_enabled(pPrefs.sizePopup, i)) enabled += char('1' + i);
        EXPECT_EQ(enabled, r.enabled) << r.type;
        // The renderer chooses again once the store names the new scaler.
        ASSERT_EQ(pSelections.size(), 1u);
        EXPECT_EQ(pSelections[0].first, r.type);
        EXPECT_EQ(pSelections[0].second, r.storedSize);
        // Then the window takes the new scaler's size.
        EXPECT_EQ(pWindowFollows, std::vector<size_t>{1}) << r.type;
    }
    EXPECT_GT(pProjections, 0);
}

TEST_F(PrefsWindow, ChoosingASizeStoresItAndBothSurviveARestart) {
    fPrefsShowWindow();
    pWindowFollows.clear();
    choose(pPrefs.sizePopup, 3);
    EXPECT_EQ(on_disk(QB_PREF_BLITTER_SIZE).toLongLong(), 4);
    ASSERT_EQ(pSelections.size(), 1u);
    EXPECT_EQ(pSelections[0], std::make_pair(std::string("Plain"), int64_t(4)));
    EXPECT_EQ(pWindowFollows, std::vector<size_t>{1});
    choose(pPrefs.typePopup, pPrefs.typePopup->findText("Blur"));
    restart();
    fPrefsShowWindow();
    EXPECT_EQ(pPrefs.typePopup->currentText(), "Blur");
    EXPECT_EQ(pPrefs.sizePopup->currentText(), "4x");
}

TEST_F(PrefsWindow, StoredScalerValuesThePopupsCannotShow) {
    struct Row {
        const char *type;
        int64_t size;
        const char *shownType, *shownSize;
        int64_t storedSize; // after building the tab
    };
    const Row rows[] = {
        {"Nonesuch", 2, "Plain", "2x", 2}, // unknown name: the first, store untouched
        {"Plain", 9, "Plain", "1x", 9},    // size outside 1-5: 1x, not written back
        {"Plain", -3, "Plain", "1x", -3},
        {"HQ3X", 1, "HQ3X", "3x", 3},  // a size the name lacks: its smallest, written
        {"hq3x", 2, "Plain", "2x", 2}, // names compare exactly
    };
    for (const Row &r : rows) {
        settings_set_string(QB_PREF_BLITTER_TYPE, r.type);
        settings_set_int(QB_PREF_BLITTER_SIZE, r.size);
        fPrefsCloseWindow();
        flush_deletes();
        fPrefsShowWindow();
        EXPECT_EQ(pPrefs.typePopup->currentText(), r.shownType) << r.type << " " << r.size;
        EXPECT_EQ(pPrefs.sizePopup->currentText(), r.shownSize) << r.type << " " << r.size;
        EXPECT_EQ(settings_get_string(QB_PREF_BLITTER_TYPE), r.type);
        EXPECT_EQ(settings_get_int(QB_PREF_BLITTER_SIZE), r.storedSize) << r.type;
    }
    EXPECT_TRUE(pSelections.empty());
}

// ---- Window and tabs ----

TEST_F(PrefsWindow, OneWindowThatReopensOnGeneral) {
    fPrefsShowWindow();
    QWidget *first = pPrefs.window;
    fPrefsShowWindow();
    EXPECT_EQ(pPrefs.window, first);
    EXPECT_EQ(fPrefsWindowExists(), 1);
    fPrefsSelectTab(QB_PREFS_TAB_MORE);
    EXPECT_EQ(fPrefsShownTab(), QB_PREFS_TAB_MORE);
    EXPECT_EQ(pPrefs.typePopup, nullptr);
    fPrefsCloseWindow();
    EXPECT_EQ(fPrefsWindowExists(), 0);
    flush_deletes();
    fPrefsShowWindow();
    EXPECT_EQ(fPrefsShownTab(), QB_PREFS_TAB_GENERAL);
    EXPECT_TRUE(pPrefs.items[QB_PREFS_TAB_GENERAL]->isChecked());
    // Selecting the tab shown keeps its controls; leaving and coming back reads the store.
    QCheckBox *speed = box_titled("Speed Limit");
    fPrefsSelectTab(QB_PREFS_TAB_GENERAL);
    EXPECT_EQ(box_titled("Speed Limit"), speed);
    fPrefsSelectTab(QB_PREFS_TAB_PRODUCT);
    settings_set_int(QB_PREF_LIMIT_SPEED, 0);
    fPrefsSelectTab(QB_PREFS_TAB_GENERAL);
    EXPECT_FALSE(box_titled("Speed Limit")->isChecked());
}

// Escape and Ctrl+W close the window as its close button does, on every tab and whichever
// control has the keyboard: every setting was stored when it changed, the controls go, the
// next window opens on General. Ctrl+W is the window's, not the File menu's Close, which
// answers it everywhere else. A selected row of the Input tab takes every key, Escape too.
TEST_F(PrefsWindow, EscapeAndControlWCloseItAsItsCloseButtonDoes) {
    // The File menu's Close, as the menus make it: Ctrl+W anywhere in the program.
    QWidget menus;
    QAction close(&menus);
    close.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    close.setShortcutContext(Qt::ApplicationShortcut);
    menus.addAction(&close);
    menus.show();
    int closes = 0;
    QObject::connect(&close, &QAction::triggered, [&closes] { closes++; });

    struct Row {
        const char *what;
        int32_t tab;
        QWidget *(*control)(); // given the keyboard; none: the window itself
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Row rows[] = {
        {"Escape, a check box", QB_PREFS_TAB_GENERAL,
         [] { return static_cast<QWidget *>(box_titled("Speed Limit")); }, Qt::Key_Escape,
         Qt::NoModifier},
        {"Ctrl+W, a check box", QB_PREFS_TAB_GENERAL,
         [] { return static_cast<QWidget *>(box_titled("Speed Limit")); }, Qt::Key_W,
         Qt::ControlModifier},
        {"Escape, the type popup", QB_PREFS_TAB_GENERAL,
         [] { return static_cast<QWidget *>(pPrefs.typePopup); }, Qt::Key_Escape, Qt::NoModifier},
        {"Ctrl+W, the type popup", QB_PREFS_TAB_GENERAL,
         [] { return static_cast<QWidget *>(pPrefs.typePopup); }, Qt::Key_W, Qt::ControlModifier},
        {"Escape, the window", QB_PREFS_TAB_PRODUCT, [] { return static_cast<QWidget *>(nullptr); },
         Qt::Key_Escape, Qt::NoModifier},
        {"Ctrl+W, the window", QB_PREFS_TAB_PRODUCT, [] { return static_cast<QWidget *>(nullptr); },
         Qt::Key_W, Qt::ControlModifier},
        {"Escape, the More button", QB_PREFS_TAB_MORE,
         [] { return static_cast<QWidget *>(pPrefs.moreButton); }, Qt::Key_Escape, Qt::NoModifier},
        {"Escape, the key table without a row", QB_PREFS_TAB_INPUT,
         [] { return static_cast<QWidget *>(input_table()); }, Qt::Key_Escape, Qt::NoModifier},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        fPrefsShowWindow();
        const bool speed = box_titled("Speed Limit")->isChecked();
        box_titled("Speed Limit")->click();
        fPrefsSelectTab(r.tab);
        ASSERT_EQ(fPrefsShownTab(), r.tab);
        // The menu's shortcut is matched only while a window of the program is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(pPrefs.window));
        QWidget *control = r.control();
        (control ? control : pPrefs.window)->setFocus();
        // As the window system delivers a key: the shortcuts are matched, then the control
        // with the keyboard has it.
        QTest::keyClick(pPrefs.window->windowHandle(), r.key, r.modifiers);
        EXPECT_EQ(fPrefsWindowExists(), 0);
        EXPECT_EQ(pPrefs.typePopup, nullptr);
        EXPECT_EQ(input_table(), nullptr);
        EXPECT_EQ(closes, 0);
        flush_deletes();
        EXPECT_EQ(on_disk(QB_PREF_LIMIT_SPEED).toString(), speed ? "0" : "1");
        fPrefsShowWindow();
        EXPECT_EQ(fPrefsShownTab(), QB_PREFS_TAB_GENERAL);
        EXPECT_EQ(box_titled("Speed Limit")->isChecked(), !speed);
        fPrefsCloseWindow();
        flush_deletes();
    }
    // No key reached a control: the scaler popups chose nothing.
    EXPECT_TRUE(pSelections.empty());
    // Elsewhere Ctrl+W is still the menu's.
    menus.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menus));
    QTest::keyClick(menus.windowHandle(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closes, 1);

    // The key for a selected row, the window staying.
    fPrefsShowWindow();
    fPrefsSelectTab(QB_PREFS_TAB_INPUT);
    select_row("P1 Up");
    ASSERT_TRUE(QTest::qWaitForWindowActive(pPrefs.window));
    input_table()->setFocus();
    QTest::keyClick(pPrefs.window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(key_of("P1 Up"), 53);
    EXPECT_EQ(fPrefsWindowExists(), 1);
}

TEST_F(PrefsWindow, ToolbarOffersTheTabsTheConsoleHas) {
    struct Row {
        uint8_t raw;
        bool prefs;
        QStringList items;
    };
    const Row rows[] = {
        {0, true, {"General", "Input", "Ombrel", "More"}},
        {1, true, {"General", "Ombrel", "More"}},
        {0, false, {"General", "Input", "More"}},
        {1, false, {"General", "More"}},
    };
    for (const Row &r : rows) {
        fPrefsCloseWindow();
        flush_deletes();
        tesquin_config.raw_keyboard = r.raw;
        tesquin_config.prefs = r.prefs ? tesquin_prefs : nullptr;
        fPrefsShowWindow();
        QStringList items;
        for (QAction *a : pPrefs.toolbar->actions())
            items << a->text();
        EXPECT_EQ(items, r.items);
        // A tab the toolbar lacks cannot be selected.
        fPrefsSelectTab(QB_PREFS_TAB_INPUT);
        fPrefsSelectTab(QB_PREFS_TAB_PRODUCT);
        const int32_t expected = r.prefs ? QB_PREFS_TAB_PRODUCT
                                 : r.raw ? QB_PREFS_TAB_GENERAL
                                         : QB_PREFS_TAB_INPUT;
        EXPECT_EQ(fPrefsShownTab(), expected);
    }
}

// ---- The product's tab ----

TEST_F(PrefsWindow, ConsoleOptionsTabAndItsChanges) {
    fPrefsShowWindow();
    fPrefsSelectTab(QB_PREFS_TAB_PRODUCT);
    EXPECT_EQ(pPrefs.content->height(), 92);
    struct Place {
        QWidget *control;
        int x, y;
    };
    const Place places[] = {
        {pPrefs.labels[0], 10, 46},
        {pPrefs.checkboxes[1], 150, 46},
        {pPrefs.checkboxes[2], 150, 23},
    };
    for (const Place &p : places) {
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(p.control->x(), p.x);
        EXPECT_EQ(92 - p.control->geometry().bottom() - 1, p.y);
    }
    EXPECT_EQ(static_cast<QLabel *>(pPrefs.labels[0])->text(), "Video Layers:");
    ASSERT_TRUE(box_titled("Display Back Layer")->isChecked());

    // Unchecking hands the console the new value at once.
    tesquin_show_background = 1;
    box_titled("Display Back Layer")->click();
    EXPECT_EQ(tesquin_prefs[1].currentValue, 0);
    EXPECT_EQ(tesquin_show_background, 0);
    EXPECT_EQ(on_disk("Ombrel::DispBack").toString(), "0");
    box_titled("Display Sprite Layer")->click();
    EXPECT_EQ(tesquin_show_sprites, 0);

    restart();
    EXPECT_EQ(tesquin_prefs[1].currentValue, 0);
    EXPECT_EQ(tesquin_prefs[2].currentValue, 0);
    fPrefsShowWindow();
    fPrefsSelectTab(QB_PREFS_TAB_PRODUCT);
    EXPECT_FALSE(box_titled("Display Back Layer")->isChecked());
    box_titled("Display Back Layer")->click();
    EXPECT_EQ(tesquin_show_background, 1);
}

std::vector<int32_t> pAnnounced; // currentValue of the popup option at each notification
QBEmulatorPref pPopupPrefs[] = {
    {QB_PREF_LABEL, "Colours:", nullptr, 0, 0},
    {QB_PREF_POPUP, "Palette\nRed\n-\nBlue", "Test::Palette", 1, 1},
    {QB_PREF_TEXT, "A line of text", nullptr, 0, 0},
    {QB_PREF_POPUP, "Nothing to choose", "Test::Empty", 1, 1},
    {QB_PREF_GAP, nullptr, nullptr, 0, 0},
    {QB_PREF_CHECKBOX, "Flag", "Test::Flag", 0, 0},
    {QB_PREF_END, nullptr, nullptr, 0, 0},
};
void announce() { pAnnounced.push_back(pPopupPrefs[1].currentValue); }

TEST_F(PrefsWindow, PopupOptionsFromTheirTitles) {
    restart(pPopupPrefs);
    tesquin_config.handle_prefsupdate = announce;
    pAnnounced.clear();
    struct Case {
        int32_t current;  // before the tab is built
        int32_t shown;    // item selected (value)
        size_t announced; // notifications while building
    };
    for (const Case c : {Case{3, 3, 0}, Case{0, 1, 1}, Case{4, 1, 1}}) {
        pAnnounced.clear();
        fPrefsCloseWindow();
        flush_deletes();
        pPopupPrefs[1].currentValue = c.current;
        fPrefsShowWindow();
        fPrefsSelectTab(QB_PREFS_TAB_PRODUCT);
        QComboBox *popup = pPrefs.popups[1];
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->count(), 3);
        EXPECT_EQ(popup->itemText(0), "Red");
        EXPECT_EQ(popup->itemText(2), "Blue");
        EXPECT_FALSE(item_enabled(popup, 1)); // the separator
        EXPECT_EQ(pPrefs.labels[1]->text(), "Palette");
        EXPECT_EQ(popup->currentIndex() + 1, c.shown) << c.current;
        ASSERT_EQ(pAnnounced.size(), c.announced) << c.current;
        if (c.announced) {
            EXPECT_EQ(pAnnounced[0], 1);
            EXPECT_EQ(on_disk("Test::Palette").toInt(), 1);
        }
    }
    pAnnounced.clear();
    choose(pPrefs.popups[1], 2);
    EXPECT_EQ(pAnnounced, std::vector<int32_t>({3}));
    EXPECT_EQ(on_disk("Test::Palette").toInt(), 3);
    // A popup title without items gives a popup that offers nothing and changes nothing.
    EXPECT_FALSE(pPrefs.popups[3]->isEnabled());
    EXPECT_EQ(pPopupPrefs[3].currentValue, 1);
    // Every row lies inside the content.
    for (QWidget *w : pPrefs.content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible()) continue;
        EXPECT_GE(w->y(), 0) << w->metaObject()->className();
        EXPECT_LE(w->geometry().bottom(), pPrefs.content->height()) << w->metaObject()->className();
    }
    restart(pPopupPrefs);
    EXPECT_EQ(pPopupPrefs[1].currentValue, 3);
}

// ---- Input ----

void open_input_tab() {
    fPrefsShowWindow();
    fPrefsSelectTab(QB_PREFS_TAB_INPUT);
}

void press(Qt::Key key) { QTest::keyPress(input_table(), key); }
void release(Qt::Key key) { QTest::keyRelease(input_table(), key); }

TEST_F(PrefsWindow, InputTabShowsEveryButtonWithinTheScreen) {
    open_input_tab();
    QTableView *t = input_table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->model()->rowCount(), 43);
    EXPECT_EQ(key_cell("P1 Up"), "Up Arrow");
    EXPECT_EQ(key_cell("Turbo"), "T");
    EXPECT_EQ(key_cell("P1 Fire 1"), "Alt");
    const int toolbar = pPrefs.toolbar->sizeHint().height();
    const int visible = pPrefs.window->screen()->availableGeometry().height();
    int h = 43 * 19 + 24;
    if (toolbar + 82 + 22 + h > visible) h = std::max(visible - (toolbar + 82 + 22) - 40, 43);
    EXPECT_EQ(t->height(), h);
    EXPECT_EQ(pPrefs.content->height(), 82 + h);
    EXPECT_EQ(pPrefs.content->width(), 300);
    // The grown window stays on the screen, so "Reset Key Mappings" can be reached.
    const QRect area = pPrefs.window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(pPrefs.window->frameGeometry()))
        << pPrefs.window->frameGeometry().y() << "+" << pPrefs.window->frameGeometry().height();
    QPushButton *reset = pPrefs.window->findChild<QPushButton *>();
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), "Reset Key Mappings");
    const QRect button(reset->mapToGlobal(QPoint(0, 0)), reset->size());
    EXPECT_TRUE(area.contains(button));
}

TEST_F(PrefsWindow, MoreTabHeight) {
    fPrefsShowWindow();
    fPrefsSelectTab(QB_PREFS_TAB_MORE);
    const int toolbar = pPrefs.toolbar->sizeHint().height();
    EXPECT_EQ(pPrefs.window->height(), 435 - 22);
    EXPECT_EQ(pPrefs.content->height(), 435 - 22 - toolbar);
    EXPECT_EQ(pPrefs.content->width(), 490);
}

TEST_F(PrefsWindow, AKeyGoesToTheSelectedButtonAndLeavesTheOtherOne) {
    open_input_tab();
    select_row("P1 Up");
    press(Qt::Key_T);
    EXPECT_EQ(key_of("P1 Up"), 17);
    EXPECT_EQ(key_cell("P1 Up"), "T");
    EXPECT_EQ(key_of("Turbo"), 127);
    EXPECT_EQ(key_cell("Turbo"), "");
    EXPECT_EQ(on_disk("QB::Input::P1::Up::KeyCode").toInt(), 17);
    EXPECT_EQ(on_disk("QB::Input::Turbo::KeyCode").toInt(), 127);

    // Option, then its release: the release assigns nothing.
    press(Qt::Key_Alt);
    EXPECT_EQ(key_of("P1 Up"), 58);
    EXPECT_EQ(key_of("P1 Fire 1"), 127);
    select_row("P2 Up");
    release(Qt::Key_Alt);
    EXPECT_EQ(key_of("P2 Up"), 34);

    // Keys the focus chain or a menu would take are assigned too.
    press(Qt::Key_Tab);
    EXPECT_EQ(key_of("P2 Up"), 48);
    QTest::keyClick(input_table(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(key_of("P2 Up"), 31);

    restart();
    EXPECT_EQ(key_of("P1 Up"), 58);
    EXPECT_EQ(key_of("Turbo"), 127);
    EXPECT_EQ(key_of("P1 Fire 1"), 127);
    EXPECT_EQ(key_of("P2 Up"), 31);
    open_input_tab();
    EXPECT_EQ(key_cell("P1 Up"), "Alt");
}

TEST_F(PrefsWindow, ModifierLatches) {
    open_input_tab();
    struct Step {
        const char *row; // selected before the event
        bool down;
        Qt::Key key;
        int32_t expected; // the row's key after the event
    };
    const Step steps[] = {
        {"P1 Left", true, Qt::Key_Shift, 56},
        {"P1 Left", true, Qt::Key_Control, 59},   // Shift still set: its latch clears
        {"P1 Right", false, Qt::Key_Control, 56}, // Shift alone is a fresh flag again
        {"P1 Down", false, Qt::Key_Shift, 125},   // no flag left: nothing
        {"P1 Down", true, Qt::Key_CapsLock, 57},  // locks
        {"P1 Right", false, Qt::Key_CapsLock, 56},
        {"P1 Right", true, Qt::Key_CapsLock, 56}, // the unlocking press and release
        {"P1 Right", false, Qt::Key_CapsLock, 56},
        {"P1 Right", true, Qt::Key_Meta, 55}, // Super is Command
    };
    for (const Step &s : steps) {
        select_row(s.row);
        s.down ? press(s.key) : release(s.key);
        EXPECT_EQ(key_of(s.row), s.expected) << s.row << " " << s.key;
    }
    release(Qt::Key_Meta);
}

TEST_F(PrefsWindow, KeysWithoutACodeAndUnselectedTables) {
    open_input_tab();
    QTableView *t = input_table();
    // Native X11 codes are read by position: 38 is the A key.
    select_row("P2 Left");
    QKeyEvent a(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, 38, 0, 0, "q");
    QApplication::sendEvent(t, &a);
    EXPECT_EQ(key_of("P2 Left"), 0);
    // Keys without a Mac code change nothing.
    QKeyEvent unmapped(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, 92, 0, 0);
    QApplication::sendEvent(t, &unmapped);
    QTest::keyClick(t, Qt::Key_LaunchMail);
    EXPECT_EQ(key_of("P2 Left"), 0);

    // Without a selected row the arrows move the selection and nothing is assigned.
    t->clearSelection();
    t->setCurrentIndex(QModelIndex());
    std::vector<int32_t> before;
    for (int32_t i = 0; i < pButtonCount; i++)
        before.push_back(tesquin_buttons[i].keyCode);
    QTest::keyClick(t, Qt::Key_Down);
    for (int32_t i = 0; i < pButtonCount; i++)
        EXPECT_EQ(tesquin_buttons[i].keyCode, before[i]) << i;
    EXPECT_FALSE(t->selectionModel()->selectedRows().isEmpty());
}

TEST_F(PrefsWindow, StoredCodesOutsideTheKeysShowAsNoKey) {
    settings_set_int("QB::Input::P1::Up::KeyCode", 200);
    settings_set_int("QB::Input::P1::Down::KeyCode", 127);
    settings_set_int("QB::Input::P1::Left::KeyCode", -5);
    restart();
    open_input_tab();
    for (const char *b : {"P1 Up", "P1 Down", "P1 Left"}) {
        EXPECT_EQ(key_of(b), 127) << b;
        EXPECT_EQ(key_cell(b), "") << b;
    }
    // Giving a key to one of them leaves the others without one.
    select_row("P1 Up");
    press(Qt::Key_X);
    EXPECT_EQ(key_cell("P1 Up"), "X");
    EXPECT_EQ(key_of("P1 Down"), 127);
}

TEST_F(PrefsWindow, ResetRestoresEveryDefault) {
    open_input_tab();
    select_row("P1 Up");
    press(Qt::Key_T);
    select_row("Quick Quit");
    press(Qt::Key_Space);
    pPrefs.window->findChild<QPushButton *>()->click();
    for (int32_t i = 0; i < pButtonCount; i++) {
        EXPECT_EQ(tesquin_buttons[i].keyCode, tesquin_buttons[i].masterKeyCode) << i;
        EXPECT_EQ(on_disk(fPrefsButtonKey(i).c_str()).toInt(), tesquin_buttons[i].masterKeyCode);
    }
    EXPECT_EQ(key_cell("Turbo"), "T");
    restart();
    EXPECT_EQ(key_of("P1 Up"), 126);
    EXPECT_EQ(key_of("Quick Quit"), 118);
}

// ---- Toolkit-free rules ----

TEST(PrefsKeyNames, NamesByCode) {
    struct Row {
        int32_t code;
        const char *name;
    };
    // The keys as a PC keyboard labels them.
    const Row rows[] = {
        {0, "A"},
        {10, "< >"},
        {36, "Enter"},
        {42, "\\"},
        {50, "`"},
        {51, "Backspace"},
        {52, "0x34"},
        {54, "Right Super"},
        {55, "Super"},
        {56, "Shift"},
        {58, "Alt"},
        {59, "Ctrl"},
        {61, "AltGr"},
        {62, "Right Ctrl"},
        {63, "Fn"},
        {71, "Num Lock"},
        {77, "0x4D"},
        {105, "Print Screen"},
        {107, "Scroll Lock"},
        {110, "Menu"},
        {112, "0x70"},
        {113, "Pause"},
        {114, "Insert"},
        {117, "Delete"},
        {126, "Up Arrow"},
        {127, ""},
        {128, ""},
        {255, ""},
        {-1, ""},
    };
    for (const Row &r : rows)
        EXPECT_STREQ(fPrefsKeyName(r.code), r.name) << r.code;
    for (int32_t c = 0; c < 127; c++)
        EXPECT_STRNE(fPrefsKeyName(c), "") << c;
}

// A key's label from what its plain and Shift levels give under a layout: letters in capitals,
// other characters as typed, dead keys by their accent; keys that type no printable character
// have none (and keep their names).
TEST(PrefsKeyNames, LabelsFromTheLayoutsKeysyms) {
    struct Row {
        uint32_t plain, shifted;
        const char *label;
    };
    const Row rows[] = {
        {XK_a, XK_A, "A"},
        {XK_q, XK_Q, "Q"},
        {XK_y, XK_Y, "Y"},
        {XK_adiaeresis, XK_Adiaeresis, "\u00C4"},
        {XK_Cyrillic_ef, XK_Cyrillic_EF, "\u0424"},
        // A letter whose Shift level is not its capital is no letter key: French digits.
        {XK_eacute, XK_2, "\u00E9"},
        {XK_ampersand, XK_1, "&"},
        {XK_ssharp, XK_question, "\u00DF"},
        {XK_minus, XK_underscore, "-"},
        {XK_twosuperior, 0, "\u00B2"},
        {0x10020AC, 0, "\u20AC"}, // a Unicode keysym
        {XK_dead_acute, XK_dead_grave, "\u00B4"},
        {XK_dead_circumflex, XK_dead_diaeresis, "^"},
        // No printable label.
        {XK_space, XK_space, ""},
        {XK_KP_End, XK_KP_1, ""},
        {XK_KP_Decimal, XK_KP_Separator, ""},
        {XK_KP_Multiply, 0, ""},
        {XK_Return, 0, ""},
        {XK_Tab, XK_ISO_Left_Tab, ""},
        {XK_Left, 0, ""},
        {XK_F1, 0, ""},
        {XK_Shift_L, 0, ""},
        {XK_dead_belowdot, 0, ""},
        {XK_nobreakspace, 0, ""},
        {0, 0, ""}, // no keysym
    };
    for (const Row &r : rows)
        EXPECT_EQ(key_label(r.plain, r.shifted), r.label) << std::hex << r.plain;
}

TEST(PrefsPopupTitle, SplitAndCut) {
    const std::string longPiece(200, 'x');
    std::string accented = std::string(126, 'y') + "\xC3\xA9"; // 128 bytes, the last character two
    struct Row {
        std::string title;
        std::string label;
        std::vector<std::string> items;
    };
    const Row rows[] = {
        {"Mode\nRed\n-\nBlue", "Mode", {"Red", "-", "Blue"}},
        {"Only a label", "Only a label", {}},
        {"Trailing\nOne\n", "Trailing", {"One", ""}},
        {longPiece + "\n" + longPiece, std::string(127, 'x'), {std::string(127, 'x')}},
        {accented, std::string(126, 'y'), {}},
    };
    for (const Row &r : rows) {
        const QBPopupTitle t = prvPrefsSplitPopupTitle(r.title.c_str());
        EXPECT_EQ(t.label, r.label);
        EXPECT_EQ(t.items, r.items);
    }
    EXPECT_TRUE(prvPrefsSplitPopupTitle(nullptr).items.empty());
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home;
    pConfigHome = home.path() + "/config";
    QDir().mkpath(pConfigHome);
    // QSettings takes its per-user folder once, before the first store exists.
    setenv("XDG_CONFIG_HOME", pConfigHome.toUtf8().constData(), 1);
    // Test discovery runs without the test's environment; the window needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
