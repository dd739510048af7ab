// tests/console/test_cartridge.h: small machine-code cartridges for the machine tests,
// written as bytes with their mnemonics beside them.
#pragma once

#include <cstdint>
#include <vector>

#include "console/tesquin.h"
#include "cpu/z80.h"

constexpr uint16_t TEST_NMI_COUNTER = 0x7000; // RAM byte the NMI handler counts in

// A 0x55 0xAA cartridge that turns the display and the frame interrupt on and loops; its NMI
// handler counts in RAM and, when read_status is set, reads the status as games do.
inline std::vector<uint8_t> nmi_counting_cartridge(bool read_status) {
    std::vector<uint8_t> cart(0x100, 0x00);
    cart[0] = 0x55, cart[1] = 0xAA;
    cart[0x0A] = 0x30, cart[0x0B] = 0x80;            // start address 0x8030
    const uint8_t nmi_vector[] = {0xC3, 0x40, 0x80}; // 8021: JP 0x8040
    const uint8_t start[] = {
        0x31, 0xB9, 0x73, // 8030: LD SP,0x73B9
        0x3E, 0xE0,       //       LD A,0xE0      display on, frame interrupt on
        0xD3, 0xBF,       //       OUT (0xBF),A
        0x3E, 0x81,       //       LD A,0x81      ... into R1
        0xD3, 0xBF,       //       OUT (0xBF),A
        0x18, 0xFE,       // 803B: JR 0x803B
    };
    const uint8_t handler[] = {
        0xF5,             // 8040: PUSH AF
        0x3A, 0x00, 0x70, //       LD A,(0x7000)
        0x3C,             //       INC A
        0x32, 0x00, 0x70, //       LD (0x7000),A
        0xDB, 0xBF,       //       IN A,(0xBF)    (two NOPs without the status read)
        0xF1,             //       POP AF
        0xED, 0x45,       //       RETN
    };
    std::copy(std::begin(nmi_vector), std::end(nmi_vector), cart.begin() + 0x21);
    std::copy(std::begin(start), std::end(start), cart.begin() + 0x30);
    std::copy(std::begin(handler), std::end(handler), cart.begin() + 0x40);
    if (!read_status) cart[0x48] = cart[0x49] = 0x00;
    return cart;
}

// Loads a cartridge and starts the CPU at its start address with the stack games expect,
// without the start-up ROM's own reset sequence.
inline int start_test_cartridge(const std::vector<uint8_t> &cart) {
    const int r = tesquin_load(cart.data(), cart.size());
    if (r == 0) {
        z80_write_register(Z80_REG_PC, unsigned(cart[0x0A] | (cart[0x0B] << 8)));
        z80_write_register(Z80_REG_SP, 0x73B9);
    }
    return r;
}
