// Files: the Open panel and its filter, open and close through the console's callbacks, the
// state panels, the quick states and the per-product output folders.
#include "qb_file.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/folders.h"
#include "platform/panels.h"
#include "platform/xattr.h"
#include "qb_main.h"
#include "qb_recent.h"
#include "qb_window.h"

std::string gCurrentFileURL;
char gFreezePath[QB_FREEZE_PATH_SIZE];

namespace {

// The file name fGetOutput uses while no file is open.
constexpr const char *UNTITLED_NAME = "Untitled";

std::string pOutputPath; // the text fGetOutput returned last

bool prvFilter(const char *path) { return fFileFilterAccepts(path) != 0; }

std::string absolute_path(const char *path) {
    if (!path || !*path) return "";
    if (path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// Sends the console its close: handle_close when set, else Close through handle_command.
void close_in_console() {
    if (gConfigParameters->handle_close)
        gConfigParameters->handle_close();
    else if (gConfigParameters->handle_command)
        gConfigParameters->handle_command(QB_STD_CLOSE);
}

} // namespace

uint8_t fFileFilterAccepts(const char *path) {
    if (!path) return 0;
    std::string resolved = folders_resolve(path);
    struct stat st;
    if (stat(resolved.c_str(), &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return 1;
    if (!gConfigParameters || !gConfigParameters->handle_openfilter) return 1;
    // Only regular files are read, and without blocking: a FIFO or device never stalls the
    // panel.
    if (!S_ISREG(st.st_mode)) return 0;
    int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    gzFile gz = gzdopen(fd, "rb");
    if (!gz) {
        close(fd);
        return 0;
    }
    uint8_t header[128] = {0};
    int n = gzread(gz, header, sizeof header);
    gzclose(gz);
    if (n < 0) memset(header, 0, sizeof header);
    int64_t size = int64_t(st.st_size);
    uint32_t type = xattr_get_type(resolved.c_str());
    uint32_t creator = xattr_get_creator(resolved.c_str());
    return gConfigParameters->handle_openfilter(type, creator, header, &size) ? 1 : 0;
}

void fFileOpenPanel(void) {
    OpenPanelOptions options{"Select a file to open",
                             gConfigParameters->handle_openfilter ? prvFilter : nullptr,
                             gConfigParameters->handle_openpanel};
    std::string path;
    if (panels_open(options, path)) fFileOpenURL(path.c_str());
    if (gConfigParameters->handle_openpanel) gConfigParameters->handle_openpanel(nullptr);
}

uint8_t fFileOpenURL(const char *path) {
    std::string url = absolute_path(path);
    if (url.empty()) return 0;
    uint32_t type = xattr_get_type(url.c_str());

    if (!gCurrentFileURL.empty()) fRecentAdd(gCurrentFileURL, 1);
    gCurrentFileURL = url;
    std::string resolved = folders_resolve(url);

    QB_ASSERT(gConfigParameters->handle_open);
    if (!gConfigParameters->handle_open) return 0;
    if (gConfigParameters->handle_open(type, resolved.c_str()) == 1) {
        xattr_set_codes(resolved.c_str(), gConfigParameters->proxy_type,
                        gConfigParameters->creator_code);
        if (!fWindowExists()) fWindowCreate();
        fWindowSetRepresentedURL(gCurrentFileURL.c_str());
        fRecentAdd(gCurrentFileURL, 0);
        return 1;
    }
    // A refused file is not current and does not join the recent list; the previous file was
    // closed by the attempt, so none is current now.
    gCurrentFileURL.clear();
    fFileClose();
    return 0;
}

void fFileClose(void) {
    close_in_console();
    if (!gCurrentFileURL.empty()) {
        fRecentAdd(gCurrentFileURL, 1);
        gCurrentFileURL.clear();
    }
    // Quick states belong to the game that was loaded.
    gFreezePath[0] = 0;
    if (gConfigParameters->file_bound_window)
        fWindowClose();
    else
        fWindowSetRepresentedURL(nullptr);
}

void fFileDefrostPanel(void) {
    QB_ASSERT(gConfigParameters->handle_defrost);
    if (!gConfigParameters->handle_defrost) return;
    if (gConfigParameters->handle_openpanel) {
        fFileOpenPanel();
        return;
    }
    OpenPanelOptions options{"Defrost Game State", nullptr, nullptr};
    std::string path;
    if (panels_open(options, path))
        gConfigParameters->handle_defrost(folders_resolve(path).c_str());
}

void fFileFreezePanel(void) {
    QB_ASSERT(gConfigParameters->handle_freeze);
    if (!gConfigParameters->handle_freeze) return;
    SavePanelOptions options{"Freeze Game State", "Game State.frz", "frz"};
    std::string path;
    if (panels_save(options, path)) gConfigParameters->handle_freeze(folders_resolve(path).c_str());
}

void fFileQuickFreeze(void) {
    QB_ASSERT(gConfigParameters->handle_freeze);
    if (!gConfigParameters->handle_freeze || !gFreezePath[0]) return;
    int32_t ok = gConfigParameters->handle_freeze(gFreezePath);
    fDisplayPlacard(ok ? "Quick Freeze" : "Quick Freeze Failed");
}

void fFileQuickDefrost(void) {
    QB_ASSERT(gConfigParameters->handle_defrost);
    if (!gConfigParameters->handle_defrost || !gFreezePath[0]) return;
    int32_t ok = gConfigParameters->handle_defrost(gFreezePath);
    fDisplayPlacard(ok ? "Quick Defrost" : "Quick Defrost Failed");
}

// ---- Public entry points ----

const char *fGetOutput(int32_t folder, const char *extension) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBGetOutputPath, "fGetOutput");
        return gPlugin.QBGetOutputPath(folder, extension);
    }
    std::string base;
    if (!folders_user_data(base)) {
        fHeadsUpAlert("Unable to find the Application Support directory. This should never "
                      "happen.",
                      nullptr);
        return nullptr;
    }
    int32_t count = 0;
    while (gConfigParameters->output_folders && gConfigParameters->output_folders[count])
        count++;
    QB_ASSERT(folder >= 0 && folder < count);
    if (folder < 0 || folder >= count) return nullptr;

    std::string dir = base + "/Quenlaven/" + gConfigParameters->app_name + "/" +
                      gConfigParameters->output_folders[folder];
    if (!folders_make_path(dir)) {
        fHeadsUpAlert("Unable to create the Quenlaven directory under Application Support. "
                      "Quick states and other output files are unavailable.",
                      dir.c_str());
        return nullptr;
    }
    std::string out = dir;
    if (extension) {
        std::string name =
            gCurrentFileURL.empty() ? UNTITLED_NAME : folders_last_component(gCurrentFileURL);
        out += "/" + name + "." + extension;
    }
    pOutputPath = folders_resolve(out);
    return pOutputPath.c_str();
}

void fSetFreezePath(const char *path) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBSetFreezePath, "fSetFreezePath");
        gPlugin.QBSetFreezePath(path);
        return;
    }
    // No path (no output folder) leaves quick states unavailable.
    if (!path) {
        gFreezePath[0] = 0;
        return;
    }
    QB_ASSERT(strlen(path) < MAX_PATH_LENGTH);
    if (strlen(path) >= MAX_PATH_LENGTH) {
        gFreezePath[0] = 0;
        return;
    }
    memcpy(gFreezePath, path, strlen(path) + 1);
}

void fSetPathFile(const char *path, uint32_t hfsType) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBSetPathFileType, "fSetPathFile");
        gPlugin.QBSetPathFileType(path, hfsType);
        return;
    }
    if (path) xattr_set_codes(path, hfsType, gConfigParameters->creator_code);
}
