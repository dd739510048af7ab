// Files: the Open panel and its filter, open and close through the console's callbacks, the
// state panels, the quick states and the per-product output folders.
#include "qb_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "frontend/mkofile/mkofile.h"

#include "platform/folders.h"
#include "platform/panels.h"
#include "platform/settings.h"
#include "platform/xattr.h"
#include "qb_main.h"
#include "qb_prefs.h"
#include "qb_recent.h"
#include "qb_window.h"

std::string gCurrentFileURL;
char gFreezePath[QB_FREEZE_PATH_SIZE];

namespace {

constexpr const char *kOpenFailed = "The file \u201C%s\u201D cannot be opened.";

// The file name fGetOutput uses while no file is open.
constexpr const char *UNTITLED_NAME = "Untitled";

std::string pOutputPath;         // the text fGetOutput returned last
bool pFreezePathTooLong = false; // the console's quick state path was refused for its length
// The loaded cartridge's checksum (the CRC-32 of its whole image), which keys its quick state.
bool pImageCRCKnown = false;
uint32_t pImageCRC = 0;

// The longest suffix a save adds to a state's name for the temporary file it writes first:
// ".tmp-", the process number (at most 7 digits on Linux), "-" and a serial number (at most 10
// digits). See panels_is_save_temporary.
constexpr size_t TEMPORARY_SUFFIX_MAX = 5 + 7 + 1 + 10;

std::string parent_folder(const std::string &path);

// The most bytes a file name in folder may have.
size_t name_limit(const std::string &folder) {
    const long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
    return name_max > 0 ? size_t(name_max) : size_t(NAME_MAX);
}

// The loaded cartridge's quick state: the freeze path with the image's checksum before its
// extension ("Game.rom.frz" gives "Game.rom.1a2b3c4d.frz"), so that cartridges of one file name
// in two folders keep apart states, and copies of one cartridge share theirs. Where that name
// and the temporary file's suffix would pass what a file name may have, the part before the
// checksum is cut to fit, at a character boundary. Without a checksum, or where the longer path
// would pass what the system takes, the freeze path itself. With whole set, the name is never
// cut.
std::string quick_state_path(bool whole = false) {
    std::string path = gFreezePath;
    if (!pImageCRCKnown || path.empty()) return path;
    char key[16];
    snprintf(key, sizeof key, ".%08x", unsigned(pImageCRC));
    const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    size_t at = extension ? dot : path.size();
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t length = path.size() - start + strlen(key) + TEMPORARY_SUFFIX_MAX;
    const size_t limit = name_limit(parent_folder(path));
    if (!whole && length > limit && at - start > length - limit) {
        // Back to the first byte of a character: UTF-8 continuation bytes are 10xxxxxx.
        size_t cut = at - (length - limit);
        while (cut > start && (uint8_t(path[cut]) & 0xC0) == 0x80)
            cut--;
        if (cut == start) cut = at - (length - limit); // no UTF-8 text: any byte will do
        path.erase(cut, at - cut);
        at = cut;
    }
    path.insert(at, key);
    return path.size() < MAX_PATH_LENGTH ? path : std::string(gFreezePath);
}

bool path_exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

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

std::string error_text(int error) { return std::string(strerror(error)); }

std::string parent_folder(const std::string &path) {
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

// A state file (the Freeze panel's extension) opened as a cartridge: what it is and how it is
// used. A state holds no cartridge, so it is defrosted into its game once that runs.
constexpr const char *kStateNotCartridge =
    "It is a game state, not a cartridge image: open its game first, then choose Options > "
    "Defrost Game State... and pick this file.";

bool is_state_name(const char *path) {
    const size_t n = strlen(path);
    return n > 4 && strcasecmp(path + n - 4, ".frz") == 0;
}

// The checks of a cartridge file before the console is asked to open it: the loader reads it
// (the first file of a zip archive, a gzip stream or a plain regular file, never blocking) and
// the console's filter accepts its header. Empty when the file can be used, else the reason, as
// a sentence.
std::string cartridge_problem(const char *path) {
    if (mkofile_load_path(path) != 1) return fFileImageProblem(0, 0);
    uint8_t header[128] = {0};
    const size_t length = mkofile_getlength();
    memcpy(header, mkofile_getbuffer(), length < sizeof header ? length : sizeof header);
    mkofile_unload();
    if (length == 0) return fFileImageProblem(1, 0);
    if (gConfigParameters->handle_openfilter) {
        int64_t size = int64_t(length);
        if (!gConfigParameters->handle_openfilter(0, 0, header, &size))
            return is_state_name(path) ? kStateNotCartridge : "It is not a cartridge image.";
    }
    return "";
}

// Why a state could not be written to path: what can be found out about its folder and file.
std::string state_write_problem(const std::string &path) {
    const std::string folder = parent_folder(path);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return "Its folder cannot be used: " + error_text(errno) + ".";
    if (!S_ISDIR(st.st_mode)) return "Its folder cannot be used: " + error_text(ENOTDIR) + ".";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "Its folder cannot be written to: " + error_text(errno) + ".";
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t limit = name_limit(folder);
    if (name.size() > limit)
        return "Its name is " + std::to_string(name.size()) + " bytes long, more than the " +
               std::to_string(limit) + " the system takes.";
    // The save writes a temporary file beside it first, named after it with ".tmp-", the
    // process number, "-" and a serial number (see panels_is_save_temporary).
    const size_t suffix = strlen(".tmp-") + std::to_string(getpid()).size() + 2;
    auto passes = [](const char *what, size_t size, size_t most) {
        return std::string("Its ") + what + " is " + std::to_string(size) +
               " bytes long: with the suffix of the temporary file a save writes first, it passes "
               "the " +
               std::to_string(most) + " bytes the system takes.";
    };
    if (name.size() + suffix > limit) return passes("name", name.size(), limit);
    if (path.size() + suffix > MAX_PATH_LENGTH - 1)
        return passes("path", path.size(), MAX_PATH_LENGTH - 1);
    if (lstat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || access(path.c_str(), W_OK) != 0))
        return "The file there cannot be replaced.";
    return "It could not be written completely; the disk may be full.";
}

// The product's output folder of that index under the user's data folder base.
std::string output_folder(const std::string &base, int32_t folder) {
    return base + "/Quenlaven/" + gConfigParameters->app_name + "/" +
           gConfigParameters->output_folders[folder];
}

// The folder the Freeze and Defrost panels start in: the one last used for game states while
// it is still a folder, else the Saved States folder (output folder 0, made when missing), else
// none (the toolkit's choice).
std::string state_panel_folder() {
    const std::string last = fPrefsGetString(QB_PREF_STATE_FOLDER);
    if (!last.empty() && folders_is_dir(last)) return last;
    std::string base;
    if (!gConfigParameters->output_folders || !gConfigParameters->output_folders[0] ||
        !folders_user_data(base))
        return "";
    const std::string saved = output_folder(base, 0);
    return folders_make_path(saved) ? saved : "";
}

// Keeps the folder of a state chosen in a panel for the next panel, also across runs.
void remember_state_folder(const std::string &chosen) {
    fPrefsSetString(QB_PREF_STATE_FOLDER, parent_folder(chosen).c_str());
    settings_sync();
}

// A quick key while there is no quick state path. With a game running (the console enables the
// state command) that is a failure, said with the placard and, on standard error, why: the
// cartridge came from standard input, which names no file, or the output folder is unavailable.
// Without a game the key does nothing.
void quick_state_unavailable(uint32_t code, const char *what, const char *placard) {
    if (!gConfigParameters->handle_menuupdate ||
        !gConfigParameters->handle_menuupdate(code, fWindowExists(), fNetworkActive()))
        return;
    if (gCurrentFileURL.empty())
        fprintf(stderr,
                "%s: a cartridge from standard input has no quick state; the Options "
                "menu's state commands can be used instead.\n",
                what);
    else
        fprintf(stderr,
                "%s: the game has no quick state, as its Saved States folder is "
                "unavailable.\n",
                what);
    fDisplayPlacard(placard);
}

// Why a state could not be restored from path.
std::string state_read_problem(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "It cannot be read: " + error_text(errno) + ".";
    if (!S_ISREG(st.st_mode)) return "It cannot be read: it is not a regular file.";
    if (access(path.c_str(), R_OK) != 0) return "It cannot be read: " + error_text(errno) + ".";
    return "It is not a game state of this program, or it is damaged.";
}

// An alert whose message names the file (message holds one "%s" for its name) and whose
// informative text gives the reason and the whole path.
void file_alert(const char *message, const std::string &path, const std::string &reason) {
    std::string text = message;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, folders_last_component(path));
    const std::string information = reason + "\n" + path;
    fHeadsUpAlert(text.c_str(), information.c_str());
}

} // namespace

std::string fFileImageProblem(int32_t loaded, size_t length) {
    if (loaded != 1) {
        switch (mkofile_error) {
        case MKOFILE_FOLDER: return "It is a folder, not a cartridge image.";
        case MKOFILE_NOT_REGULAR: return "It cannot be read: it is not a regular file.";
        case MKOFILE_DAMAGED: return "It is a damaged archive.";
        case MKOFILE_NO_FILE: return "It is a zip archive that holds no file.";
        case MKOFILE_TOO_LARGE:
            return "It is too large for a cartridge image (more than " +
                   std::to_string(MKOFILE_MAX_IMAGE >> 20) + " MB).";
        default:
            return mkofile_error_number
                       ? "It cannot be read: " + error_text(mkofile_error_number) + "."
                       : "It cannot be read.";
        }
    }
    if (length == 0) return "It is not a cartridge image: it is empty.";
    return "It is not a cartridge image.";
}

void fFileStandardInputRefused(int32_t loaded, size_t length) {
    std::string reason = fFileImageProblem(loaded, length);
    if (!reason.empty()) reason[0] = char(tolower(static_cast<unsigned char>(reason[0])));
    fprintf(stderr, "%s: the cartridge image on standard input cannot be used: %s\n",
            program_invocation_short_name, reason.c_str());
    _exit(1);
}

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
    QB_ASSERT(gConfigParameters->handle_open);
    if (!gConfigParameters->handle_open) return 0;

    // A file that cannot be used is refused before the console is touched: the running game
    // carries on and the user is told why.
    std::string resolved = folders_resolve(url);
    const std::string problem = cartridge_problem(resolved.c_str());
    if (!problem.empty()) {
        file_alert(kOpenFailed, url, problem);
        return 0;
    }
    uint32_t type = xattr_get_type(url.c_str());
    // The console reports the new image's checksum while it opens it.
    pImageCRCKnown = false;

    if (!gCurrentFileURL.empty()) fRecentAdd(gCurrentFileURL, 1);
    gCurrentFileURL = url;

    if (gConfigParameters->handle_open(type, resolved.c_str()) == 1) {
        xattr_set_codes(resolved.c_str(), gConfigParameters->proxy_type,
                        gConfigParameters->creator_code);
        if (!fWindowExists()) fWindowCreate();
        fWindowSetRepresentedURL(gCurrentFileURL.c_str());
        fRecentAdd(gCurrentFileURL, 0);
        return 1;
    }
    // A file the console refuses after all is not current and does not join the recent list;
    // the previous file was closed by the attempt, so none is current now.
    gCurrentFileURL.clear();
    fFileClose();
    file_alert(kOpenFailed, url, "It is not a cartridge image this console can use.");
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
    pFreezePathTooLong = false;
    pImageCRCKnown = false;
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
    const std::string folder = state_panel_folder();
    options.folder = folder.c_str();
    std::string path;
    if (!panels_open(options, path)) return;
    remember_state_folder(path);
    const std::string state = folders_resolve(path);
    if (!gConfigParameters->handle_defrost(state.c_str()))
        file_alert("The game state \u201C%s\u201D could not be restored.", state,
                   state_read_problem(state));
}

void fFileFreezePanel(void) {
    QB_ASSERT(gConfigParameters->handle_freeze);
    if (!gConfigParameters->handle_freeze) return;
    SavePanelOptions options{"Freeze Game State", "Game State.frz", "frz"};
    const std::string folder = state_panel_folder();
    options.folder = folder.c_str();
    std::string path;
    if (!panels_save(options, path)) return;
    remember_state_folder(path);
    const std::string state = folders_resolve(path);
    if (!gConfigParameters->handle_freeze(state.c_str()))
        file_alert("The game state \u201C%s\u201D could not be saved.", state,
                   state_write_problem(state));
}

void fFileQuickFreeze(void) {
    QB_ASSERT(gConfigParameters->handle_freeze);
    if (!gConfigParameters->handle_freeze) return;
    // A path refused for its length was said when it was set.
    if (!gFreezePath[0] && pFreezePathTooLong)
        fDisplayPlacard("Quick Freeze Failed: Path Too Long");
    else if (!gFreezePath[0])
        quick_state_unavailable(QB_STD_FREEZE, "Quick freeze", "Quick Freeze Failed");
    if (!gFreezePath[0]) return;
    const std::string state = quick_state_path();
    if (gConfigParameters->handle_freeze(state.c_str())) {
        fDisplayPlacard("Quick Freeze");
        return;
    }
    fprintf(stderr, "Quick freeze: %s: %s\n", state.c_str(), state_write_problem(state).c_str());
    fDisplayPlacard("Quick Freeze Failed");
}

void fFileQuickDefrost(void) {
    QB_ASSERT(gConfigParameters->handle_defrost);
    if (!gConfigParameters->handle_defrost) return;
    if (!gFreezePath[0] && pFreezePathTooLong)
        fDisplayPlacard("Quick Defrost Failed: Path Too Long");
    else if (!gFreezePath[0])
        quick_state_unavailable(QB_STD_DEFROST, "Quick defrost", "Quick Defrost Failed");
    if (!gFreezePath[0]) return;
    // A state saved under the file's name alone, as quick states were named before they were
    // keyed by the cartridge, is read while the cartridge has none of its own.
    // So is one under the uncut name, which a save with a short process number can write for a
    // name that is cut here.
    std::string state = quick_state_path();
    if (!path_exists(state) && path_exists(quick_state_path(true)))
        state = quick_state_path(true);
    else if (!path_exists(state) && path_exists(gFreezePath))
        state = gFreezePath;
    if (gConfigParameters->handle_defrost(state.c_str())) {
        fDisplayPlacard("Quick Defrost");
        return;
    }
    fprintf(stderr, "Quick defrost: %s: %s\n", state.c_str(), state_read_problem(state).c_str());
    fDisplayPlacard("Quick Defrost Failed");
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

    std::string dir = output_folder(base, folder);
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
        pFreezePathTooLong = false;
        gFreezePath[0] = 0;
        return;
    }
    pFreezePathTooLong = strlen(path) >= MAX_PATH_LENGTH;
    if (pFreezePathTooLong) {
        fprintf(stderr,
                "Quick states are unavailable: their path is %zu bytes long, more than the %zu "
                "the system takes.\n",
                strlen(path), MAX_PATH_LENGTH - 1);
        gFreezePath[0] = 0;
        return;
    }
    memcpy(gFreezePath, path, strlen(path) + 1);
}

void fFileSetImageCRC(uint32_t crc) {
    pImageCRC = crc;
    pImageCRCKnown = true;
}

void fSetPathFile(const char *path, uint32_t hfsType) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBSetPathFileType, "fSetPathFile");
        gPlugin.QBSetPathFileType(path, hfsType);
        return;
    }
    if (path) xattr_set_codes(path, hfsType, gConfigParameters->creator_code);
}
