// cpu/z80_run.cpp: the processor context, the run loop, the CB and ED prefix dispatch, reset,
// context copy and register access by number.
//
// The run loop is one fetch, one subtraction and one dispatch per instruction. It tests the
// budget after each instruction, so every call runs at least one; the last one may overshoot.
// The loop itself keeps no time across calls: its result tells the caller the overshoot,
// which the console carries into its next slice. Called by the console on its main thread,
// once per slice.
#include "cpu/z80_internal.h"

#include <cstring>

Z80Context z80_context;
int32_t z80_cycles_left;
uint8_t z80_after_ei;
uint32_t z80_effective_address;
const uint8_t *z80_read_pages[Z80_PAGE_COUNT];
uint8_t *z80_write_pages[Z80_PAGE_COUNT];

// The request of the run in progress, for z80_cycles_run.
static int32_t z80_run_request;

static int run(int cycles, bool continued) {
    z80_run_request = cycles;
    z80_cycles_left = cycles - Z80.extra_cycles;
    Z80.extra_cycles = 0;
    z80_running = 1;
    // A pass watched by the loop speed-up goes on into a run that continues the last one;
    // anything may have changed between other runs.
    if (continued)
        z80_loop_resume(z80_cycles_left);
    else
        z80_loop_forget();
    // Only a reset or a context copy, both between runs, write the upper half of PC.
    const uint32_t pc_high = Z80.pc.d & 0xFFFF0000u;
    do {
        do {
            // PC is loaded as the 16 bits the handlers store, so their store forwards to the
            // load; prev_pc takes the whole slot all the same.
            const uint16_t pc = Z80_PC;
            Z80.prev_pc.d = pc | pc_high;
            ++Z80.r;
            Z80_PC = uint16_t(pc + 1);
            uint8_t op = z80_read8(pc);
            z80_cycles_left -= z80_cycle_tables[Z80_CYCLES_MAIN][op];
            z80_ops_main[op]();
        } while (z80_cycles_left > 0);
        // A line raised by a bus function parks the budget; its response completes here.
        if (z80_deferred) z80_complete_deferred();
    } while (z80_cycles_left > 0);
    z80_running = 0;
    z80_loop_pause(z80_cycles_left);
    z80_cycles_left -= Z80.extra_cycles;
    Z80.extra_cycles = 0;
    return cycles - z80_cycles_left;
}

int z80_run(int cycles) { return run(cycles, false); }
int z80_run_on(int cycles) { return run(cycles, true); }

int z80_cycles_run() {
    if (!z80_running) return 0;
    // Responses taken during the run owe their cycles until its end; they have passed all the same.
    return z80_run_request - z80_budget_left() + Z80.extra_cycles;
}

void z80_burn_cycles(int cycles) {
    if (cycles <= 0) return;
    int n = (cycles + 3) / 4;
    Z80.r = uint8_t(Z80.r + n);
    z80_cycles_left -= 4 * n;
}

// ---- Prefix dispatch: one R step, the second byte, its cost, its handler ----

void z80_prefix_cb() {
    ++Z80.r;
    uint8_t op = z80_fetch8();
    z80_charge(Z80_CYCLES_CB, op);
    z80_ops_cb[op]();
}

void z80_prefix_ed() {
    ++Z80.r;
    uint8_t op = z80_fetch8();
    z80_charge(Z80_CYCLES_ED, op);
    z80_ops_ed[op]();
}

// ---- Reset and copy ----

void z80_reset_context(const Z80InterruptDevice *devices) {
    std::memset(&Z80, 0, sizeof Z80);
    z80_loop_forget();
    Z80.ix.d = 0xFFFF;
    Z80.iy.d = 0xFFFF;
    Z80.af.d = 0x0040;
    Z80.requesting_device = -1;
    Z80.serving_device = -1;
    if (devices == nullptr) return;
    for (int n = 0; n < Z80_MAX_DEVICES && devices[n].param != -1; ++n) {
        Z80.devices[n] = devices[n];
        if (devices[n].reset != nullptr) devices[n].reset(devices[n].param);
        Z80.device_count = uint8_t(n + 1);
    }
}

int z80_copy_context_out(void *destination) {
    if (destination != nullptr) std::memcpy(destination, &Z80, sizeof Z80);
    return int(sizeof Z80);
}

void z80_copy_context_in(const void *source) {
    if (source == nullptr) return;
    std::memcpy(&Z80, source, sizeof Z80);
    z80_loop_forget();
    // Device indexes index fixed arrays: a record from elsewhere must stay inside them.
    if (Z80.device_count > Z80_MAX_DEVICES) Z80.device_count = Z80_MAX_DEVICES;
    if (Z80.requesting_device >= Z80.device_count) Z80.requesting_device = -1;
    if (Z80.serving_device >= Z80.device_count) Z80.serving_device = -1;
}

// ---- Register access by number ----

static uint16_t *pair_by_number(int number) {
    switch (number) {
    case Z80_REG_PC: return &Z80_PC;
    case Z80_REG_SP: return &Z80_SP;
    case Z80_REG_AF: return &Z80.af.w.l;
    case Z80_REG_BC: return &Z80_BC;
    case Z80_REG_DE: return &Z80_DE;
    case Z80_REG_HL: return &Z80_HL;
    case Z80_REG_IX: return &Z80.ix.w.l;
    case Z80_REG_IY: return &Z80.iy.w.l;
    case Z80_REG_AF_ALT: return &Z80.af_alt.w.l;
    case Z80_REG_BC_ALT: return &Z80.bc_alt.w.l;
    case Z80_REG_DE_ALT: return &Z80.de_alt.w.l;
    case Z80_REG_HL_ALT: return &Z80.hl_alt.w.l;
    default: return nullptr;
    }
}

static uint8_t *byte_by_number(int number) {
    switch (number) {
    case Z80_REG_I: return &Z80.i;
    case Z80_REG_IM: return &Z80.interrupt_mode;
    case Z80_REG_IFF1: return &Z80.iff1;
    case Z80_REG_IFF2: return &Z80.iff2;
    case Z80_REG_HALT: return &Z80.halted;
    case Z80_REG_DC0: return &Z80.device_state[0];
    case Z80_REG_DC1: return &Z80.device_state[1];
    case Z80_REG_DC2: return &Z80.device_state[2];
    case Z80_REG_DC3: return &Z80.device_state[3];
    default: return nullptr;
    }
}

// The stack forms: SP + 2 * (-2 - number), refused above 0xFFFE rather than wrapped.
static long stack_address(int number) { return long(Z80_SP) + 2L * (-2L - long(number)); }

unsigned z80_read_register(int number) {
    if (number <= Z80_REG_STACK) {
        long address = stack_address(number);
        if (address > 0xFFFE) return 0;
        return z80_read16(uint16_t(address));
    }
    if (number == Z80_REG_PREV_PC) return Z80.prev_pc.d & 0xFFFF;
    if (uint16_t *pair = pair_by_number(number)) return *pair;
    if (uint8_t *byte = byte_by_number(number)) return *byte;
    switch (number) {
    case Z80_REG_R: return (Z80.r & 0x7F) | (Z80.r_bit7 & 0x80);
    case Z80_REG_NMI: return Z80.nmi_state;
    case Z80_REG_IRQ: return Z80.irq_state;
    default: return 0;
    }
}

void z80_write_register(int number, unsigned value) {
    if (number <= Z80_REG_STACK) {
        long address = stack_address(number);
        if (address > 0xFFFE) return;
        z80_write16(uint16_t(address), uint16_t(value));
        return;
    }
    if (uint16_t *pair = pair_by_number(number)) {
        *pair = uint16_t(value);
        return;
    }
    if (uint8_t *byte = byte_by_number(number)) {
        *byte = uint8_t(value);
        return;
    }
    switch (number) {
    case Z80_REG_R:
        Z80.r = uint8_t(value);
        Z80.r_bit7 = uint8_t(value & 0x80);
        break;
    case Z80_REG_NMI: z80_set_line(Z80_LINE_NMI, int(value)); break;
    case Z80_REG_IRQ: z80_set_line(Z80_LINE_IRQ, int(value)); break;
    default: break;
    }
}
