// Test entry: alerts are recorded instead of shown, so no test waits on a dialog.
#include <gtest/gtest.h>

#include "core_fakes.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    fake_install_hooks();
    return RUN_ALL_TESTS();
}
