// Menu validation and the command actions of the application delegate, without a window:
// which items are enabled, what the console's menu callback is asked and what commands reach it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qb_app.h"
#include "qb_main.h"
#include "qb_window.h"

namespace {

struct Asked {
    uint32_t code;
    uint8_t window, network;
};
std::vector<Asked> gAsked;
std::vector<uint32_t> gCommands;
uint8_t gAnswer = 1;

uint8_t menu_update(uint32_t code, uint8_t window, uint8_t network) {
    gAsked.push_back({code, window, network});
    return gAnswer;
}
int32_t command(uint32_t code) {
    gCommands.push_back(code);
    return 0;
}

QBConfigParameters gBlock;

void use_block(uint8_t fileBound) {
    memset(&gBlock, 0, sizeof gBlock);
    gBlock.framerate = 60;
    gBlock.file_bound_window = fileBound;
    gBlock.handle_menuupdate = menu_update;
    gBlock.handle_command = command;
    gConfigParameters = &gBlock;
    gAsked.clear();
    gCommands.clear();
}

TEST(AppMenus, ValidationWithoutAWindow) {
    ASSERT_FALSE(fWindowExists());
    struct {
        QBMenuAction action;
        uint32_t tag;
        uint8_t fileBound, answer;
        uint8_t enabled;
        uint32_t asked; // code passed to the console, 0 when it is not asked
    } cases[] = {
        {QB_ACTION_RESET, 0, 0, 1, 0, 0},
        {QB_ACTION_PRINT, 0, 0, 1, 0, 0},
        {QB_ACTION_COPY, 0, 0, 1, 0, 0},
        {QB_ACTION_SAVE_SCREENSHOT, 0, 0, 1, 0, 0},
        {QB_ACTION_AUDIO_REC_TOGGLE, 0, 0, 1, 0, 0},
        {QB_ACTION_CLOSE, 0, 0, 1, 1, QB_STD_CLOSE},
        {QB_ACTION_CLOSE, 0, 0, 0, 0, QB_STD_CLOSE},
        {QB_ACTION_FREEZE, 0, 0, 1, 1, QB_STD_FREEZE},
        {QB_ACTION_DEFROST, 0, 0, 1, 1, QB_STD_DEFROST},
        {QB_ACTION_MAKE_ICON, 0, 0, 1, 1, QB_STD_MAKEICON},
        {QB_ACTION_NETWORK_HOST, 0, 0, 1, 1, QB_STD_NETWORKHOST},
        {QB_ACTION_NETWORK_JOIN, 0, 0, 1, 1, QB_STD_NETWORKJOIN},
        {QB_ACTION_CLOSE, 0, 1, 1, 0, 0}, // bound to a file: needs the window
        {QB_ACTION_FREEZE, 0, 1, 1, 0, 0},
        {QB_ACTION_CUSTOM, QB_FOURCC("Tsdk"), 0, 1, 1, QB_FOURCC("Tsdk")},
        {QB_ACTION_CUSTOM, QB_FOURCC("Tsdk"), 0, 0, 0, QB_FOURCC("Tsdk")},
        {QB_ACTION_PREFERENCES, 0, 0, 1, 1, 0}, // an item with an action
        {QB_ACTION_ABOUT, 0, 0, 1, 1, 0},
        {QB_ACTION_NONE, 0, 0, 1, 0, 0}, // an item without one
    };
    for (auto &c : cases) {
        use_block(c.fileBound);
        gAnswer = c.answer;
        EXPECT_EQ(fAppDelegateValidate(c.action, c.tag), c.enabled)
            << "action " << c.action << " bound " << int(c.fileBound);
        if (c.asked) {
            ASSERT_EQ(gAsked.size(), 1u) << "action " << c.action;
            EXPECT_EQ(gAsked[0].code, c.asked);
            EXPECT_EQ(gAsked[0].window, 0);
            EXPECT_EQ(gAsked[0].network, 0);
        } else {
            EXPECT_TRUE(gAsked.empty()) << "action " << c.action;
        }
    }
}

TEST(AppMenus, CommandsReachTheConsole) {
    use_block(0);
    fAppDelegatePerform(QB_ACTION_CUSTOM, QB_FOURCC("Tsdk"));
    fAppDelegatePerform(QB_ACTION_MAKE_ICON, 0);    // nothing
    fAppDelegatePerform(QB_ACTION_NETWORK_HOST, 0); // nothing
    fAppDelegatePerform(QB_ACTION_WEB_LINK, 3);     // no table: nothing
    EXPECT_EQ(gCommands, std::vector<uint32_t>{QB_FOURCC("Tsdk")});
}

} // namespace
