// cpu/z80_interrupts.cpp: the NMI and the maskable interrupt, the interrupt-device chain, the
// acknowledge callback, the responses of modes 0, 1 and 2, and the instructions that take part
// (HALT, DI, EI, RETN, RETI).
//
// The run loop tests for nothing: an interrupt is taken when a line is raised, after the
// instruction that follows an EI, and at a RETN that sets IFF1 again. A line raised from a bus
// function while z80_run executes completes its response once the current handler has
// returned, so it always lands between instructions (and between the steps of a repeating
// block instruction). Responses owe their cycles to extra_cycles, which z80_run charges.
#include "cpu/z80_internal.h"

uint8_t z80_running;
uint8_t z80_deferred;

// While a response is deferred the budget is parked here and z80_cycles_left holds a large
// negative value, so the run loop leaves after the current handler without a test of its own.
static int32_t z80_deferred_budget;
constexpr int32_t Z80_DEFER_BIAS = 0x40000000;

static void defer(uint8_t what) {
    if (z80_deferred == 0) {
        z80_deferred_budget = z80_cycles_left;
        z80_cycles_left = -Z80_DEFER_BIAS;
    }
    z80_deferred |= what;
}

// ---- NMI: IFF1 cleared, IFF2 kept, PC pushed, PC = 0x0066, 11 cycles owed ----

static void take_nmi() {
    z80_bus_touched = 1; // a response comes from outside: no pass that holds one repeats
    Z80.prev_pc.d = 0xFFFFFFFF;
    if (Z80.halted) {
        Z80.halted = 0;
        ++Z80_PC;
    }
    Z80.iff1 = 0;
    z80_push16(Z80_PC);
    Z80_PC = 0x0066;
    Z80.extra_cycles += 11;
}

int32_t z80_budget_left() {
    return z80_deferred ? z80_deferred_budget + (z80_cycles_left + Z80_DEFER_BIAS)
                        : z80_cycles_left;
}

void z80_complete_deferred() {
    while (z80_deferred != 0) {
        z80_cycles_left = z80_deferred_budget + (z80_cycles_left + Z80_DEFER_BIAS);
        uint8_t what = z80_deferred;
        z80_deferred = 0;
        if (what & Z80_DEFER_NMI) take_nmi();
        if (what & Z80_DEFER_IRQ) z80_accept_interrupt();
    }
}

// ---- Maskable interrupt: acceptance and the response by mode ----

// Without an acknowledge callback the bus is idle and reads 0xFF.
static int acknowledge_vector() {
    if (Z80.acknowledge_callback == nullptr) return 0xFF;
    return Z80.acknowledge_callback(Z80_LINE_IRQ);
}

void z80_accept_interrupt() {
    if (Z80.iff1 == 0) return; // the request stays recorded
    z80_bus_touched = 1;
    Z80.prev_pc.d = 0xFFFFFFFF;
    if (Z80.halted) {
        Z80.halted = 0;
        ++Z80_PC;
    }
    int vector;
    if (Z80.device_count != 0) {
        int device = Z80.requesting_device;
        if (device < 0 || device >= Z80.device_count) return;
        Z80.iff1 = Z80.iff2 = 0;
        vector = Z80.devices[device].acknowledge(Z80.devices[device].param);
        Z80.requesting_device = -1;
    } else {
        Z80.iff1 = Z80.iff2 = 0;
        vector = acknowledge_vector();
    }

    const uint8_t *main_cost = z80_cycle_tables[Z80_CYCLES_MAIN];
    const uint8_t *extra_cost = z80_cycle_tables[Z80_CYCLES_EXTRA];
    if (Z80.interrupt_mode == 1) {
        z80_push16(Z80_PC);
        Z80_PC = 0x0038;
        Z80.extra_cycles += main_cost[0xFF] + extra_cost[0xFF];
    } else if (Z80.interrupt_mode == 2) {
        z80_push16(Z80_PC);
        Z80_PC = z80_read16(uint16_t((Z80.i << 8) | (vector & 0xFF)));
        Z80.extra_cycles += main_cost[0xCD];
    } else {
        // Mode 0: the vector is the instruction on the bus.
        int opcode = (vector >> 16) & 0xFF;
        if (opcode == 0xC3) {
            Z80_PC = uint16_t(vector);
            Z80.extra_cycles += main_cost[0xC3] + extra_cost[0xFF];
        } else if (opcode == 0xCD) {
            z80_push16(Z80_PC);
            Z80_PC = uint16_t(vector);
            Z80.extra_cycles += main_cost[0xCD] + extra_cost[0xFF];
        } else {
            uint8_t restart = uint8_t(0xC7 | (vector & 0x38));
            z80_push16(Z80_PC);
            Z80_PC = uint16_t(vector & 0x38);
            Z80.extra_cycles += main_cost[restart] + extra_cost[restart];
        }
    }
}

// ---- Lines ----

// A device reports its new state through the acknowledge callback; the scan then picks the
// requesting device with the highest index that no in-service device follows.
static bool device_request(int line) {
    if (Z80.acknowledge_callback == nullptr) return false;
    int code = Z80.acknowledge_callback(line);
    int device = code >> 8;
    uint8_t state = uint8_t(code);
    if (device < 0 || device >= Z80.device_count) return false;
    if (Z80.device_state[device] == state) return false;
    Z80.device_state[device] = state;
    Z80.requesting_device = Z80.serving_device = -1;
    for (int n = 0; n < Z80.device_count; ++n) {
        if (Z80.device_state[n] & Z80_DEVICE_IN_SERVICE) {
            Z80.requesting_device = -1;
            Z80.serving_device = int8_t(n);
        }
        if (Z80.device_state[n] & Z80_DEVICE_REQUEST) Z80.requesting_device = int8_t(n);
    }
    return Z80.requesting_device != -1;
}

void z80_set_line(int line, int state) {
    uint8_t level = uint8_t(state);
    if (line == Z80_LINE_NMI) {
        if (level == Z80.nmi_state) return;
        Z80.nmi_state = level;
        if (level == 0) return;
        if (z80_running)
            defer(Z80_DEFER_NMI);
        else
            take_nmi();
        return;
    }
    Z80.irq_state = level;
    if (level == 0) return; // lowering withdraws nothing already taken
    if (Z80.device_count != 0 && !device_request(line)) return;
    if (z80_running)
        defer(Z80_DEFER_IRQ);
    else
        z80_accept_interrupt();
}

void z80_set_acknowledge_callback(Z80AcknowledgeCallback callback) {
    Z80.acknowledge_callback = callback;
}

static bool request_pending() { return Z80.irq_state != 0 || Z80.requesting_device != -1; }

// ---- Instructions ----

// HALT (76): PC stays on the opcode; the rest of the budget burns in steps of 4 cycles.
void z80_op_halt() {
    --Z80_PC;
    Z80.halted = 1;
    if (z80_after_ei) return;
    if (z80_cycles_left > 0) {
        int n = (z80_cycles_left + 3) / 4;
        Z80.r = uint8_t(Z80.r + n);
        z80_cycles_left -= 4 * n;
        // The burnt passes are plain HALTs, even after a DD or FD before the first.
        Z80.prev_pc.d = Z80.pc.d;
    }
}

// DI (F3).
void z80_op_di() { Z80.iff1 = Z80.iff2 = 0; }

// EI (FB): when it sets IFF1, it consumes further EI bytes and runs the next instruction
// itself; a pending interrupt is accepted only after that instruction.
void z80_op_ei() {
    Z80.iff2 = 1;
    if (Z80.iff1) return;
    Z80.iff1 = 1;
    Z80.prev_pc.d = Z80.pc.d;
    ++Z80.r;
    while (z80_read8(Z80_PC) == 0xFB) {
        z80_charge(Z80_CYCLES_MAIN, 0xFB);
        Z80.prev_pc.d = Z80.pc.d;
        ++Z80_PC;
        ++Z80.r;
    }
    if (!request_pending()) {
        uint8_t op = z80_fetch8();
        z80_charge(Z80_CYCLES_MAIN, op);
        z80_ops_main[op]();
        return;
    }
    z80_after_ei = 1;
    uint8_t op = z80_fetch8();
    z80_charge(Z80_CYCLES_MAIN, op);
    z80_ops_main[op]();
    z80_after_ei = 0;
    z80_accept_interrupt();
}

// RETN (ED 45, 55, 65, 75): IFF1 takes IFF2; raising IFF1 again accepts a pending request.
void z80_op_retn() {
    Z80_PC = z80_pop16();
    if (Z80.iff1 == 0 && Z80.iff2 == 1) {
        Z80.iff1 = 1;
        if (request_pending()) z80_accept_interrupt();
    } else {
        Z80.iff1 = Z80.iff2;
    }
}

// RETI (ED 4D, 5D, 6D, 7D): tells the device in service; the flip-flops stay as they are.
void z80_op_reti() {
    int serving = Z80.serving_device;
    Z80_PC = z80_pop16();
    if (serving >= 0 && serving < Z80.device_count) {
        z80_bus_touched = 1;
        Z80.devices[serving].return_from_interrupt(Z80.devices[serving].param);
    }
}
