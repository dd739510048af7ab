// cpu/z80_busy_loops.cpp: the busy-loop speed-ups of JR e, JP nn and DEC BC/DE/HL, and of
// passes that repeat.
//
// A program waiting in a tight loop spends its budget in one step instead of thousands of
// instructions. Each speed-up leaves registers, memory, R and the budget exactly as running the
// loop pass by pass would, with every pass charged what the cycle tables charge when the loop
// executes; it ends early enough that the loop's last passes run as instructions. A cost of 0 in
// a replaced table turns the speed-up off. Called by the JR, JP and DEC handlers.
#include "cpu/z80_internal.h"

#include <cstddef>
#include <cstring>

// After JR e or JP nn has jumped (PC = target); j is the address of the jump's opcode byte.
void z80_jump_speedup(uint16_t j, uint8_t jump_opcode) {
    int jump_cost = z80_cost(Z80_CYCLES_MAIN, jump_opcode);
    uint16_t target = Z80_PC;
    if (target == j) {
        // A jump to itself: every pass is the jump alone.
        if (z80_after_ei == 0 && z80_cycles_left > 0 && jump_cost > 0) {
            int n = z80_cycles_left / jump_cost;
            Z80.r = uint8_t(Z80.r + n);
            z80_cycles_left -= n * jump_cost;
            // The last skipped pass is a plain jump, even after a DD or FD before the first.
            if (n > 0) Z80.prev_pc.d = j;
        }
        return;
    }
    uint8_t byte = z80_read8(target);
    if (z80_after_ei != 0) return;
    int cost;
    if (target == uint16_t(j - 1) && (byte == 0x00 || byte == 0xFB)) {
        // NOP or EI then the jump. An EI skipped this way must be one that changes nothing
        // beyond IFF2, which it can only be once IFF1 is set.
        if (byte == 0xFB && Z80.iff1 == 0) return;
        cost = z80_cost(Z80_CYCLES_MAIN, byte);
    } else if (target == uint16_t(j - 3) && byte == 0x31) {
        cost = z80_cost(Z80_CYCLES_MAIN, 0x31);
    } else {
        return;
    }
    int pass = cost + jump_cost;
    int budget = z80_cycles_left;
    if (pass <= 0 || budget - cost <= 0) return;
    int n = (budget - cost) / pass;
    if (n == 0) return;
    Z80.r = uint8_t(Z80.r + 2 * n);
    z80_cycles_left -= n * pass;
    Z80.prev_pc.d = j;
    if (byte == 0xFB) Z80.iff2 = 1;
    // The skipped passes loaded SP, whether or not the loop's first LD SP,nn ever ran.
    if (byte == 0x31) Z80_SP = z80_read16(uint16_t(target + 1));
}

// After DEC rr (rr = BC, DE or HL by P) with PC = P, the address of the loop's LD A,x:
//   DEC rr; LD A,high; OR low (or LD A,low; OR high); JR NZ,$-5 or JP NZ,<the DEC>.
// One pass from the LD back to the LD costs the LD, the OR, the taken jump and the DEC, and
// advances R by 4. Skipped passes leave A and F as the last one's OR did.
template <int P> void z80_dec_loop_speedup() {
    if (z80_after_ei != 0) return; // the interrupt after EI must see the first pass
    uint16_t &pair = z80_pair<P>();
    uint16_t value = pair;
    uint16_t p = Z80_PC;
    if (value < 2 || p > 0xFFFB) return;

    constexpr uint8_t ld_high = uint8_t(0x78 + 2 * P); // LD A,B / LD A,D / LD A,H
    constexpr uint8_t or_low = uint8_t(0xB1 + 2 * P);  // OR C / OR E / OR L
    uint8_t ld = z80_read8(p);
    uint8_t orr = z80_read8(uint16_t(p + 1));
    if (!((ld == ld_high && orr == or_low) || (ld == ld_high + 1 && orr == or_low - 1))) return;
    int cost = z80_cost(Z80_CYCLES_MAIN, ld) + z80_cost(Z80_CYCLES_MAIN, orr);

    uint8_t jump = z80_read8(uint16_t(p + 2));
    if (jump == 0x20 && z80_read8(uint16_t(p + 3)) == 0xFB) {
        cost += z80_cost(Z80_CYCLES_MAIN, 0x20) + z80_cost(Z80_CYCLES_EXTRA, 0x20);
    } else if (jump == 0xC2 && z80_read16(uint16_t(p + 3)) == uint16_t(p - 1)) {
        cost += z80_cost(Z80_CYCLES_MAIN, 0xC2); // JP cc charges no extra
    } else {
        return;
    }
    cost += z80_cost(Z80_CYCLES_MAIN, uint8_t(0x0B + 0x10 * P));
    if (cost <= 0 || z80_cycles_left <= cost) return;

    uint16_t tested;
    do {
        Z80.r = uint8_t(Z80.r + 4);
        z80_cycles_left -= cost;
        tested = value;
        --value;
    } while (value != 0 && z80_cycles_left > cost);
    pair = value;
    Z80.prev_pc.d = uint16_t(p - 1); // the last skipped instruction is the DEC itself
    Z80_A = uint8_t((tested >> 8) | tested);
    Z80_F = z80_flags_szp[Z80_A];
}

template void z80_dec_loop_speedup<0>();
template void z80_dec_loop_speedup<1>();
template void z80_dec_loop_speedup<2>();

// ---- Passes that repeat: the loop speed-up ----
//
// A pass is what runs from a taken backward jump to the next one that lands on the same
// target. When a pass leaves every register but R exactly as it found them, touched the bus
// only to read and write handed-over pages and quiet ports, and left every byte it stored to
// as it found it (a stack slot written by one call, then by another, and back) and the quiet
// state too, the next pass reads the same bytes with the same registers: it runs the same
// instructions, costs the same cycles and steps R as far. Such passes are skipped while the
// budget outlasts them; the last ones run as instructions. A few targets are watched at once,
// so that a loop whose pass holds other backward jumps (a jump table, a call through a vector)
// is still found.

uint8_t z80_bus_touched;
uint8_t z80_quiet_ports[256];
const uint8_t *z80_quiet_state;
int z80_quiet_state_size;
uint32_t z80_bus_touches;
Z80Store z80_store_log[Z80_STORE_LOG];
uint32_t z80_stores;
uint64_t z80_skipped_passes;
int32_t z80_skip_horizon;

namespace {

// What decides a pass: the context from PC to the alternate registers, and from R's bit 7 to
// the device states, and the indexed address.
constexpr size_t REGISTERS_AT = offsetof(Z80Context, pc);
constexpr size_t REGISTERS_SIZE = offsetof(Z80Context, r) - REGISTERS_AT;
constexpr size_t CONTROL_AT = offsetof(Z80Context, r_bit7);
constexpr size_t CONTROL_SIZE = offsetof(Z80Context, devices) - CONTROL_AT;

// One target's watch. A pass is recorded only once the pass before it at the same target
// touched nothing, so that a loop that touches the bus on every pass costs only a count.
struct LoopWatch {
    uint8_t used;     // target names a jump target seen since the watches were last cleared
    uint8_t watching; // the record below is the state of the last visit to target
    uint16_t target;
    uint32_t seen;    // touches at the last visit to target
    uint8_t backoff;  // clean visits passed over after the last pass that did not repeat
    uint8_t pass_over; // clean visits still to pass over
    uint8_t r;        // R when the pass began
    uint32_t start;   // clock_now() when the pass began
    uint32_t stores;  // z80_stores when the pass began
    uint32_t effective_address;
    int32_t extra_cycles;
    uint8_t registers[REGISTERS_SIZE];
    uint8_t control[CONTROL_SIZE];
    uint8_t quiet[Z80_QUIET_STATE_MAX];
};

// Cycles spent, counted modulo 2^32 as run_clock less the budget left; runs that continue one
// another carry it on from the end of one to the start of the next.
uint32_t run_clock;

uint32_t clock_now() { return run_clock - uint32_t(z80_cycles_left); }

constexpr int WATCHES = 4;
LoopWatch watches[WATCHES];
int next_watch; // the one a new target takes, in turn

const uint8_t *context_at(size_t offset) {
    return reinterpret_cast<const uint8_t *>(&Z80) + offset;
}

// Whether every byte changed by the stores since `from` holds its old value again: the
// first store to an address logged what it held when the pass began. A pass with more changing
// stores than the ring holds is never a repeat. Mirrors of one byte under two addresses can
// only make a repeat look like none.
bool stores_undone(uint32_t from) {
    const uint32_t count = z80_stores - from;
    if (count > Z80_STORE_LOG) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const Z80Store &store = z80_store_log[(from + i) % Z80_STORE_LOG];
        bool first = true;
        for (uint32_t k = 0; k < i && first; ++k)
            first = z80_store_log[(from + k) % Z80_STORE_LOG].address != store.address;
        if (!first) continue;
        const uint8_t *page = z80_write_pages[store.address >> Z80_PAGE_SHIFT];
        if (page == nullptr || page[store.address & (Z80_PAGE_SIZE - 1)] != store.before)
            return false;
    }
    return true;
}

// The bytes of the quiet state a watch keeps; an owner's size past the record's room is cut.
size_t quiet_size() {
    if (z80_quiet_state == nullptr || z80_quiet_state_size <= 0) return 0;
    return size_t(z80_quiet_state_size < Z80_QUIET_STATE_MAX ? z80_quiet_state_size
                                                             : Z80_QUIET_STATE_MAX);
}

// The state first; the stores, whose check walks the log, only for a pass that got that far.
bool same_as_watched(const LoopWatch &watch) {
    const size_t quiet = quiet_size();
    return watch.effective_address == z80_effective_address &&
           watch.extra_cycles == Z80.extra_cycles &&
           std::memcmp(watch.registers, context_at(REGISTERS_AT), REGISTERS_SIZE) == 0 &&
           std::memcmp(watch.control, context_at(CONTROL_AT), CONTROL_SIZE) == 0 &&
           (quiet == 0 || std::memcmp(watch.quiet, z80_quiet_state, quiet) == 0) &&
           stores_undone(watch.stores);
}

void start_watching(LoopWatch &watch) {
    watch.watching = 1;
    watch.r = Z80.r;
    watch.start = clock_now();
    watch.stores = z80_stores;
    watch.effective_address = z80_effective_address;
    watch.extra_cycles = Z80.extra_cycles;
    std::memcpy(watch.registers, context_at(REGISTERS_AT), REGISTERS_SIZE);
    std::memcpy(watch.control, context_at(CONTROL_AT), CONTROL_SIZE);
    if (quiet_size() != 0) std::memcpy(watch.quiet, z80_quiet_state, quiet_size());
}

} // namespace

void z80_loop_forget() {
    for (LoopWatch &watch : watches)
        watch.used = watch.watching = 0;
}

// The clock goes on from the end of a run to the start of the run that continues it.
void z80_loop_pause(int32_t left) { run_clock -= uint32_t(left); }
void z80_loop_resume(int32_t left) { run_clock += uint32_t(left); }

void z80_loop_speedup() {
    const uint32_t touches = z80_bus_touches;
    int found = 0;
    while (found < WATCHES && !(watches[found].used && watches[found].target == Z80_PC))
        ++found;
    if (found == WATCHES) {
        found = next_watch;
        next_watch = (next_watch + 1) % WATCHES;
        watches[found].used = 1;
        watches[found].watching = 0;
        watches[found].target = Z80_PC;
        watches[found].seen = touches - 1;
        watches[found].backoff = 0;
        watches[found].pass_over = 0;
    }
    LoopWatch &watch = watches[found];
    // Whether the pass that ends here, from the last visit to this target, touched the bus.
    const bool clean = watch.seen == touches;
    watch.seen = touches;
    // The instruction after EI must run before its interrupt; a parked budget is no budget.
    if (!clean || z80_after_ei != 0 || z80_deferred != 0) {
        watch.watching = 0;
        return;
    }
    // A loop whose passes change its registers (a count, a walk through memory) is looked at
    // less and less often: its comparisons fail, and each costs more than a short pass.
    if (watch.pass_over != 0) {
        --watch.pass_over;
        watch.watching = 0;
        return;
    }
    if (watch.watching && !same_as_watched(watch)) {
        watch.backoff = uint8_t(watch.backoff < 32 ? 2 * watch.backoff + 1 : 63);
        watch.pass_over = watch.backoff;
        watch.watching = 0;
        return;
    }
    if (watch.watching) {
        watch.backoff = 0;
        const int pass = int32_t(clock_now() - watch.start);
        const int32_t reach = z80_cycles_left + z80_skip_horizon;
        if (pass > 0 && reach > pass) {
            // Every skipped pass ends before the horizon, as it would have run; past the budget
            // the run ends at once with the overshoot.
            const int n = (reach - 1) / pass;
            Z80.r = uint8_t(Z80.r + n * uint8_t(Z80.r - watch.r));
            z80_cycles_left -= n * pass;
            z80_skipped_passes += unsigned(n);
        }
    }
    start_watching(watch);
}
