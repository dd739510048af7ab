// The Preferences window's widgets, shared by the files that build its tabs
// (qb_prefs_window_ui.cpp: window, toolbar, General and More; qb_prefs_product.cpp: the
// product's tab; qb_prefs_keys.cpp: Input). QBPrefsDelegate receives every control's action;
// QBPrefsToolbarDelegate the toolbar's. Controls are placed in points with the origin at the
// bottom left of the content, as the layouts are written. Main thread only.
#pragma once

#include <QObject>
#include <QWidget>

#include <cstdint>

#include "qb_config.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolBar;

// The top-level window: its close button runs the delegate's windowWillClose, and so do Escape
// and Ctrl+W when no control claims them (a selected row of the key table claims every key).
// It watches its own window-system window, whose key presses it sees before the controls.
class QBPrefsWindow : public QWidget {
  public:
    QBPrefsWindow();

  protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    int closeKey = 0; // the closing key claimed for the window, until its press comes
};

class QBPrefsDelegate : public QObject {
  public:
    void windowWillClose(QObject *sender);
    void clickVBL(QObject *sender);
    void clickPlacards(QObject *sender);
    void clickFrameRate(QObject *sender);
    void clickScreenCurvature(QObject *sender);
    void clickBilinear(QObject *sender);
    void clickSound(QObject *sender);
    void clickSpeedLimit(QObject *sender);
    void clickPauseInBackground(QObject *sender);
    void clickEmulatorCheckbox(QObject *sender);
    void clickEmulatorPopup(QObject *sender);
    void clickType(QObject *sender);
    void clickScale(QObject *sender);
    void clickRatio(QObject *sender);
    void clickReinstallButton(QObject *sender);
    void clickZantorButton(QObject *sender);
    void clickDefaultKeys(QObject *sender);
    void clickClearDevice(QObject *sender);
};

class QBPrefsToolbarDelegate : public QObject {
  public:
    void selectVideoTab(QObject *sender);
    void selectInputTab(QObject *sender);
    void selectEmulatorTab(QObject *sender);
    void selectZantorTab(QObject *sender);
};

// The window and the slots of every control; a slot is empty while its tab is not shown.
struct QBPrefsWidgets {
    QBPrefsWindow *window = nullptr;
    QToolBar *toolbar = nullptr;
    QWidget *content = nullptr;
    QAction *items[4] = {}; // toolbar items by tab, empty for a tab not offered
    uint8_t open = 0;       // 1 while the window exists
    int32_t tab = 0;        // QBPrefsTab shown
    int32_t contentHeight = 0;

    // General
    QLabel *videoLabel = nullptr, *interfaceLabel = nullptr, *otherLabel = nullptr;
    QComboBox *typePopup = nullptr, *sizePopup = nullptr;
    QCheckBox *frameRateBox = nullptr, *placardsBox = nullptr, *pauseBox = nullptr;
    QCheckBox *speedLimitBox = nullptr, *soundBox = nullptr;
    // The product's tab, indexed like the option records.
    QCheckBox *checkboxes[MAX_EMULATOR_PREFS] = {};
    QComboBox *popups[MAX_EMULATOR_PREFS] = {};
    QLabel *labels[MAX_EMULATOR_PREFS] = {};
    // More
    QLabel *moreText = nullptr;
    QPushButton *moreButton = nullptr;
};

extern QBPrefsWidgets pPrefs;
QBPrefsDelegate *prvPrefsDelegate(); // created on first need, kept for the run

// Height of the toolbar (0 without a visible one).
int32_t prvToolbarHeight();
// Gives the content the tab's size; the window follows with its top edge kept.
void prvPrefsResize(int32_t width, int32_t contentHeight);
// Places a control at (x, y) of its bottom-left corner, y upward from the content's bottom.
void prvPrefsPlace(QWidget *control, int32_t x, int32_t y, int32_t width, int32_t height);
// A static text: no frame, no background, not editable or selectable.
QLabel *prvPrefsLabel(const char *text, int32_t x, int32_t y, int32_t width, int32_t height,
                      Qt::Alignment align);
// Removes a control from the content and empties its slot.
template <typename T> void prvPrefsRelease(T *&slot) {
    delete slot;
    slot = nullptr;
}

// Tab builders (each resizes the window first) and removers.
void prvPrefsBuildProductTab();
void prvPrefsRemoveProductTab();
void prvPrefsBuildInputTab();
void prvPrefsRemoveInputTab();
