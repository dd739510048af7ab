// console/tesquin.cpp: the machine's memories, bus, cartridge slot, reset, seasonal
// cartridge and frame sequence.
#include "console/tesquin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/psg.h"
#include "cpu/z80.h"

#include "console/roms/roms.h"

uint8_t *tesquin_ram;
uint8_t *tesquin_cartridge;
uint8_t tesquin_controller_mode;
uint32_t tesquin_nmi_level;
uint32_t tesquin_controller_word;
int16_t *tesquin_sound_buffer;
uint32_t tesquin_nmi_count;
int32_t tesquin_cycle_carry;
bool tesquin_skip_across_lines = true;

// Cycle of the frame at which the CPU slice in progress began: its place in the frame plus the
// carry the CPU had already run into it.
static int32_t tesquin_slice_origin;

// What the CPU reads, by 1 KB page of its address space: the ROM, the open gap (0xFF), the RAM
// mirrored eight times and the cartridge; it writes the RAM pages only. The core reads and
// writes these pages itself; the bus functions below go through the same tables. Set up once
// the memories exist.
constexpr int TESQUIN_PAGE_SIZE = Z80_PAGE_SIZE;
static_assert(TESQUIN_RAM_SIZE == TESQUIN_PAGE_SIZE, "each RAM page is the whole RAM");
static uint8_t tesquin_open_bus[TESQUIN_PAGE_SIZE];

static void tesquin_map_pages() {
    memset(tesquin_open_bus, 0xFF, sizeof tesquin_open_bus);
    for (int page = 0; page < Z80_PAGE_COUNT; page++) {
        const unsigned address = unsigned(page) * TESQUIN_PAGE_SIZE;
        z80_write_pages[page] = nullptr;
        if (address & 0x8000) {
            z80_read_pages[page] = tesquin_cartridge + (address & 0x7FFF);
        } else if (address < 0x2000) {
            z80_read_pages[page] = tesquin_bios + address;
        } else if (address >= 0x6000) {
            z80_read_pages[page] = tesquin_ram;
            z80_write_pages[page] = tesquin_ram;
        } else {
            z80_read_pages[page] = tesquin_open_bus;
        }
    }
}

// Which ports a repeating pass may use (see the bus functions below): reading a controller
// depends only on the side last chosen, the controller word being set between frames; choosing
// a side changes only the mode; the ports that decode nothing read 0xFF and take writes
// without effect. The video chip and the sound chip act on every access.
static void tesquin_map_ports() {
    for (int port = 0; port < 256; port++) {
        const uint8_t kind = uint8_t(port & 0xE0);
        uint8_t quiet = 0;
        if (kind != TESQUIN_PORTS_VDP) quiet |= Z80_QUIET_READ;
        if (kind != TESQUIN_PORTS_VDP && kind != TESQUIN_PORTS_SOUND_CONTROLLERS)
            quiet |= Z80_QUIET_WRITE;
        z80_quiet_ports[port] = quiet;
    }
    z80_quiet_state = &tesquin_controller_mode;
    z80_quiet_state_size = sizeof tesquin_controller_mode;
}

TesquinDate tesquin_local_date() {
    const time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) return {0, 0};
    return {local.tm_mon + 1, local.tm_mday};
}

TesquinDateSource tesquin_date_source = tesquin_local_date;

int tesquin_init() {
    z80_build_flag_tables();
    if (tesquin_ram && vdp_vram && tesquin_cartridge && vdp_sprite_flags) {
        tesquin_eject(); // already set up: memories are allocated once and kept
        return 0;
    }
    // All four are requested before any is tested.
    tesquin_ram = static_cast<uint8_t *>(malloc(TESQUIN_RAM_SIZE));
    vdp_vram = static_cast<uint8_t *>(malloc(VDP_VRAM_SIZE));
    tesquin_cartridge = static_cast<uint8_t *>(malloc(TESQUIN_CARTRIDGE_SIZE));
    vdp_sprite_flags = static_cast<uint8_t *>(malloc(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT));
    if (!tesquin_ram || !vdp_vram || !tesquin_cartridge || !vdp_sprite_flags) return -1;
    tesquin_map_pages();
    tesquin_map_ports();
    memset(tesquin_ram, 0, TESQUIN_RAM_SIZE);
    memset(vdp_vram, 0, VDP_VRAM_SIZE);
    memset(tesquin_cartridge, 0xFF, TESQUIN_CARTRIDGE_SIZE);
    memset(vdp_sprite_flags, 0, VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
    tesquin_eject();
    return 0;
}

uint8_t *tesquin_cartridge_buffer() { return tesquin_cartridge; }

void tesquin_holiday_cartridge() {
    const TesquinDate date = tesquin_date_source ? tesquin_date_source() : tesquin_local_date();
    if (date.month == 12 && date.day >= 21 && date.day <= 28)
        memcpy(tesquin_cartridge_buffer(), tesquin_holiday_image, TESQUIN_HOLIDAY_SIZE);
}

void tesquin_eject() {
    memset(tesquin_cartridge, 0xFF, TESQUIN_CARTRIDGE_SIZE);
    tesquin_holiday_cartridge();
    tesquin_reset();
}

int tesquin_load(const uint8_t *data, size_t length) {
    if (!tesquin_cartridge) {
        fprintf(stderr, "%s:%d: assertion failed: cart\n", __FILE__, __LINE__);
        abort();
    }
    if (!data) length = 0;
    memset(tesquin_cartridge, 0xFF, TESQUIN_CARTRIDGE_SIZE);
    // A longer image is cut at 32 KB; a shorter one leaves 0xFF behind it.
    if (length > TESQUIN_CARTRIDGE_SIZE) length = TESQUIN_CARTRIDGE_SIZE;
    if (length) memcpy(tesquin_cartridge, data, length);
    const uint8_t a = tesquin_cartridge[0], b = tesquin_cartridge[1];
    if ((a == 0xAA && b == 0x55) || (a == 0x55 && b == 0xAA)) {
        tesquin_reset();
        return 0;
    }
    tesquin_eject();
    return -1;
}

void tesquin_reset() {
    vdp_reset_state();
    tesquin_nmi_level = 0;
    tesquin_controller_mode = 0;
    memset(tesquin_ram, 0, TESQUIN_RAM_SIZE);
    memset(vdp_vram, 0, VDP_VRAM_SIZE);
    memset(vdp_sprite_flags, 0, VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    tesquin_cycle_carry = 0;
    z80_reset_context(nullptr);
}

void tesquin_set_nmi_level(int level) {
    if (level && !tesquin_nmi_level) {
        z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
        z80_set_line(Z80_LINE_NMI, Z80_LINE_CLEAR);
        tesquin_nmi_count++;
    }
    tesquin_nmi_level = static_cast<uint32_t>(level);
}

// Runs the CPU for the slice of the frame from cycle start, cycles long. The CPU finishes its
// last instruction past the slice's end; the slice after it is shorter by that excess, so the
// CPU keeps the console's time over any number of slices and frames.
// A slice that the CPU has already run past (its repeating passes were skipped beyond the
// lines before, see horizon) only passes its time on.
static int tesquin_run_slice(int32_t start, int cycles, int horizon) {
    tesquin_slice_origin = start + tesquin_cycle_carry;
    const int request = cycles - tesquin_cycle_carry;
    if (request <= 0) {
        tesquin_cycle_carry = -request;
        return 0;
    }
    // Between the slices of a frame nothing but the CPU touches its memory; between frames
    // anything may have (a state load, a test).
    z80_skip_horizon = tesquin_skip_across_lines ? horizon : 0;
    const int used = start == 0 ? z80_run(request) : z80_run_on(request);
    z80_skip_horizon = 0;
    tesquin_cycle_carry = used - request;
    return used;
}

int tesquin_run_frame(Pixel555 *video) {
    // A pass that touches nothing changes nothing the lines are drawn from, so the CPU may skip
    // such passes up to the vertical blank, where the frame interrupt comes; the lines it ran
    // past are drawn all the same.
    for (int line = 0; line < VDP_SCREEN_HEIGHT; line++) {
        tesquin_run_slice(line * TESQUIN_CYCLES_PER_LINE, TESQUIN_CYCLES_PER_LINE,
                          (VDP_SCREEN_HEIGHT - 1 - line) * TESQUIN_CYCLES_PER_LINE);
        if (video) vdp_render(video, line);
    }
    vdp_status |= VDP_STATUS_INTERRUPT;
    const uint8_t out = (vdp_registers[1] & 0x20) ? 1 : 0;
    if (out != vdp_interrupt_output) {
        vdp_interrupt_output = out;
        tesquin_set_nmi_level(out);
    }
    const int used =
        tesquin_run_slice(VDP_SCREEN_HEIGHT * TESQUIN_CYCLES_PER_LINE, TESQUIN_VBLANK_CYCLES, 0);
    tesquin_slice_origin = TESQUIN_CYCLES_PER_FRAME;
    return used;
}

int32_t tesquin_frame_cycle() { return tesquin_slice_origin + z80_cycles_run(); }

void tesquin_frame(Pixel555 *video, int16_t *sound) {
    // Sound is rendered as the frame runs: each write to the sound chip first brings the
    // samples up to its cycle with the state before it.
    tesquin_sound_buffer = sound;
    psg_state.generated = 0;
    tesquin_run_frame(video);
    psg_sync(PSG_POSITION_END);
    tesquin_sound_buffer = nullptr;
}

// The sample of this frame's sound that a write at the present cycle first changes.
static int tesquin_sound_position() {
    const int32_t cycle = tesquin_frame_cycle();
    if (cycle <= 0) return 0;
    if (cycle >= TESQUIN_CYCLES_PER_FRAME) return TESQUIN_SAMPLES_PER_FRAME;
    return int(cycle * TESQUIN_SAMPLES_PER_FRAME / TESQUIN_CYCLES_PER_FRAME);
}

// ---- Bus ----

uint8_t tesquin_memory_read(uint16_t address) {
    return z80_read_pages[address / TESQUIN_PAGE_SIZE][address % TESQUIN_PAGE_SIZE];
}

void tesquin_memory_write(uint16_t address, uint8_t value) {
    // Only the work RAM is writable; the ROM, the gap and the cartridge ignore writes.
    if ((address & 0xE000) == 0x6000) tesquin_ram[address & 0x3FF] = value;
}

uint8_t tesquin_port_read(uint16_t port) {
    switch (port & 0xE0) {
    case TESQUIN_PORTS_VDP: return (port & 1) ? vdp_status_read() : vdp_data_read();
    case TESQUIN_PORTS_SOUND_CONTROLLERS: {
        // Port bit 1 picks the controller, the mode its half. The console reads controllers
        // inverted: a pressed input reads 0, and bit 7 always reads 0.
        const unsigned shift = ((port & 2) ? 16 : 0) + (tesquin_controller_mode ? 8 : 0);
        const uint8_t byte = static_cast<uint8_t>(tesquin_controller_word >> shift);
        return static_cast<uint8_t>(~byte & 0x7F);
    }
    default: return 0xFF;
    }
}

void tesquin_port_write(uint16_t port, uint8_t value) {
    switch (port & 0xE0) {
    case TESQUIN_PORTS_KEYPAD_MODE: tesquin_controller_mode = 0; break;
    case TESQUIN_PORTS_VDP:
        if (port & 1)
            vdp_control_write(value);
        else
            vdp_data_write(value);
        break;
    case TESQUIN_PORTS_JOYSTICK_MODE: tesquin_controller_mode = 1; break;
    case TESQUIN_PORTS_SOUND_CONTROLLERS:
        if (tesquin_sound_buffer) psg_render_until(tesquin_sound_position());
        psg_write(0, value);
        break;
    default: break;
    }
}
