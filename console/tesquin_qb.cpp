// The console's entry point and host callbacks: the configuration block with the console's
// tables, and the callbacks the front end drives the machine through.
#include "tesquin_qb.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "console/psg.h"
#include "console/tesquin.h"
#include "console/tesquin_state.h"
#include "console/vdp.h"
#include "frontend/mkofile/mkofile.h"
#include "frontend/qb_app.h"
#include "frontend/qb_file.h"
#include "frontend/qb_main.h"

QBConfigParameters tesquin_config;
uint8_t tesquin_game_loaded;

// ---- Tables ----

// Default keys are Mac virtual key codes (the key named in the comment).
// clang-format off
QBButton tesquin_buttons[TESQUIN_BUTTON_COUNT + 1] = {
    // name             player key kind                      state, reserved, keyCode
    {"P1 Left",          1,  123, QB_BUTTON_LEFT,            0, 0, 0}, // Left Arrow
    {"P1 Right",         1,  124, QB_BUTTON_RIGHT,           0, 0, 0}, // Right Arrow
    {"P1 Down",          1,  125, QB_BUTTON_DOWN,            0, 0, 0}, // Down Arrow
    {"P1 Up",            1,  126, QB_BUTTON_UP,              0, 0, 0}, // Up Arrow
    {"P1 Fire 1",        1,   58, QB_BUTTON_FIRE,            0, 0, 0}, // Option
    {"P1 Fire 2",        1,   56, QB_BUTTON_FIRE,            0, 0, 0}, // Shift
    {"P1 0",             1,   29, QB_BUTTON_KEYPAD,          0, 0, 0}, // 0
    {"P1 1",             1,   18, QB_BUTTON_KEYPAD,          0, 0, 0}, // 1
    {"P1 2",             1,   19, QB_BUTTON_KEYPAD,          0, 0, 0}, // 2
    {"P1 3",             1,   20, QB_BUTTON_KEYPAD,          0, 0, 0}, // 3
    {"P1 4",             1,   21, QB_BUTTON_KEYPAD,          0, 0, 0}, // 4
    {"P1 5",             1,   23, QB_BUTTON_KEYPAD,          0, 0, 0}, // 5
    {"P1 6",             1,   22, QB_BUTTON_KEYPAD,          0, 0, 0}, // 6
    {"P1 7",             1,   26, QB_BUTTON_KEYPAD,          0, 0, 0}, // 7
    {"P1 8",             1,   28, QB_BUTTON_KEYPAD,          0, 0, 0}, // 8
    {"P1 9",             1,   25, QB_BUTTON_KEYPAD,          0, 0, 0}, // 9
    {"P1 #",             1,   27, QB_BUTTON_KEYPAD,          0, 0, 0}, // -
    {"P1 .",             1,   24, QB_BUTTON_KEYPAD,          0, 0, 0}, // =
    {"P2 Left",          2,   38, QB_BUTTON_LEFT,            0, 0, 0}, // J
    {"P2 Right",         2,   37, QB_BUTTON_RIGHT,           0, 0, 0}, // L
    {"P2 Down",          2,   40, QB_BUTTON_DOWN,            0, 0, 0}, // K
    {"P2 Up",            2,   34, QB_BUTTON_UP,              0, 0, 0}, // I
    {"P2 Fire 1",        2,  114, QB_BUTTON_FIRE,            0, 0, 0}, // Help
    {"P2 Fire 2",        2,  115, QB_BUTTON_FIRE,            0, 0, 0}, // Home
    {"P2 0",             2,   82, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 0
    {"P2 1",             2,   83, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 1
    {"P2 2",             2,   84, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 2
    {"P2 3",             2,   85, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 3
    {"P2 4",             2,   86, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 4
    {"P2 5",             2,   87, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 5
    {"P2 6",             2,   88, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 6
    {"P2 7",             2,   89, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 7
    {"P2 8",             2,   91, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 8
    {"P2 9",             2,   92, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad 9
    {"P2 #",             2,   75, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad /
    {"P2 .",             2,   65, QB_BUTTON_KEYPAD,          0, 0, 0}, // Keypad .
    {"Turbo",            0,   17, QB_BUTTON_TURBO,           0, 0, 0}, // T
    {"Full Screen",      0,   53, QB_BUTTON_FULLSCREEN,      0, 0, 0}, // Escape
    {"Quick Quit",       0,  118, QB_BUTTON_QUICKQUIT,       0, 0, 0}, // F4
    {"Quick Record",     0,   96, QB_BUTTON_QUICKRECORD,     0, 0, 0}, // F5
    {"Quick Screenshot", 0,   97, QB_BUTTON_QUICKSCREENSHOT, 0, 0, 0}, // F6
    {"Quick Freeze",     0,   98, QB_BUTTON_QUICKFREEZE,     0, 0, 0}, // F7
    {"Quick Defrost",    0,  100, QB_BUTTON_QUICKDEFROST,    0, 0, 0}, // F8
    {nullptr,            0,    0, 0,                         0, 0, 0},
};

// The code each key puts into its controller's keypad byte (active high; the port reads it
// inverted, as the console's software expects). "." is the keypad's * key.
// Keypad key:                           0    1    2    3    4    5    6    7    8    9    #    .
const uint8_t tesquin_keypad_codes[12] = {0x5, 0x2, 0x8, 0x3, 0xD, 0xC, 0x1, 0xA, 0xE, 0x4, 0x9, 0x6};

QBMenuItem tesquin_menuitems[] = {
    // menu               item  command
    {QB_MENU_APPLICATION,  1, QB_STD_ABOUT,          nullptr},
    {QB_MENU_FILE,         1, QB_STD_OPEN,           nullptr},
    {QB_MENU_FILE,         3, QB_STD_CLOSE,          nullptr},
    {QB_MENU_FILE,         5, QB_STD_RESET,          nullptr},
    {QB_MENU_FILE,         7, QB_STD_PAGESETUP,      nullptr},
    {QB_MENU_FILE,         8, QB_STD_PRINT,          nullptr},
    {QB_MENU_EDIT,         4, QB_STD_COPY,           nullptr},
    {QB_MENU_OPTIONS,      1, QB_STD_DEFROST,        nullptr},
    {QB_MENU_OPTIONS,      2, QB_STD_FREEZE,         nullptr},
    {QB_MENU_OPTIONS,      4, QB_STD_FULLSCREEN,     nullptr},
    {QB_MENU_OPTIONS,      6, QB_STD_SAVESCREENSHOT, nullptr},
    {QB_MENU_OPTIONS,      7, QB_STD_MAKEICON,       nullptr},
    {QB_MENU_OPTIONS,      8, QB_STD_AUDIOREC,       nullptr},
    {QB_MENU_OPTIONS,     10, QB_STD_NETWORKHOST,    nullptr},
    {QB_MENU_OPTIONS,     11, QB_STD_NETWORKJOIN,    nullptr},
    {0,                    0, 0,                     nullptr},
};

QBWebLink tesquin_weblinks[] = {
    {"Visit Ombrel Home Page...",    "https://ombrel.quenlaven.example/"},
    {"Visit Quenlaven Home Page...", "https://www.quenlaven.example/"},
    {"Write to Quenlaven...",        "mailto:ombrel@quenlaven.example"},
    {"-",                            nullptr},
    {"Quenlaven Downloads...",       "https://www.quenlaven.example/downloads/"},
    {nullptr,                        nullptr},
};

const char *tesquin_output_folders[] = {"Saved States", nullptr};

QBEmulatorPref tesquin_prefs[] = {
    // kind            title                   key                    default current
    {QB_PREF_LABEL,    "Video Layers:",        nullptr,               0,      0},
    {QB_PREF_CHECKBOX, "Display Back Layer",   "Ombrel::DispBack",    1,      1},
    {QB_PREF_CHECKBOX, "Display Sprite Layer", "Ombrel::DispSprites", 1,      1},
    {QB_PREF_END,      nullptr,                nullptr,               0,      0},
};

const char *const tesquin_month_names[24] = {
    "Jan",     "Feb",      "Mar",   "Apr",   "May", "Jun",  "Jul",    "Aug",
    "Sep",     "Oct",      "Nov",   "Dec",
    "January", "February", "March", "April", "May", "June", "July",   "August",
    "September", "October", "November", "December",
};
// clang-format on

// ---- Version text ----

void tesquin_version_string_from(char *out, const char *version, const char *date) {
    // date is "Mmm dd yyyy", the day padded with a blank.
    int month = -1;
    for (int i = 0; i < 12; i++)
        if (date && strncmp(date, tesquin_month_names[i], 3) == 0) month = i;
    size_t len = date ? strlen(date) : 0;
    int day = 0, year = 0;
    if (len >= 6) day = atoi(std::string(date + 4, 2).c_str());
    if (len >= 2) year = atoi(date + len - 2) + 2000;
    snprintf(out, 128, "%s (%s %.2i, %.4i)", version,
             month >= 0 ? tesquin_month_names[month + 12] : "?", day, year);
}

void tesquin_version_string(char *out, const char *version) {
    tesquin_version_string_from(out, version, __DATE__);
}

// ---- Configuration block ----

void tesquin_qb_fill_config(void) {
    QBConfigParameters &c = tesquin_config;
    memset(&c, 0, sizeof c);
    c.version = QB_CONFIG_VERSION;
    snprintf(c.app_name, sizeof c.app_name, "Ombrel");
    snprintf(c.original_author, sizeof c.original_author, "Maren Holt");
    snprintf(c.macintosh_author, sizeof c.macintosh_author, "Ilse Vandermeer");
    tesquin_version_string(c.app_version, "v0.4.4");
    c.framerate = TESQUIN_FRAME_RATE;
    c.uses_sound = 1;
    c.frequency = TESQUIN_SAMPLE_RATE;
    c.sample_bits = 16;
    c.stereo = 0;
    c.video_width = 256;
    c.video_height = 192;
    c.proxy_type = QB_FOURCC("TesC");
    c.creator_code = QB_FOURCC("TesC");
    c.file_bound_window = 0;
    c.handle_open = tesquin_handle_open;
    c.handle_command = tesquin_handle_command;
    c.handle_frame = tesquin_handle_frame;
    c.handle_menuupdate = tesquin_handle_menuupdate;
    c.handle_openfilter = tesquin_handle_openfilter;
    c.handle_prefsupdate = tesquin_handle_prefsupdate;
    c.handle_freeze = tesquin_handle_freeze;
    c.handle_defrost = tesquin_handle_defrost;
    c.weblinks = tesquin_weblinks;
    c.menuitems = tesquin_menuitems;
    c.buttons = tesquin_buttons;
    c.output_folders = tesquin_output_folders;
    c.prefs = tesquin_prefs;
    c.reserved_flag = 1;
}

// ---- Controllers ----

uint32_t tesquin_qb_controller_word(const QBButton *buttons) {
    uint32_t word = 0;
    for (int pad = 0; pad < 2; pad++) {
        const QBButton *b = buttons + pad * TESQUIN_CONTROLLER_INPUTS;
        uint8_t k = 0, j = 0;
        if (b[0].state) j |= TESQUIN_JOY_LEFT;
        if (b[1].state) j |= TESQUIN_JOY_RIGHT;
        if (b[2].state) j |= TESQUIN_JOY_DOWN;
        if (b[3].state) j |= TESQUIN_JOY_UP;
        if (b[4].state) j |= TESQUIN_JOY_FIRE;
        if (b[5].state) k |= TESQUIN_KEYPAD_FIRE;
        for (int key = 0; key < 12; key++)
            if (b[6 + key].state) k |= tesquin_keypad_codes[key];
        word |= (uint32_t(k) | uint32_t(j) << 8) << (16 * pad);
    }
    return word;
}

// ---- Callbacks ----

uint8_t tesquin_handle_open(uint32_t, const char *path) {
    if (mkofile_load_path(path) != 1) return 0;
    const uint8_t *data = mkofile_getbuffer();
    size_t length = mkofile_getlength();
    int r = tesquin_load(data, length);
    // The checksum covers the whole image, also beyond the 32 KB the slot takes.
    uLong crc = crc32(0, nullptr, 0);
    for (size_t done = 0; done < length;) {
        uInt part = uInt(length - done > 0x40000000u ? 0x40000000u : length - done);
        crc = crc32(crc, data + done, part);
        done += part;
    }
    mkofile_unload();
    if (r != 0) return 0;
    tesquin_game_loaded = 1;
    fSetHardwareCRCs(uint32_t(crc), 0, 0, 0);
    fSetFreezePath(fGetOutput(0, "frz"));
    return 1;
}

void tesquin_handle_frame(Pixel555 *video, int16_t *sound) {
    tesquin_controller_word = tesquin_qb_controller_word(tesquin_buttons);
    tesquin_frame(video, sound);
}

int32_t tesquin_handle_command(uint32_t code) {
    if (code == QB_STD_CLOSE) {
        tesquin_eject();
        tesquin_game_loaded = 0;
        return 1;
    }
    if (code == QB_STD_RESET) {
        tesquin_reset();
        return 1;
    }
    return 0;
}

uint8_t tesquin_handle_menuupdate(uint32_t code, uint8_t, uint8_t) {
    switch (code) {
    case QB_STD_CLOSE:
    case QB_STD_DEFROST:
    case QB_STD_FREEZE:
    case QB_STD_MAKEICON:
    case QB_STD_NETWORKHOST:
    case QB_STD_NETWORKJOIN: return tesquin_game_loaded;
    default: fAssert("0", __FILE__, __LINE__); return 0;
    }
}

uint8_t tesquin_handle_openfilter(uint32_t, uint32_t, const uint8_t *header, const int64_t *) {
    if (!header) return 0;
    if (header[0] == 'P' && header[1] == 'K') return 1;
    if (header[0] == 0x55 && header[1] == 0xAA) return 1;
    if (header[0] == 0xAA && header[1] == 0x55) return 1;
    return 0;
}

void tesquin_handle_prefsupdate(void) {
    tesquin_show_background = uint8_t(tesquin_prefs[1].currentValue);
    tesquin_show_sprites = uint8_t(tesquin_prefs[2].currentValue);
}

int32_t tesquin_handle_freeze(const char *path) {
    // A state that could not be written is reported, so the front end can say so.
    if (tesquin_state_save(path) != 0) return 0;
    fSetPathFile(path, QB_FOURCC("TesF"));
    return 1;
}

int32_t tesquin_handle_defrost(const char *path) { return tesquin_state_load(path) == 0 ? 1 : 0; }

// ---- Entry point ----

void tesquin_qb_load_stdin(void) {
    // The read waits for the end of the input, however long: SIGINT and SIGTERM end the
    // program meanwhile with their default action (the event loop installs its own later).
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (isatty(STDIN_FILENO))
        fprintf(stderr, "Reading a cartridge image from standard input (end it with Ctrl+D)\n");
    const int32_t read = mkofile_load_stdin();
    const size_t length = mkofile_getlength();
    const bool loaded = read == 1 && tesquin_load(mkofile_getbuffer(), length) == 0;
    mkofile_unload();
    // Nothing runs yet: the front end says why and the program ends, before any window.
    if (!loaded) fFileStandardInputRefused(read, length);
    tesquin_game_loaded = 1;
}

// The program's main; left out of the builds that test the callbacks.
#ifdef TESQUIN_QB_MAIN
int main(int argc, char **argv) {
    if (tesquin_init() != 0) fAssert("0", __FILE__, __LINE__);
    tesquin_qb_fill_config();
    // --help, --version and unknown options end the program here, before any window.
    fAppSetArguments(argc, argv, &tesquin_config);
    // Standard input is read to its end before any window exists, so no window waits on it.
    if (fAppUseStdin()) tesquin_qb_load_stdin();
    fInit(&tesquin_config);
    fExec();
    fTerm();
    return 0;
}
#endif
