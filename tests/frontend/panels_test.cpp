// The open panel's filter proxy on a real (offscreen) file dialog: files the filter refuses
// are shown disabled, folders and accepted files stay enabled, and the filter is asked once per
// file however often the view asks for flags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>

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

// Waits for the dialog's model to list the folder, reads the flags twice, then cancels.
void inspect(void *panel) {
    auto *dialog = static_cast<QFileDialog *>(panel);
    dialog->setDirectory(QString::fromStdString(gDir.string()));
    auto *timer = new QTimer(dialog);
    auto *tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, tries] {
        auto *proxy = dialog->proxyModel();
        auto *model = proxy ? qobject_cast<QFileSystemModel *>(proxy->sourceModel()) : nullptr;
        bool ready = model != nullptr;
        gReadOnly = dialog->testOption(QFileDialog::ReadOnly);
        gModelReadOnly = model && model->isReadOnly();
        for (const char *name : {"game.rom", "notes.txt", "sub"}) {
            QModelIndex source = ready
                                     ? model->index(QString::fromStdString((gDir / name).string()))
                                     : QModelIndex();
            if (!source.isValid()) ready = false;
        }
        if (!ready && ++*tries < 200) return;
        for (const char *name : {"game.rom", "notes.txt", "sub"}) {
            if (!ready) break;
            QModelIndex p =
                proxy->mapFromSource(model->index(QString::fromStdString((gDir / name).string())));
            proxy->flags(p);
            gEnabled[name] = proxy->flags(p) & Qt::ItemIsEnabled;
        }
        timer->stop();
        delete tries;
        dialog->reject();
    });
    timer->start(20);
}

} // namespace

TEST(OpenPanel, RefusedFilesAreDisabled) {
    char tmpl[] = "/tmp/ombrel-panel-XXXXXX";
    gDir = mkdtemp(tmpl);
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

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
