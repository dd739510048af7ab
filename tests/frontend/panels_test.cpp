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
    fs::remove_all(gDir);
}

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
