// The console's side of the meeting with the front end: the program's entry point (main), the
// configuration block tesquin_config with the console's buttons, menus, web links, output
// folders and options, and the host callbacks through which the front end opens cartridges,
// runs frames, sends commands, asks for menu states, filters the Open panel, passes option
// changes and freezes and defrosts states. Everything here runs on the main thread.
#pragma once

#include <cstdint>

#include "qb_config.h"

constexpr int32_t TESQUIN_BUTTON_COUNT = 43;
constexpr int32_t TESQUIN_CONTROLLER_INPUTS = 18; // per controller, records b+0 to b+17

extern QBConfigParameters tesquin_config;
extern uint8_t tesquin_game_loaded; // 1 while a cartridge chosen by the user is in the slot

extern QBButton tesquin_buttons[TESQUIN_BUTTON_COUNT + 1];
extern const uint8_t tesquin_keypad_codes[12]; // keys 0-9, #, .
extern QBMenuItem tesquin_menuitems[];
extern QBWebLink tesquin_weblinks[];
extern const char *tesquin_output_folders[];
extern QBEmulatorPref tesquin_prefs[];
extern const char *const tesquin_month_names[24];

// Zeroes tesquin_config and fills it (main's second step).
void tesquin_qb_fill_config(void);

// The controller word built from the button records' states: controller 1 in bits 0-15 from
// records 0-17, controller 2 in bits 16-31 from records 18-35; each half is keypad byte K
// (low) then joystick byte J (high), a pressed input setting its bit.
uint32_t tesquin_qb_controller_word(const QBButton *buttons);

// "%s (%s %.2i, %.4i)" of version, the full month name, day and year of the build date given as
// "Mmm dd yyyy" (the form of __DATE__); out holds at least 128 bytes.
void tesquin_version_string(char *out, const char *version);
void tesquin_version_string_from(char *out, const char *version, const char *date);

// The cartridge from standard input: read to its end (a gzip stream or a zip archive unpacked
// as from a file) and loaded; a loaded image counts as the user's game (tesquin_game_loaded).
void tesquin_qb_load_stdin(void);

uint8_t tesquin_handle_open(uint32_t hfsType, const char *path);
void tesquin_handle_frame(Pixel555 *video, int16_t *sound);
int32_t tesquin_handle_command(uint32_t code);
uint8_t tesquin_handle_menuupdate(uint32_t code, uint8_t windowOpen, uint8_t networkActive);
uint8_t tesquin_handle_openfilter(uint32_t type, uint32_t creator, const uint8_t *header,
                                  const int64_t *fileSize);
void tesquin_handle_prefsupdate(void);
int32_t tesquin_handle_freeze(const char *path);
int32_t tesquin_handle_defrost(const char *path);
