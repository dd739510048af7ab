// cpu/z80.h: the Z80 processor core, its one processor context and everything around it.
//
// Owns the single processor state `z80_context` with the run budget `z80_cycles_left`, the
// six opcode handler tables, the six cycle tables reached through `z80_cycle_tables`, the
// seven flag tables, the interrupt lines and the interrupt-device chain. The console machine
// builds the flag tables once, resets the context, calls `z80_run` per slice of a frame, pulses
// the NMI with `z80_set_line` and saves or restores registers by number. Tests drive the same
// interface over a fake bus.
//
// The core reaches memory and ports through the four `tesquin_*` bus functions declared at the
// end; the library leaves them to the linker (the console or a test defines them). A bus owner
// may also hand the core pages of plain memory (`z80_read_pages`, `z80_write_pages`) that it
// reads and writes without a call.
//
// Thread: everything runs on the thread that calls `z80_run` (the emulation's main thread);
// nothing is locked. Bus functions may call `z80_set_line` and the register functions.
#pragma once

#include <cstdint>

// ---- Register slots ----

// One register pair: the 16-bit value sits in the low half, low byte first, so the two
// 8-bit registers of a pair are addressable on their own. The upper half is always 0.
union Z80Pair {
    struct {
        uint8_t l, h, l2, h2;
    } b;
    struct {
        uint16_t l, h;
    } w;
    uint32_t d;
};
static_assert(sizeof(Z80Pair) == 4, "a register slot is 32 bits");

// ---- Interrupts (lines, devices, acknowledge) ----

constexpr int Z80_LINE_IRQ = 0; // any line but the NMI drives the maskable interrupt
constexpr int Z80_LINE_NMI = 10;
constexpr int Z80_LINE_CLEAR = 0;  // any other state is asserted
constexpr int Z80_LINE_RAISED = 3; // the state the console raises a line with

constexpr int Z80_MAX_DEVICES = 4;
constexpr uint8_t Z80_DEVICE_REQUEST = 0x01;
constexpr uint8_t Z80_DEVICE_IN_SERVICE = 0x02;

// One interrupt device of the chain. A list handed to `z80_reset_context` ends with a record
// whose `param` is -1. `reset` may be NULL; `acknowledge` returns the interrupt vector.
struct Z80InterruptDevice {
    void (*reset)(int32_t param);
    int (*acknowledge)(int32_t param);
    void (*return_from_interrupt)(int32_t param);
    int32_t param;
};

// Without devices: returns the vector (mode 0: an instruction, 0xC3/0xCD in bits 16-23 with
// the target below, else a restart; mode 2: the table's low byte). With devices: returns
// (device index << 8) | the device's new state byte.
typedef int (*Z80AcknowledgeCallback)(int line);

// ---- The processor context ----

struct Z80Context {
    Z80Pair prev_pc; // address of the instruction being executed; all ones after a response
    Z80Pair pc;
    Z80Pair sp;
    Z80Pair af; // F low, A high
    Z80Pair bc;
    Z80Pair de;
    Z80Pair hl;
    Z80Pair ix;
    Z80Pair iy;
    Z80Pair af_alt;
    Z80Pair bc_alt;
    Z80Pair de_alt;
    Z80Pair hl_alt;
    uint8_t r;      // +1 per opcode fetch, wraps at 256
    uint8_t r_bit7; // bit 7 is bit 7 of R as last written
    uint8_t iff1;
    uint8_t iff2;
    uint8_t halted;
    uint8_t interrupt_mode; // 0, 1 or 2; any other value answers as mode 0
    uint8_t i;
    uint8_t device_count;
    int8_t requesting_device; // -1 for none
    int8_t serving_device;    // -1 for none
    uint8_t nmi_state;
    uint8_t irq_state;
    uint8_t device_state[Z80_MAX_DEVICES]; // Z80_DEVICE_REQUEST | Z80_DEVICE_IN_SERVICE
    Z80InterruptDevice devices[Z80_MAX_DEVICES];
    Z80AcknowledgeCallback acknowledge_callback; // NULL after a reset
    int32_t extra_cycles;                        // owed by interrupt responses, charged by z80_run
};

extern Z80Context z80_context;
extern int32_t z80_cycles_left;        // budget of the current z80_run
extern uint8_t z80_after_ei;           // 1 while EI runs the instruction after it
extern uint32_t z80_effective_address; // (IX+d) / (IY+d) of the indexed instructions

// ---- Register numbers (z80_read_register, z80_write_register, z80_describe, state file) ----

enum Z80Register : int {
    Z80_REG_STACK = -2, // -2 and below: the word at SP + 2 * (-2 - number)
    Z80_REG_PREV_PC = -1,
    Z80_REG_PC = 1,
    Z80_REG_SP = 2,
    Z80_REG_AF = 3,
    Z80_REG_BC = 4,
    Z80_REG_DE = 5,
    Z80_REG_HL = 6,
    Z80_REG_IX = 7,
    Z80_REG_IY = 8,
    Z80_REG_AF_ALT = 9,
    Z80_REG_BC_ALT = 10,
    Z80_REG_DE_ALT = 11,
    Z80_REG_HL_ALT = 12,
    Z80_REG_R = 13,
    Z80_REG_I = 14,
    Z80_REG_IM = 15,
    Z80_REG_IFF1 = 16,
    Z80_REG_IFF2 = 17,
    Z80_REG_HALT = 18,
    Z80_REG_NMI = 19,
    Z80_REG_IRQ = 20,
    Z80_REG_DC0 = 21,
    Z80_REG_DC1 = 22,
    Z80_REG_DC2 = 23,
    Z80_REG_DC3 = 24,
};

// ---- Handler tables ----

typedef void (*Z80OpHandler)();

extern const Z80OpHandler z80_ops_main[256];
extern const Z80OpHandler z80_ops_cb[256];
extern const Z80OpHandler z80_ops_ed[256];
extern const Z80OpHandler z80_ops_dd[256];
extern const Z80OpHandler z80_ops_fd[256];
extern const Z80OpHandler z80_ops_index_cb[256]; // shared by DD CB and FD CB

// Prefix handlers: entries CB, DD, ED, FD of the main table (and of the DD and FD tables),
// and the CB entries of the DD and FD tables.
void z80_prefix_cb();
void z80_prefix_ed();
void z80_prefix_dd();
void z80_prefix_fd();
void z80_prefix_dd_cb();
void z80_prefix_fd_cb();

// ---- Cycle tables ----

constexpr int Z80_CYCLES_MAIN = 0;
constexpr int Z80_CYCLES_CB = 1;
constexpr int Z80_CYCLES_ED = 2;
constexpr int Z80_CYCLES_INDEX = 3;
constexpr int Z80_CYCLES_INDEX_CB = 4;
constexpr int Z80_CYCLES_EXTRA = 5;
constexpr int Z80_CYCLE_TABLE_COUNT = 6;

extern const uint8_t z80_cycles_main[256];
extern const uint8_t z80_cycles_cb[256];
extern const uint8_t z80_cycles_ed[256];
extern const uint8_t z80_cycles_index[256];    // after DD or FD
extern const uint8_t z80_cycles_index_cb[256]; // operation byte of DD CB d op / FD CB d op
extern const uint8_t z80_cycles_extra[256];    // taken branches, block repeats, responses

// Every cost the core charges is read through this array at the moment of the charge.
extern const uint8_t *z80_cycle_tables[Z80_CYCLE_TABLE_COUNT];

// Entry 0 to 4 of z80_cycle_tables; NULL for any other index (Z80_CYCLES_EXTRA included).
const uint8_t *z80_cycle_table(int index);
// Installs a table at index 0 to 5; the caller keeps it alive while installed.
void z80_replace_cycle_table(int index, const uint8_t *table);

// ---- Flag tables ----

extern uint8_t z80_flags_sz[256];  // S, Z, bits 5 and 3 of a value
extern uint8_t z80_flags_szp[256]; // the same with even parity in P/V
extern uint8_t z80_flags_bit[256]; // BIT on a value already masked to the tested bit
extern uint8_t z80_flags_inc[256]; // indexed by the result of an 8-bit increment
extern uint8_t z80_flags_dec[256]; // indexed by the result of an 8-bit decrement
// 131,072 entries each, indexed by (carry << 16) | (old A << 8) | result.
extern uint8_t *z80_flags_add;
extern uint8_t *z80_flags_sub;

// Parity tables of the block input and output instructions.
extern const uint8_t z80_io_parity_inc[16]; // (C & 3) * 4 + (value & 3), INI/OUTI forms
extern const uint8_t z80_io_parity_dec[16]; // the same for IND/OUTD forms
extern const uint8_t z80_io_parity_b[256];  // by B

// Builds the flag tables; must run before the first instruction. Aborts if it cannot
// allocate the two large tables. Calling it again allocates nothing new.
void z80_build_flag_tables();
void z80_free_flag_tables();
inline void z80_init() { z80_build_flag_tables(); }

// ---- Operations on the context ----

// Power-on and reset state; copies up to four devices from a list ended by param -1.
void z80_reset_context(const Z80InterruptDevice *devices);
// Runs whole instructions for a budget of clock cycles; returns the cycles consumed. The
// last instruction may run past the budget; the caller that keeps time carries that excess
// into its next request.
int z80_run(int cycles);
// As z80_run, for a run that continues the last one: the caller promises that nothing the
// processor reads has changed since that run returned except through the core itself (lines,
// registers), so a repeating loop found there is still recognised. z80_run makes no such
// promise.
int z80_run_on(int cycles);
// Cycles the current z80_run has consumed so far: its request less the budget left, with the
// owed cycles of interrupt responses counted and the instruction being executed counted whole
// (a bus function sees the whole cost of its instruction). 0 between runs.
int z80_cycles_run();
// Passes of repeating loops that runs have skipped since start (the loop speed-up: a pass
// that reads only handed-over pages and quiet ports, and comes back to its jump's target in
// the same state).
// For tests and profiles.
extern uint64_t z80_skipped_passes;
// Cycles past a run's budget into which the loop speed-up may skip passes, 0 by default. A
// caller that sets it promises that nothing but the processor acts on what it reads during
// that time, and takes a run that ends up to that far past its request.
extern int32_t z80_skip_horizon;
// Spends cycles as NOPs would: n = (cycles + 3) / 4 steps of R and 4n cycles of budget.
void z80_burn_cycles(int cycles);

// Copies the whole context record out (when destination is not NULL); returns its size.
int z80_copy_context_out(void *destination);
void z80_copy_context_in(const void *source);

unsigned z80_read_register(int number);
void z80_write_register(int number, unsigned value);

void z80_set_line(int line, int state);
void z80_set_acknowledge_callback(Z80AcknowledgeCallback callback);

// ---- Descriptive texts ----

constexpr int Z80_DESCRIBE_FLAGS = 64;
constexpr int Z80_DESCRIBE_NAME = 65;
constexpr int Z80_DESCRIBE_FAMILY = 66;
constexpr int Z80_DESCRIBE_VERSION = 67;
constexpr int Z80_DESCRIBE_SOURCE = 68;
constexpr int Z80_DESCRIBE_BANNER = 69;
constexpr int Z80_DESCRIBE_REGISTER_ORDER = 70;
constexpr int Z80_DESCRIBE_WINDOW_LAYOUT = 71;

extern const uint8_t z80_register_order[27];
extern const uint8_t z80_window_layout[20];

// Texts about a context (NULL: z80_context); a text stays valid for 32 further calls.
const char *z80_describe(const Z80Context *context, int request);
// Writes "$%02X" of the byte at pc into buffer and returns 1.
int z80_disassemble_byte(char *buffer, unsigned pc);

// ---- Memory pages the core touches directly ----

// The 64 KB address space in 64 pages of 1 KB. A bus owner may point a page's entry at 1 KB of
// plain memory that it would read (or write) exactly as its bus function does, with no side
// effect; the core then reads (writes) those bytes itself instead of calling the function. An
// entry of NULL, the state at start, keeps the call for that page. The memory must stay valid
// while its entry points at it; one block may back several pages (a mirror).
constexpr int Z80_PAGE_SHIFT = 10;
constexpr int Z80_PAGE_SIZE = 1 << Z80_PAGE_SHIFT;
constexpr int Z80_PAGE_COUNT = 0x10000 / Z80_PAGE_SIZE;
extern const uint8_t *z80_read_pages[Z80_PAGE_COUNT];
extern uint8_t *z80_write_pages[Z80_PAGE_COUNT];

// ---- Ports a repeating pass may use ----

// By a port's low byte (the console decodes no more): Z80_QUIET_READ where a read has no side
// effect and returns what the quiet state and the owner's inputs decide, those inputs staying
// fixed through a run and the runs that continue it (a controller, read on the side chosen
// last); Z80_QUIET_WRITE where a write changes nothing but the quiet state (the side). A pass
// that uses only such ports still repeats when it ends with the quiet state as it began. All
// 0 at start: every port access keeps the pass from being skipped.
constexpr uint8_t Z80_QUIET_READ = 0x01;
constexpr uint8_t Z80_QUIET_WRITE = 0x02;
extern uint8_t z80_quiet_ports[256];
// The owner's bytes that quiet ports read and write: z80_quiet_state_size of them, at most
// Z80_QUIET_STATE_MAX, from z80_quiet_state (NULL and 0 at start).
constexpr int Z80_QUIET_STATE_MAX = 8;
extern const uint8_t *z80_quiet_state;
extern int z80_quiet_state_size;

// ---- Bus functions, defined by the console (or a test), left to the linker ----

uint8_t tesquin_memory_read(uint16_t address);
void tesquin_memory_write(uint16_t address, uint8_t value);
uint8_t tesquin_port_read(uint16_t port);
void tesquin_port_write(uint16_t port, uint8_t value);
