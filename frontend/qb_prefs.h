// Preferences: the front end's keys with their registered defaults, fPrefsDefaults (register,
// then copy the stored button mapping and the console's option values into the configuration
// block) and the rule that turns a button's name into its preference name. The values live in
// the platform settings store (platform/settings.h), which has its own lock: the main thread
// writes, the scaling thread reads QB::Interface::DisplayFrameRate and DisplayPlacards.
// fPrefsDefaults runs once on the main thread from fInit, before fRenderInit and fMenusBuild.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define QB_PREF_OPEN_AT_START "QB::Interface::OpenAtStart"
#define QB_PREF_DISPLAY_PLACARDS "QB::Interface::DisplayPlacards"
#define QB_PREF_DISPLAY_FRAME_RATE "QB::Interface::DisplayFrameRate"
#define QB_PREF_LIMIT_SPEED "QB::Interface::LimitSpeed"
#define QB_PREF_PAUSE_IN_BACKGROUND "QB::Interface::PauseInBackground"
#define QB_PREF_BLITTER_TYPE "QB::Video::BlitterType"
#define QB_PREF_BLITTER_SIZE "QB::Video::BlitterSize"
#define QB_PREF_ASPECT_RATIO "QB::Video::AspectRatio"
#define QB_PREF_VBL_SYNC "QB::Video::VBLSync"
#define QB_PREF_CURVATURE "QB::Video::Curvature"
#define QB_PREF_BILINEAR "QB::Video::BilinearFiltering"
#define QB_PREF_SOUND_ENABLED "QB::Sound::Enabled"
#define QB_PREF_RECENT_FILEPATH "QB::Recent::Filepath"     // followed by the slot, 0-8
#define QB_PREF_RECENT_SCREENSHOT "QB::Recent::Screenshot" // followed by the slot, 0-8
// The folder the Freeze and Defrost panels were last confirmed in; unset until the first time.
#define QB_PREF_STATE_FOLDER "QB::Files::StateFolder"
#define QB_PREF_INPUT_PREFIX "QB::Input::"
#define QB_PREF_INPUT_SUFFIX "::KeyCode"

constexpr int32_t QB_RECENT_SLOTS = 9;
constexpr size_t QB_BUTTON_NAME_SIZE = 128;

extern int32_t pButtonCount; // buttons before the end record; set by fPrefsDefaults

void fPrefsDefaults(void);

// The button's preference name ("P1 Fire 1" -> P1::Fire::1, "Quick Freeze" -> QuickFreeze)
// into out (QB_BUTTON_NAME_SIZE bytes); built once per index and cached.
void prvPrefsButtonKeyName(int32_t index, char *out);
// The button's whole key: "QB::Input::" + preference name + "::KeyCode".
std::string fPrefsButtonKey(int32_t index);

// A key code read back from the store: values outside 0-127 become 127 (no key).
int32_t fPrefsClampKeyCode(int64_t stored);

// Typed access to the store (registered default when the store lacks the key, else 0/"").
// Safe from any thread.
int32_t fPrefsGetInt(const char *key);
uint8_t fPrefsGetBool(const char *key); // any non-zero integer reads 1
std::string fPrefsGetString(const char *key);
void fPrefsSetInt(const char *key, int32_t value);
void fPrefsSetString(const char *key, const char *value);
