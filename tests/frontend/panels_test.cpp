// The open panel's filter proxy on a real (offscreen) file dialog: files the filter refuses
// are shown disabled, folders and accepted files stay enabled, and the filter is asked once per
// file however often the view asks for flags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <vector>
#include <algorithm>

#include "platform/panels.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, int> gAsked;
fs::path gDir;
std::map<std::string, bool> gEnabled;
bool gReadOnly = false, gModelReadOnly = false;

bool only_roms(const char *path) {
    gAsked[fs::path(path).filename().string()]++;
    return fs::path(path).extension() == ".rom";
}

// Shows gDir in the panel, waits (up to 200 ticks of 20 ms) for its model to list every one of
// names, then calls then(proxy, model), with a null model when the folder was never listed,
// and cancels the panel.
void when_listed(void *panel, std::vector<const char *> names,
                 std::function<void(QAbstractProxyModel *, QFileSystemModel *)> then) {
    auto *dialog = static_cast<QFileDialog *>(panel);
    dialog->setDirectory(QString::fromStdString(gDir.string()));
    auto *timer = new QTimer(dialog);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, dialog, [=] {
        auto *proxy = dialog->proxyModel();
        auto *model = proxy ? qobject_cast<QFileSystemModel *>(proxy->sourceModel()) : nullptr;
        bool ready = model != nullptr;
        for (const char *name : names)
            if (ready && !model->index(QString::fromStdString((gDir / name).string())).isValid())
                ready = false;
        if (!ready && ++*tries < 200) return;
        timer->stop();
        then(proxy, ready ? model : nullptr);
        dialog->reject();
    });
    timer->start(20);
}

// The index of gDir/name in the panel's proxy model.
QModelIndex proxy_index(QAbstractProxyModel *proxy, QFileSystemModel *model, const char *name) {
    return proxy->mapFromSource(model->index(QString::fromStdString((gDir / name).string())));
}

// Waits for the dialog's model to list the folder, reads the flags twice, then cancels.
void inspect(void *panel) {
    auto *dialog = static_cast<QFileDialog *>(panel);
    when_listed(panel, {"game.rom", "notes.txt", "sub"},
                [dialog](QAbstractProxyModel *proxy, QFileSystemModel *model) {
                    gReadOnly = dialog->testOption(QFileDialog::ReadOnly);
                    gModelReadOnly = model && model->isReadOnly();
                    if (!model) return;
                    for (const char *name : {"game.rom", "notes.txt", "sub"}) {
                        QModelIndex p = proxy_index(proxy, model, name);
                        proxy->flags(p);
                        gEnabled[name] = proxy->flags(p) & Qt::ItemIsEnabled;
                    }
                });
}

} // namespace

TEST(OpenPanel, RefusedFilesAreDisabled) {
    char tmpl[] = "/tmp/ombrel-panel-XXXXXX";
    gDir = mkdtemp(tmpl);
    gAsked.clear();
    gEnabled.clear();
    gReadOnly = gModelReadOnly = false;
    std::ofstream(gDir / "game.rom") << "rom";
    std::ofstream(gDir / "notes.txt") << "text";
    fs::create_directory(gDir / "sub");
    OpenPanelOptions options{"Select a file to open", only_roms, inspect};
    std::string chosen;
    EXPECT_FALSE(panels_open(options, chosen));
    ASSERT_EQ(gEnabled.size(), 3u) << "the folder was never listed";
    EXPECT_TRUE(gEnabled["game.rom"]);
    EXPECT_FALSE(gEnabled["notes.txt"]);
    EXPECT_TRUE(gEnabled["sub"]);
    EXPECT_EQ(gAsked.count("sub"), 0u);
    EXPECT_EQ(gAsked["notes.txt"], 1);
    // Nothing on disk can be changed from it: no new folder, rename or delete.
    EXPECT_TRUE(gReadOnly);
    EXPECT_TRUE(gModelReadOnly);
    fs::remove_all(gDir);
}

// A filter that reads the file, as the console's does: enabled when it begins with "rom".
bool begins_rom(const char *path) {
    gAsked[fs::path(path).filename().string()]++;
    std::ifstream in(path);
    std::string head(3, 0);
    in.read(head.data(), 3);
    return head == "rom";
}

// The flags of game.rom before and after the file is rewritten while the panel is open.
std::vector<bool> gRewriteFlags;
std::function<void()> gRewrite;

void rewrite_while_open(void *panel) {
    when_listed(panel, {"game.rom"}, [](QAbstractProxyModel *proxy, QFileSystemModel *model) {
        if (!model) return;
        auto enabled = [&] {
            return bool(proxy->flags(proxy_index(proxy, model, "game.rom")) & Qt::ItemIsEnabled);
        };
        gRewriteFlags.push_back(enabled());
        gRewriteFlags.push_back(enabled()); // from the cache
        gRewrite();
        gRewriteFlags.push_back(enabled());
    });
}

// A file rewritten while the panel shows it is asked about again. Each rewrite keeps the size;
// one moves the time of the last change, one replaces the file by another of the same time.
TEST(OpenPanel, ARewrittenFileGetsItsFlagsAgain) {
    const fs::file_time_type when = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> rewrite;
    } cases[] = {
        {"written in place, later",
         [&](const fs::path &p) {
             std::ofstream(p) << "txt";
             fs::last_write_time(p, when + std::chrono::seconds(2));
         }},
        {"replaced by another file of the same time",
         [&](const fs::path &p) {
             const fs::path other = p.string() + ".new";
             std::ofstream(other) << "txt";
             fs::last_write_time(other, when);
             fs::rename(other, p);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char tmpl[] = "/tmp/ombrel-panel-XXXXXX";
        gDir = mkdtemp(tmpl);
        const fs::path game = gDir / "game.rom";
        std::ofstream(game) << "rom";
        fs::last_write_time(game, when);
        gAsked.clear();
        gRewriteFlags.clear();
        gRewrite = [&] { c.rewrite(game); };
        OpenPanelOptions options{"Select a file to open", begins_rom, rewrite_while_open};
        std::string chosen;
        EXPECT_FALSE(panels_open(options, chosen));
        EXPECT_EQ(gRewriteFlags, (std::vector<bool>{true, true, false}));
        EXPECT_EQ(gAsked["game.rom"], 2);
        fs::remove_all(gDir);
    }
}

TEST(OpenPanel, SaveTemporariesHaveAnExactShape) {
    struct Case {
        const char *name;
        bool temporary;
    } cases[] = {
        {"game.frz.tmp-123-4", true},
        {"/states/Game State.frz.tmp-1-0", true},
        {"x.tmp-99999-12345", true},
        {"game.frz", false},
        {"tmp-1-2.frz", false},
        {".tmp-1-2", false},
        {"game.frz.tmp-x-1", false},
        {"game.frz.tmp-1-x", false},
        {"game.frz.tmp-1-", false},
        {"game.frz.tmp--1", false},
        {"game.frz.tmp-1", false},
        {"game.frz.tmp-1-2.frz", false},
        {"game.frz.tmp-+1-2", false},
        {"game.frz.TMP-1-2", false},
        {"game.frz-tmp-1-2", false},
        {"/d.tmp-1-2/game.frz", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(panels_is_save_temporary(c.name), c.temporary) << c.name;
}

std::vector<std::string> gListed;
size_t gTotal;

// Waits until the dialog's model has read the whole folder, then records what the panel
// shows through its proxy and cancels.
void list_shown(void *panel) {
    auto *dialog = static_cast<QFileDialog *>(panel);
    dialog->setDirectory(QString::fromStdString(gDir.string()));
    auto *timer = new QTimer(dialog);
    auto *tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, tries] {
        auto *proxy = dialog->proxyModel();
        auto *model = proxy ? qobject_cast<QFileSystemModel *>(proxy->sourceModel()) : nullptr;
        QModelIndex folder =
            model ? model->index(QString::fromStdString(gDir.string())) : QModelIndex();
        if (model && folder.isValid() && model->canFetchMore(folder)) model->fetchMore(folder);
        const bool ready = folder.isValid() && size_t(model->rowCount(folder)) == gTotal;
        if (!ready && ++*tries < 200) return;
        if (ready) {
            QModelIndex shown = proxy->mapFromSource(folder);
            for (int i = 0; i < proxy->rowCount(shown); i++)
                gListed.push_back(proxy->index(i, 0, shown).data().toString().toStdString());
            std::sort(gListed.begin(), gListed.end());
        }
        timer->stop();
        delete tries;
        dialog->reject();
    });
    timer->start(20);
}

// The Defrost panel has no filter; a real folder listed through the panel's model still hides
// the temporaries of saves (running or killed) and shows everything else.
TEST(OpenPanel, SaveTemporariesAreNotListed) {
    char tmpl[] = "/tmp/ombrel-panel-XXXXXX";
    gDir = mkdtemp(tmpl);
    for (const char *name :
         {"game.frz", "game.frz.tmp-123-4", "game.frz.tmp-9-0", "tmp-1-2.frz", "game.frz.tmp-x-1"})
        std::ofstream(gDir / name) << "state";
    fs::create_directory(gDir / "old.tmp-1-2");
    gTotal = 6;
    gListed.clear();
    OpenPanelOptions options{"Defrost Game State", nullptr, list_shown};
    std::string chosen;
    EXPECT_FALSE(panels_open(options, chosen));
    EXPECT_EQ(gListed, (std::vector<std::string>{"game.frz", "game.frz.tmp-x-1", "old.tmp-1-2",
                                                 "tmp-1-2.frz"}));
    fs::remove_all(gDir);
}

bool save_as(const SavePanelOptions &, std::string &path) {
    path = "/saves/Game.col";
    return true;
}

TEST(SavePanel, TheChosenFileGetsThePanelsExtension) {
    struct Case {
        const char *path, *extension, *result;
    } cases[] = {
        {"/d/Game State.frz", "frz", "/d/Game State.frz"},
        {"/d/SHOT.PNG", "png", "/d/SHOT.PNG"},
        {"/d/shot.jpg", "png", "/d/shot.jpg.png"},
        {"/d/take", "wav", "/d/take.wav"},
        {"/d/.wav", "wav", "/d/.wav.wav"},
        {"/d.frz/state", "frz", "/d.frz/state.frz"},
        {"/d/x.wav", nullptr, "/d/x.wav"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(panels_with_extension(c.path, c.extension), c.result) << c.path;
    // The same rule holds for whatever answers in place of the dialog.
    panels_set_hooks(nullptr, save_as);
    std::string chosen;
    ASSERT_TRUE(panels_save(SavePanelOptions{"Freeze", "Game State.frz", "frz"}, chosen));
    EXPECT_EQ(chosen, "/saves/Game.col.frz");
    panels_set_hooks(nullptr, nullptr);
}

std::string gPicked;
std::vector<std::string> gAskedToReplace;
bool gReplace = false;

bool save_picked(const SavePanelOptions &, std::string &path) {
    path = gPicked;
    return true;
}

bool answer_replace(const std::string &path) {
    gAskedToReplace.push_back(path);
    return gReplace;
}

// The dialog asks about replacing the name as typed; a name that the added extension turns
// into another existing file is asked about too, and declining keeps that file.
TEST(SavePanel, AnAddedExtensionNeverReplacesAFileUnasked) {
    char tmpl[] = "/tmp/ombrel-save-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    std::ofstream(dir / "shot.jpg.png") << "earlier";
    std::ofstream(dir / "shot.png") << "earlier";
    panels_set_hooks(nullptr, save_picked);
    panels_set_replace_question(answer_replace);
    struct Case {
        const char *picked;
        bool replace;
        bool chosen;
        const char *asked; // the file asked about, or nullptr
    } cases[] = {
        {"shot.jpg", false, false, "shot.jpg.png"},
        {"shot.jpg", true, true, "shot.jpg.png"},
        {"take.jpg", false, true, nullptr}, // take.jpg.png does not exist
        {"shot.png", false, true, nullptr}, // the name as typed: the dialog's own question
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picked);
        gPicked = (dir / c.picked).string();
        gReplace = c.replace;
        gAskedToReplace.clear();
        std::string chosen = "unchanged";
        EXPECT_EQ(panels_save(SavePanelOptions{"Save Screenshot", "x.png", "png"}, chosen),
                  c.chosen);
        if (c.chosen) {
            EXPECT_EQ(chosen, panels_with_extension(gPicked, "png"));
        }
        if (c.asked) {
            EXPECT_EQ(gAskedToReplace, std::vector<std::string>{(dir / c.asked).string()});
        } else {
            EXPECT_TRUE(gAskedToReplace.empty());
        }
    }
    panels_set_replace_question(nullptr);
    panels_set_hooks(nullptr, nullptr);
    fs::remove_all(dir);
}

// What the panel showing now starts with: its folder and the file it proposes. Polls for the
// visible file dialog (up to 200 ticks of 20 ms), records, then cancels it.
struct Shown {
    std::string folder, file;
};
Shown gShown;

void record_the_shown_panel() {
    gShown = Shown{};
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries] {
        QFileDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) dialog = d;
        if (!dialog && ++*tries < 200) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) return;
        gShown.folder = dialog->directory().absolutePath().toStdString();
        if (!dialog->selectedFiles().isEmpty())
            gShown.file = dialog->selectedFiles().first().toStdString();
        dialog->reject();
    });
    timer->start(20);
}

// The state panels start in the folder they are given, the save panel still proposing its name.
TEST(Panels, StartInTheFolderGiven) {
    char tmpl[] = "/tmp/ombrel-panel-XXXXXX";
    const std::string folder = fs::canonical(mkdtemp(tmpl)).string();
    std::string chosen;
    OpenPanelOptions open{"Defrost Game State", nullptr, nullptr};
    open.folder = folder.c_str();
    record_the_shown_panel();
    EXPECT_FALSE(panels_open(open, chosen));
    EXPECT_EQ(gShown.folder, folder);
    SavePanelOptions save{"Freeze Game State", "Game State.frz", "frz"};
    save.folder = folder.c_str();
    record_the_shown_panel();
    EXPECT_FALSE(panels_save(save, chosen));
    EXPECT_EQ(gShown.folder, folder);
    EXPECT_EQ(gShown.file, folder + "/Game State.frz");
    fs::remove_all(folder);
}

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
