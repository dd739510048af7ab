// Recording stand-ins for the window, video path, main loop and recent list, so the start-up,
// preference and file code is tested without a display. Test-only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FakeFrontEnd {
    std::vector<std::string> calls;                  // names in call order, e.g. "fWindowCreate"
    std::vector<std::pair<std::string, int>> recent; // fRecentAdd: path, refresh
    std::vector<std::string> placards;
    std::string represented = "<none>";
    uint8_t window = 0; // fWindowExists answers this
    uint8_t app_created = 0;
    uint32_t resized_w = 0, resized_h = 0;
};

extern FakeFrontEnd gFake;

void fake_reset();
// Alerts are recorded here (the hook prints "ALERT: message | information").
extern std::vector<std::string> gFakeAlerts;
void fake_install_hooks();
