// File panels on a non-native QFileDialog. The open panel's files pass through a proxy model
// that disables the files the filter refuses; the filter's answer is cached per path, size and
// modification time so a folder is not read again on every repaint.
#include "panels.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QSortFilterProxyModel>
#include <strings.h>

namespace {

OpenPanelHook pOpenHook;
SavePanelHook pSaveHook;

class FilterProxy : public QSortFilterProxyModel {
  public:
    explicit FilterProxy(PanelFilter filter) : filter_(filter) {}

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
    bool accepts(const QString &path) const {
        QFileInfo info(path);
        QString stamp = QString::number(info.size()) + ":" +
                        QString::number(info.lastModified().toMSecsSinceEpoch());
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
    FilterProxy *proxy = nullptr;
    if (options.filter) {
        proxy = new FilterProxy(options.filter);
        dialog.setProxyModel(proxy); // the dialog takes ownership
    }
    if (options.customise) options.customise(&dialog);
    bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (chosen) path = dialog.selectedFiles().first().toStdString();
    return chosen;
}

bool panels_save(const SavePanelOptions &options, std::string &path) {
    if (pSaveHook) {
        const bool chosen = pSaveHook(options, path);
        if (chosen) path = panels_with_extension(path, options.extension);
        return chosen;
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
    if (options.proposed_name) dialog.selectFile(QString::fromUtf8(options.proposed_name));
    bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // A name with another extension gets the panel's own added.
    if (chosen)
        path =
            panels_with_extension(dialog.selectedFiles().first().toStdString(), options.extension);
    return chosen;
}
