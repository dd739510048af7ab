// The menu bar built from the console's menu and web-link tables: titles, order, separators,
// shortcuts, actions and tags; enabling asked of the delegate when a menu opens and when an
// item fires; custom items and submenus; malformed tables end in the fatal assertion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QMenu>
#include <QMenuBar>
#include <string>
#include <vector>

#include "menus_fakes.h"
#include "qb_menus.h"
#include "qb_menus_items.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Folds a four-character literal into a tag value at compile time, so tags compare directly with
// the qbTag property.
constexpr uint32_t CODE(const char (&c)[5]) { return QB_FOURCC(c); }

std::string code_text(uint32_t tag) {
    // Tags that are four-character codes read as such; others as numbers.
    bool printable = tag > 0xFFFFFF;
    // Each byte, high to low, must be printable ASCII, and the loop stops at the first that is
    // not; the test above also rejects any tag with a zero top byte, so web-link tag 3 reads as
    // "3" while 'QBop' reads as "QBop".
    for (int s = 24; s >= 0 && printable; s -= 8)
        printable = ((tag >> s) & 0xFF) >= 0x20 && ((tag >> s) & 0xFF) < 0x7F;
    if (!printable) return std::to_string(tag);
    return {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
}

// One line per item: "-" for a separator, "title >" for a submenu, else
// "title|shortcut|action|tag".
std::vector<std::string> describe(QMenu *menu) {
    std::vector<std::string> out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            out.push_back("-");
        } else if (a->menu()) {
            out.push_back(a->text().toStdString() + " >");
        } else {
            // An item without the qbAction or qbTag property reads as 0, since an invalid QVariant
            // converts to 0; shortcuts use the portable text, such as "Ctrl+O".
            out.push_back(a->text().toStdString() + "|" +
                          a->shortcut().toString(QKeySequence::PortableText).toStdString() + "|" +
                          std::to_string(a->property("qbAction").toInt()) + "|" +
                          code_text(a->property("qbTag").toUInt()));
        }
    }
    return out;
}

// Index into the bar: 0 is the application menu, 1 File, 2 Edit, 3 Options, as the first test
// checks.
QMenu *top(int i) { return gMainMenu->actions().at(i)->menu(); }

// Returns the first submenu with exactly that title, or null; callers check for null before use.
QMenu *submenu(QMenu *menu, const char *title) {
    for (QAction *a : menu->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

QAction *item(QMenu *menu, const char *title) {
    for (QAction *a : menu->actions())
        if (a->text() == title) return a;
    return nullptr;
}

// Formats an expected line as describe does, the action as its number and the tag already as text.
std::string row(const char *title, const char *key, QBMenuAction action, const char *tag) {
    return std::string(title) + "|" + key + "|" + std::to_string(int(action)) + "|" + tag;
}

// SetUp and TearDown both clear the built bar, so each test builds its own and none sees another's
// menus.
class Menus : public testing::Test {
  protected:
    void SetUp() override {
        prvMenusReset();
        menu_fakes_reset(&cfg);
    }
    void TearDown() override { prvMenusReset(); }
    void build(std::vector<QBMenuItem> rows, std::vector<QBWebLink> links = {}) {
        rows.push_back({0, 0, 0, nullptr});
        // Kept in the fixture because cfg.menuitems points into this vector; it must not change
        // while the menus use it.
        menuRows = rows;
        cfg.menuitems = menuRows.data();
        // With no links given, cfg keeps the console's web table from menu_fakes_reset.
        if (!links.empty()) {
            links.push_back({nullptr, nullptr});
            linkRows = links;
            cfg.weblinks = linkRows.data();
        }
        fMenusBuild();
    }
    QBConfigParameters cfg;
    std::vector<QBMenuItem> menuRows;
    std::vector<QBWebLink> linkRows;
};

// answer_update ignores its arguments and returns this, so every custom item gets the one answer
// the test sets.
uint8_t gMenuUpdateAnswer;
uint8_t answer_update(uint32_t, uint8_t, uint8_t) { return gMenuUpdateAnswer; }

} // namespace

TEST_F(Menus, ConsoleTablesGiveTheWholeBar) {
    // Built from the console's own tables, as menu_fakes_reset left cfg.
    fMenusBuild();
    ASSERT_NE(gMainMenu, nullptr);
    std::vector<std::string> titles;
    for (QAction *a : gMainMenu->actions())
        titles.push_back(a->text().toStdString());
    EXPECT_THAT(titles, ElementsAre("Ombrel", "File", "Edit", "Options"));

    EXPECT_THAT(describe(top(0)),
                ElementsAre(row("About Ombrel", "", QB_ACTION_ABOUT, "0"), "-",
                            "Ombrel on the Web >", "-",
                            row("Preferences...", "Ctrl+,", QB_ACTION_PREFERENCES, "0"), "-",
                            row("Minimize", "Ctrl+M", QB_ACTION_OTHER, "0"), "-",
                            row("Quit Ombrel", "Ctrl+Q", QB_ACTION_TERMINATE, "0")));
    EXPECT_THAT(describe(top(1)),
                ElementsAre(row("Open...", "Ctrl+O", QB_ACTION_OPEN, "QBop"), "Open Recent >",
                            row("Close", "Ctrl+W", QB_ACTION_CLOSE, "0"), "-",
                            row("Reset", "Ctrl+R", QB_ACTION_RESET, "0"), "-",
                            row("Page Setup...", "", QB_ACTION_OTHER, "0"),
                            row("Print Screen...", "Ctrl+P", QB_ACTION_PRINT, "0")));
    EXPECT_THAT(describe(top(2)), ElementsAre(row("Undo", "Ctrl+Z", QB_ACTION_NONE, "0"), "-",
                                              row("Cut", "Ctrl+X", QB_ACTION_NONE, "0"),
                                              row("Copy", "Ctrl+C", QB_ACTION_COPY, "0"),
                                              row("Paste", "Ctrl+V", QB_ACTION_NONE, "0"),
                                              row("Clear", "", QB_ACTION_NONE, "0")));
    // Full screen (4), make icon (7) and the network rows (10, 11) take their positions
    // without items; the skipped position 5 is the separator.
    EXPECT_THAT(describe(top(3)),
                ElementsAre(row("Defrost Game State...", "Ctrl+D", QB_ACTION_DEFROST, "QBdf"),
                            row("Freeze Game State...", "Ctrl+F", QB_ACTION_FREEZE, "0"), "-",
                            row("Save Screenshot...", "Ctrl+S", QB_ACTION_SAVE_SCREENSHOT, "QBss"),
                            row("Start Recording Audio...", "", QB_ACTION_AUDIO_REC_TOGGLE, "0")));
    // Web links: tags are row indices, the separator row counted.
    QMenu *web = submenu(top(0), "Ombrel on the Web");
    ASSERT_NE(web, nullptr);
    std::vector<std::string> expected;
    // The expectation comes from the console's link table itself: a title starting with '-' is a
    // separator, any other row is tagged with its index, so a link after a separator at index 1
    // carries tag 2.
    for (int i = 0; cfg.weblinks[i].title; i++)
        expected.push_back(
            cfg.weblinks[i].title[0] == '-'
                ? "-"
                : row(cfg.weblinks[i].title, "", QB_ACTION_WEB_LINK, std::to_string(i).c_str()));
    EXPECT_EQ(expected.size(), 5u);
    EXPECT_THAT(describe(web), ElementsAreArray(expected));
    // The recent list's global is the very submenu under File.
    EXPECT_EQ(submenu(top(1), "Open Recent"), gOpenRecentMenu);
}

TEST_F(Menus, ItemsAskTheDelegateBeforeTheyAct) {
    fMenusBuild();
    struct Case {
        QMenu *menu;
        const char *title;
        QBMenuAction action;
        uint32_t tag;
    } cases[] = {
        {top(1), "Open...", QB_ACTION_OPEN, CODE("QBop")},
        {top(1), "Reset", QB_ACTION_RESET, 0},
        {top(3), "Defrost Game State...", QB_ACTION_DEFROST, CODE("QBdf")},
        {top(2), "Copy", QB_ACTION_COPY, 0},
        {top(0), "Quit Ombrel", QB_ACTION_TERMINATE, 0},
    };
    for (const Case &c : cases) {
        QAction *a = item(c.menu, c.title);
        ASSERT_NE(a, nullptr) << c.title;
        gMenuFakes.performed.clear();
        // The delegate is asked when the item fires, so the answer must be set before trigger.
        gMenuFakes.answers[c.action] = 1;
        a->trigger();
        EXPECT_THAT(gMenuFakes.performed, ElementsAre(std::make_pair(c.action, c.tag))) << c.title;
        // Disabled by the delegate now: a shortcut firing before the menu is shown again does
        // nothing.
        gMenuFakes.performed.clear();
        gMenuFakes.answers[c.action] = 0;
        a->trigger();
        EXPECT_TRUE(gMenuFakes.performed.empty()) << c.title;
    }
}

TEST_F(Menus, OpeningAMenuAsksForEachItem) {
    gMenuUpdateAnswer = 0;
    cfg.handle_menuupdate = answer_update;
    // Menu 129 rows land in File; position 2 goes to Open Recent, so 1, 3, 4 and 5 leave no gap.
    build({{129, 1, CODE("QBop"), nullptr},
           {129, 3, CODE("QBcs"), nullptr},
           {129, 4, CODE("QBrs"), nullptr},
           {129, 5, CODE("Xtra"), "Extra"}});
    QMenu *file = top(1);
    gMenuFakes.answers[QB_ACTION_CLOSE] = 0;
    gMenuFakes.answers[QB_ACTION_RESET] = 1;
    // Emitting the signal runs the builder's handler without showing the menu; Open... has no set
    // answer and defaults to enabled, while Close is refused.
    emit file->aboutToShow();
    EXPECT_TRUE(item(file, "Open...")->isEnabled());
    EXPECT_FALSE(item(file, "Close")->isEnabled());
    EXPECT_TRUE(item(file, "Reset")->isEnabled());
    EXPECT_FALSE(item(file, "Extra")->isEnabled()); // the console's answer
    EXPECT_THAT(gMenuFakes.validated,
                testing::Contains(std::make_pair(QB_ACTION_CUSTOM, CODE("Xtra"))));
    gMenuUpdateAnswer = 1;
    // A second opening asks again, so the console's new answer is taken.
    emit file->aboutToShow();
    EXPECT_TRUE(item(file, "Extra")->isEnabled());
    // Closed again, items with an action are enabled so their shortcuts reach the check.
    emit file->aboutToHide();
    EXPECT_TRUE(item(file, "Close")->isEnabled());
    emit top(2)->aboutToShow();
    // Opening Edit does no harm even though no 130 row gave it items.
    EXPECT_EQ(describe(top(2)).size(), 0u); // no Edit rows in this table
}

TEST_F(Menus, EditItemsWithoutActionStayDisabled) {
    fMenusBuild();
    emit top(2)->aboutToShow();
    emit top(2)->aboutToHide();
    // After show and hide only Copy, the one built-in Edit item with an action, comes back
    // enabled.
    for (const char *t : {"Undo", "Cut", "Paste", "Clear"})
        EXPECT_FALSE(item(top(2), t)->isEnabled()) << t;
    EXPECT_TRUE(item(top(2), "Copy")->isEnabled());
}

TEST_F(Menus, CustomRowsSubmenusAndPositions) {
    const std::string t127(127, 'a');
    // A title with newlines in File makes a submenu: its first line titles it, each later line is
    // an item whose '%' suffix gives its key; an uppercase key such as S adds Shift.
    build({{129, 1, CODE("QBop"), nullptr},
           {129, 4, CODE("Cus1"), "Heading\nFirst%1\nSecond%2"},
           {129, 5, CODE("QBss"), "Shot%S"}, // built in only in Options: a custom item here
           {132, 1, CODE("Nope"), "ignored"},
           {131, 2, CODE("Cus2"), "No key"}, // a new menu: position 1, then the gap
           {131, 3, CODE("Cus3"), t127.c_str()},
           {130, 1, CODE("QBcp"), nullptr},
           {130, 9, CODE("Ed1a"), "Edit one%e"},
           {130, 10, CODE("Ed2a"), "Edit two"}},
          {{"-", nullptr}, {"Site", "https://example.org/"}});
    // File's empty position 3 shows as a separator before the Heading submenu.
    EXPECT_THAT(describe(top(1)),
                ElementsAre(row("Open...", "Ctrl+O", QB_ACTION_OPEN, "QBop"), "Open Recent >", "-",
                            "Heading >", row("Shot", "Ctrl+Shift+S", QB_ACTION_CUSTOM, "QBss")));
    QMenu *heading = submenu(top(1), "Heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_THAT(describe(heading), ElementsAre(row("First", "Ctrl+1", QB_ACTION_CUSTOM, "Cus1"),
                                               row("Second", "Ctrl+2", QB_ACTION_CUSTOM, "Cus2")));
    // The tags are the code and the code + 1.
    EXPECT_EQ(item(heading, "First")->property("qbTag").toUInt(), CODE("Cus1"));
    // Adding 1 raises the last byte, so 'Cus1' + 1 prints as "Cus2" in describe, as the expected
    // row above shows.
    EXPECT_EQ(item(heading, "Second")->property("qbTag").toUInt(), CODE("Cus1") + 1);
    // A 127-byte title is accepted; Title128Bytes below shows that 128 is fatal.
    EXPECT_THAT(describe(top(3)), ElementsAre("-", row("No key", "", QB_ACTION_CUSTOM, "Cus2"),
                                              row(t127.c_str(), "", QB_ACTION_CUSTOM, "Cus3")));
    // Rows at positions 9 and 10 follow the built-in Edit items after a separator.
    EXPECT_THAT(describe(top(2)), ElementsAre(row("Undo", "Ctrl+Z", QB_ACTION_NONE, "0"), "-",
                                              row("Cut", "Ctrl+X", QB_ACTION_NONE, "0"),
                                              row("Copy", "Ctrl+C", QB_ACTION_COPY, "0"),
                                              row("Paste", "Ctrl+V", QB_ACTION_NONE, "0"),
                                              row("Clear", "", QB_ACTION_NONE, "0"), "-",
                                              row("Edit one", "Ctrl+E", QB_ACTION_CUSTOM, "Ed1a"),
                                              row("Edit two", "", QB_ACTION_CUSTOM, "Ed2a")));
    QMenu *web = submenu(top(0), "Ombrel on the Web");
    // A given link table replaces the console's: its separator row 0, then Site tagged 1.
    EXPECT_THAT(describe(web), ElementsAre("-", row("Site", "", QB_ACTION_WEB_LINK, "1")));
}

TEST_F(Menus, EmptyWebTableLeavesAnEmptySubmenu) {
    // build with no links keeps the console's table, so the empty table is set on cfg directly and
    // the bar rebuilt after a reset.
    build({{128, 1, CODE("QBab"), nullptr}}, {});
    QBWebLink end[] = {{nullptr, nullptr}};
    prvMenusReset();
    cfg.weblinks = end;
    fMenusBuild();
    EXPECT_TRUE(submenu(top(0), "Ombrel on the Web")->actions().isEmpty());
}

TEST_F(Menus, RecordingTitleFollowsTheSoundModule) {
    fMenusBuild();
    ASSERT_NE(gAudioRecordMenuItem, nullptr);
    ASSERT_NE(gMenuFakes.recordHook, nullptr);
    // Calls the hook as the sound module would; fMenusBuild installed it through
    // fSoundSetRecordMenuHook.
    gMenuFakes.recordHook("Stop Recording Audio");
    EXPECT_EQ(gAudioRecordMenuItem->text().toStdString(), "Stop Recording Audio");
    gMenuFakes.recordHook("Start Recording Audio...");
    EXPECT_EQ(gAudioRecordMenuItem->text().toStdString(), "Start Recording Audio...");
}

TEST_F(Menus, KeyEquivalents) {
    // A lowercase letter gives Ctrl, an uppercase one Ctrl+Shift, digits and ',' Ctrl alone;
    // empty, null, space and non-ASCII keys give an empty sequence.
    struct Case {
        const char *key;
        const char *shortcut;
    } cases[] = {
        {"o", "Ctrl+O"}, {"O", "Ctrl+Shift+O"}, {"1", "Ctrl+1"}, {",", "Ctrl+,"},
        {"", ""},        {nullptr, ""},         {" ", ""},       {"\xC3\xA9", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fMenusShortcut(c.key).toString(QKeySequence::PortableText).toStdString(),
                  c.shortcut)
            << (c.key ? c.key : "NULL");
}

TEST_F(Menus, AttachedBarLeavesAltToTheGame) {
    fMenusBuild();
    QWidget window;
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    // The layout and view are children of window, which deletes them with itself.
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *view = new QWidget(&window);
    view->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(view);
    // fMenusHeight reports 0 while detached; the window is then sized to 192 rows plus the bar's
    // height at width 256.
    EXPECT_EQ(fMenusHeight(256), 0);
    fMenusAttach(&window, layout);
    window.resize(256, 192 + fMenusHeight(256));
    window.show();
    view->setFocus();
    EXPECT_GT(fMenusHeight(256), 0);
    // The view keeps the whole size asked for below the bar.
    EXPECT_EQ(view->size(), QSize(256, 192));
    EXPECT_EQ(gMainMenu->parentWidget(), &window);
    // The window's black does not reach the bar: its titles stay readable.
    EXPECT_EQ(gMainMenu->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
    EXPECT_NE(gMainMenu->palette().color(QPalette::Window),
              gMainMenu->palette().color(QPalette::WindowText));
    // Alt pressed and released alone, as a fire button is.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &release);
    EXPECT_EQ(gMainMenu->activeAction(), nullptr);
    EXPECT_FALSE(gMainMenu->hasFocus());
    // Taken back before the window goes: the bar outlives it.
    fMenusDetach();
    EXPECT_EQ(gMainMenu->parentWidget(), nullptr);
    EXPECT_FALSE(gMainMenu->isVisible());
    EXPECT_EQ(fMenusHeight(256), 0);
}

// ---- Malformed tables end in the fatal assertion ----

struct BadTable {
    // name becomes the case's suffix; expression is a pattern matched against the child's stderr,
    // where each '.' matches any one character.
    const char *name;
    std::vector<QBMenuItem> rows;
    const char *expression;
};

// Inherits Menus, so each case gets the same resets and build.
class MalformedMenus : public Menus, public testing::WithParamInterface<BadTable> {};

// Defined before the instantiation below, so it exists when the parameter list takes its c_str; it
// is one byte over the 127 accepted above.
const std::string kTitle128(128, 'b');

TEST_P(MalformedMenus, EndsInTheFatalAssertion) {
    const BadTable &t = GetParam();
    // The child, run by re-executing the binary as main sets, must exit with 1 through fAssert and
    // print text matching the pattern.
    EXPECT_EXIT(build(t.rows), testing::ExitedWithCode(1), t.expression);
}

// By rule: two empty File positions in a row, or two rows at one position; an application row not
// at position 1 or not the about command; an Options row with no title, 128 bytes or a newline; a
// newline in Edit, though File takes one for submenus.
INSTANTIATE_TEST_SUITE_P(
    Tables, MalformedMenus,
    testing::Values(
        BadTable{"FileGapOfTwo",
                 {{129, 1, CODE("QBcs"), nullptr}, {129, 4, CODE("QBrs"), nullptr}},
                 "k == gConfigParameters->menuitems.i..itemID"},
        BadTable{"FileSamePosition",
                 {{129, 1, CODE("QBcs"), nullptr}, {129, 1, CODE("QBrs"), nullptr}},
                 "k == gConfigParameters->menuitems.i..itemID"},
        BadTable{"AboutNotFirst", {{128, 2, CODE("QBab"), nullptr}}, "menuitems.i..itemID == 1"},
        BadTable{"ApplicationOtherCommand",
                 {{128, 1, CODE("QBop"), nullptr}},
                 "menuitems.i..commandID == QB_STD_ABOUT"},
        BadTable{
            "CustomWithoutTitle", {{131, 1, CODE("Cust"), nullptr}}, "menuitems.i..title != nil"},
        BadTable{"Title128Bytes",
                 {{131, 1, CODE("Cust"), kTitle128.c_str()}},
                 "strlen.gConfigParameters->menuitems.i..title. < MAX_CUSTOM_MENU_LENGTH"},
        BadTable{"NewlineInOptions",
                 {{131, 1, CODE("Cust"), "a\nb"}},
                 "strchr.gConfigParameters->menuitems.i..title, '.n'. == nil"},
        BadTable{"NewlineInEdit",
                 {{130, 1, CODE("Cust"), "a\nb"}},
                 "strchr.gConfigParameters->menuitems.i..title, '.n'. == nil"}),
    [](const testing::TestParamInfo<BadTable> &info) { return std::string(info.param.name); });

TEST_F(Menus, MissingTablesAndLinksAreFatal) {
    cfg.menuitems = nullptr;
    // A null menu table is fatal.
    EXPECT_EXIT(fMenusBuild(), testing::ExitedWithCode(1), "gConfigParameters->menuitems");
    QBWebLink links[] = {{"Site", nullptr}, {nullptr, nullptr}};
    // A link without a URL is fatal; it goes through build so the end row is appended.
    EXPECT_EXIT(build({{128, 1, CODE("QBab"), nullptr}}, {{"Site", nullptr}}),
                testing::ExitedWithCode(1), "weblinks.i..link != 0");
    (void)links;
}
