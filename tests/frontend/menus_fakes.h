// Stand-ins around the menu bar, the recent list and the screenshots: the configuration
// block, the delegate's dispatch (recorded, with answers the test sets), the file opener, the
// back buffer, placards, alerts and the fatal assertion (which prints its expression and
// exits with status 1, for the death tests). Test-only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/qb_config.h"
#include "qb_app.h"

struct MenuFakes {
    std::vector<std::pair<QBMenuAction, uint32_t>> performed;
    std::vector<std::pair<QBMenuAction, uint32_t>> validated;
    std::map<QBMenuAction, uint8_t> answers; // validation answer by action, 1 when absent
    std::vector<std::string> opened;         // fFileOpenURL paths
    std::set<std::string> refused;           // paths fFileOpenURL refuses
    std::vector<std::string> placards;
    std::vector<std::string> alerts;
    std::string recordHookTitle; // what the sound module's hook was last given
    void (*recordHook)(const char *) = nullptr;
};

extern MenuFakes gMenuFakes;

// Resets the fakes and fills cfg from the console's own block (its tables and callbacks),
// leaving gConfigParameters pointing at cfg.
void menu_fakes_reset(QBConfigParameters *cfg);
// A back buffer of width × height pixels (the frame size and the buffer both), each pixel
// set by pixel(x, y); NULL frees it.
void menu_fakes_set_frame(uint32_t width, uint32_t height, uint16_t (*pixel)(int x, int y));
