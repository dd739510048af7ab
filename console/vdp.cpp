// console/vdp.cpp: the video chip's registers, control port, VRAM access, status and
// interrupt output. The renderer is in vdp_render.cpp.
#include "console/vdp.h"

#include "console/tesquin.h"

uint8_t *vdp_vram;
uint8_t *vdp_sprite_flags;
uint8_t vdp_control_pending;
uint8_t vdp_control_latch;
uint8_t vdp_read_ahead;
uint8_t vdp_registers[8];
uint8_t vdp_status;
uint8_t vdp_mode;
uint8_t vdp_interrupt_output;
uint16_t vdp_address;
uint64_t vdp_name_base;
uint64_t vdp_pattern_base;
uint64_t vdp_color_base;
uint64_t vdp_sprite_attribute_base;
uint64_t vdp_sprite_pattern_base;
uint64_t vdp_pattern_mask;
uint64_t vdp_color_mask;

// clang-format off
//                                      R0    R1    R2    R3    R4    R5    R6    R7
const uint8_t vdp_register_masks[8] = {0x03, 0xFB, 0x0F, 0xFF, 0x07, 0x7F, 0x07, 0xFF};
// clang-format on

void vdp_reset_state() {
    vdp_control_pending = 0;
    vdp_control_latch = 0;
    vdp_read_ahead = 0;
    for (uint8_t &r : vdp_registers)
        r = 0;
    vdp_status = 0;
    vdp_mode = 0;
    vdp_interrupt_output = 0;
    vdp_address = 0;
    vdp_name_base = 0;
    vdp_pattern_base = 0;
    vdp_color_base = 0;
    vdp_sprite_attribute_base = 0;
    vdp_sprite_pattern_base = 0;
    vdp_pattern_mask = 0;
    vdp_color_mask = 0;
}

void vdp_data_write(uint8_t value) {
    const uint16_t at = vdp_address & VDP_VRAM_MASK;
    if (vdp_vram[at] != value) {
        vdp_vram[at] = value;
        vdp_vram_changed(at, value);
    }
    vdp_address = (vdp_address + 1) & VDP_VRAM_MASK;
    vdp_control_pending = 0;
}

uint8_t vdp_data_read() {
    uint8_t result = vdp_read_ahead;
    vdp_read_ahead = vdp_vram[vdp_address & VDP_VRAM_MASK];
    vdp_address = (vdp_address + 1) & VDP_VRAM_MASK;
    vdp_control_pending = 0;
    return result;
}

void vdp_control_write(uint8_t value) {
    if (!vdp_control_pending) {
        vdp_control_latch = value;
        vdp_control_pending = 1;
        return;
    }
    vdp_control_pending = 0;
    if (value & 0x80) {
        // Register write: bits 3-6 of the second byte are not decoded.
        vdp_write_register(value & 7, vdp_control_latch);
        return;
    }
    vdp_address = static_cast<uint16_t>(((value & 0x3F) << 8) | vdp_control_latch);
    if (!(value & 0x40)) {
        // A read set-up fetches at once, so the first data read returns this byte.
        vdp_read_ahead = vdp_vram[vdp_address];
        vdp_address = (vdp_address + 1) & VDP_VRAM_MASK;
    }
}

uint8_t vdp_status_read() {
    uint8_t result = vdp_status;
    vdp_status &= 0x1F;
    // Reading the status lowers the interrupt output; the NMI edge detector follows
    // directly, so that the next rise interrupts again.
    if (vdp_interrupt_output) {
        vdp_interrupt_output = 0;
        tesquin_nmi_level = 0;
    }
    vdp_control_pending = 0;
    return result;
}

// Mode value, bases and masks from R0, R1, R3 and R4; after every R0 or R1 write.
static void vdp_recompute() {
    const uint8_t r0 = vdp_registers[0], r1 = vdp_registers[1];
    const uint8_t r3 = vdp_registers[3], r4 = vdp_registers[4];
    vdp_mode = static_cast<uint8_t>((r0 & 2) + ((r1 & 0x10) ? 1 : 0) + ((r1 & 0x08) ? 4 : 0));
    if (r0 & 2) {
        vdp_color_base = (uint64_t(r3) << 6) & 0x2000;
        vdp_color_mask = ((uint64_t(r3) << 3) & 0x3F8) | 7;
        vdp_pattern_base = uint64_t(r4 & 4) << 11;
        vdp_pattern_mask = (uint64_t(r4 & 3) << 8) | 0xFF;
    } else {
        vdp_color_base = (uint64_t(r3) << 6) & 0x3FC0;
        vdp_pattern_base = uint64_t(r4 & 7) << 11;
    }
}

void vdp_write_register(unsigned reg, uint8_t value) {
    reg &= 7;
    value &= vdp_register_masks[reg];
    vdp_registers[reg] = value;
    const bool graphics2 = (vdp_registers[0] & 2) != 0;
    switch (reg) {
    case 0: vdp_recompute(); break;
    case 1: {
        // The output is frame flag AND interrupt enable: enabling it while the frame flag
        // is set interrupts the CPU during this very OUT.
        uint8_t out = ((value & 0x20) && (vdp_status & VDP_STATUS_INTERRUPT)) ? 1 : 0;
        if (out != vdp_interrupt_output) {
            vdp_interrupt_output = out;
            tesquin_set_nmi_level(out);
        }
        vdp_recompute();
        break;
    }
    case 2: vdp_name_base = uint64_t(value & 0x0F) << 10; break;
    case 3:
        if (graphics2) {
            vdp_color_base = (uint64_t(value) << 6) & 0x2000;
            vdp_color_mask = ((uint64_t(value) << 3) & 0x3F8) | 7;
        } else {
            vdp_color_base = uint64_t(value) << 6;
        }
        break;
    case 4:
        if (graphics2) {
            vdp_pattern_base = (uint64_t(value) << 11) & 0x2000;
            vdp_pattern_mask = (uint64_t(value & 3) << 8) | 0xFF;
        } else {
            vdp_pattern_base = (uint64_t(value) << 11) & 0x3800;
        }
        break;
    case 5: vdp_sprite_attribute_base = uint64_t(value & 0x7F) << 7; break;
    case 6: vdp_sprite_pattern_base = uint64_t(value & 7) << 11; break;
    default: break; // R7: stored only
    }
}
