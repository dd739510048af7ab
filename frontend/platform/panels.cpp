// File panels on a non-native QFileDialog. The open panel's files pass through a proxy model
// that hides the temporaries of state saves and disables the files the filter refuses; the
// filter's answer is cached per path and the file's identity, size and times of change, so a
// folder is not read again on every repaint and a file rewritten meanwhile is asked about again.
#include "panels.h"
#include "message_box.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

OpenPanelHook pOpenHook;
SavePanelHook pSaveHook;

class FilterProxy : public QSortFilterProxyModel {
  public:
    explicit FilterProxy(PanelFilter filter) : filter_(filter) {}

    bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
        auto *fs = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!fs) return true;
        QModelIndex source = fs->index(row, 0, parent);
        return fs->isDir(source) ||
               !panels_is_save_temporary(fs->fileName(source).toUtf8().constData());
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override {
        Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
        auto *fs = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!fs || !filter_ || !index.isValid()) return f;
        QModelIndex source = mapToSource(index);
        if (fs->isDir(source)) return f;
        if (!accepts(fs->filePath(source))) f &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return f;
    }

  private:
    // The answer is kept while the file is the same file (device and inode: a save that
    // replaces it by a rename makes a new one) with the same size and times of change, to the
    // nanosecond the file system keeps.
    bool accepts(const QString &path) const {
        struct stat st;
        if (stat(path.toUtf8().constData(), &st) != 0) return filter_(path.toUtf8().constData());
        const QString stamp = QString::asprintf(
            "%llu:%llu:%lld:%lld.%09ld:%lld.%09ld", (unsigned long long)st.st_dev,
            (unsigned long long)st.st_ino, (long long)st.st_size, (long long)st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec, (long long)st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
        auto it = cache_.find(path);
        if (it != cache_.end() && it->first == stamp) return it->second;
        bool ok = filter_(path.toUtf8().constData());
        cache_.insert(path, {stamp, ok});
        return ok;
    }

    PanelFilter filter_;
    mutable QHash<QString, std::pair<QString, bool>> cache_;
};

} // namespace

void panels_set_hooks(OpenPanelHook open, SavePanelHook save) {
    pOpenHook = open;
    pSaveHook = save;
}

bool panels_is_save_temporary(const char *name) {
    if (!name) return false;
    const char *slash = strrchr(name, '/');
    if (slash) name = slash + 1;
    // From the end: digits, '-', digits, ".tmp-", and a non-empty target name before them.
    const char *p = name + strlen(name);
    const char *end = p;
    while (p > name && isdigit(uint8_t(p[-1])))
        p--;
    if (p == end || p == name || *--p != '-') return false;
    end = p;
    while (p > name && isdigit(uint8_t(p[-1])))
        p--;
    if (p == end) return false;
    static const char kMark[] = ".tmp-";
    const size_t mark = sizeof kMark - 1;
    return size_t(p - name) > mark && memcmp(p - mark, kMark, mark) == 0;
}

std::string panels_with_extension(const std::string &path, const char *extension) {
    if (!extension || !*extension || path.empty()) return path;
    const std::string suffix = std::string(".") + extension;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > suffix.size() &&
        strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0)
        return path;
    return path + suffix;
}

bool panels_open(const OpenPanelOptions &options, std::string &path) {
    if (pOpenHook) return pOpenHook(options, path);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Choosing a file to read changes nothing on disk: no new folder, rename or delete.
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setWindowTitle(QString::fromUtf8(options.message ? options.message : ""));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    dialog.setSizeGripEnabled(true);
    if (options.folder && *options.folder) dialog.setDirectory(QString::fromUtf8(options.folder));
    // The dialog takes ownership of the proxy.
    dialog.setProxyModel(new FilterProxy(options.filter));
    if (options.customise) options.customise(&dialog);
    bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (chosen) path = dialog.selectedFiles().first().toStdString();
    return chosen;
}

namespace {

bool ask_replace(const std::string &path) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    QMessageBox box(QMessageBox::Question, QString(),
                    QString("\u201C%1\u201D already exists. Do you want to replace it?").arg(name),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return message_box_exec(&box) == QMessageBox::Yes;
}

ReplaceQuestion pReplaceQuestion = ask_replace;

// The chosen name with the panel's extension. The dialog has asked about replacing the name
// as it was typed; when the extension is added the result may name another existing file,
// and that one is asked about here. False when the user will not replace it.
bool save_path(const std::string &picked, const char *extension, std::string &path) {
    std::string result = panels_with_extension(picked, extension);
    if (result != picked && QFileInfo::exists(QString::fromStdString(result)) &&
        !pReplaceQuestion(result))
        return false;
    path = result;
    return true;
}

} // namespace

void panels_set_replace_question(ReplaceQuestion question) {
    pReplaceQuestion = question ? question : ask_replace;
}

bool panels_save(const SavePanelOptions &options, std::string &path) {
    if (pSaveHook) {
        std::string picked;
        return pSaveHook(options, picked) && save_path(picked, options.extension, path);
    }
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QString::fromUtf8(options.message ? options.message : ""));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    if (options.extension) {
        dialog.setDefaultSuffix(QString::fromUtf8(options.extension));
        dialog.setNameFilter(QString("*.") + QString::fromUtf8(options.extension));
    }
    if (options.folder && *options.folder) dialog.setDirectory(QString::fromUtf8(options.folder));
    if (options.proposed_name) dialog.selectFile(QString::fromUtf8(options.proposed_name));
    // A name with another extension gets the panel's own added; declining to replace the file
    // that names shows the panel again.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const std::string picked = dialog.selectedFiles().first().toStdString();
        if (save_path(picked, options.extension, path)) return true;
        dialog.selectFile(QString::fromStdString(picked));
    }
    return false;
}
