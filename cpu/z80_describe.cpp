// cpu/z80_describe.cpp: descriptive texts about a context for a debugger display, and the
// one-byte disassembler.
//
// z80_describe formats into one of 32 rotating buffers, so a text stays valid for 32 further
// calls; the name, family, version, source and banner requests return constants.
#include "cpu/z80_internal.h"

#include <cstdio>

// Handed out unchanged, cast to a char pointer, by the register-order request of z80_describe, so
// its bytes are not text.
const uint8_t z80_register_order[27] = {
    1,  2,  3,  4,  5,  6,   255, 7,  8,  9,  10, 11, 12, 255,
    13, 14, 15, 16, 17, 255, 19,  20, 21, 22, 23, 24, 0,
};

// Five boxes of {x, y, width, height} on an 80-column text screen.
const uint8_t z80_window_layout[20] = {
    27, 0, 53, 4, 0, 0, 26, 22, 27, 5, 53, 8, 27, 14, 53, 8, 0, 23, 80, 1,
};

namespace {

constexpr int BUFFER_COUNT = 32;
constexpr int BUFFER_SIZE = 48;
// Every formatted text lives in one of these rows. snprintf caps each at 48 bytes, which is more
// than the longest register text needs.
char buffers[BUFFER_COUNT][BUFFER_SIZE];
// Index of the row last handed out. It is advanced before use, so the first call fills row 1, and
// row 0 comes round on the 32nd call.
int buffer_counter;

// Ties a request number to its format and to a member pointer into Z80Context, so one loop serves
// all twelve register pairs.
struct PairText {
    int number;
    const char *format;
    Z80Pair Z80Context::*pair;
};

// Searched linearly by describe_register; a request absent here falls through to its switch.
const PairText pair_texts[] = {
    {Z80_REG_PC, "PC:%04X", &Z80Context::pc},
    {Z80_REG_SP, "SP:%04X", &Z80Context::sp},
    {Z80_REG_AF, "AF:%04X", &Z80Context::af},
    {Z80_REG_BC, "BC:%04X", &Z80Context::bc},
    {Z80_REG_DE, "DE:%04X", &Z80Context::de},
    {Z80_REG_HL, "HL:%04X", &Z80Context::hl},
    {Z80_REG_IX, "IX:%04X", &Z80Context::ix},
    {Z80_REG_IY, "IY:%04X", &Z80Context::iy},
    {Z80_REG_AF_ALT, "AF'%04X", &Z80Context::af_alt},
    {Z80_REG_BC_ALT, "BC'%04X", &Z80Context::bc_alt},
    {Z80_REG_DE_ALT, "DE'%04X", &Z80Context::de_alt},
    {Z80_REG_HL_ALT, "HL'%04X", &Z80Context::hl_alt},
};

// Writes at most BUFFER_SIZE bytes into out. An unmatched request leaves out as the caller set it,
// which is empty.
void describe_register(char *out, const Z80Context &c, int request) {
    for (const PairText &t : pair_texts) {
        if (t.number == request) {
            std::snprintf(out, BUFFER_SIZE, t.format, unsigned((c.*t.pair).w.l));
            return;
        }
    }
    switch (request) {
    case Z80_REG_R:
        // Only the low 7 bits of r count here, since r is incremented as a whole byte (HALT adds n
        // at once); bit 7 comes from r_bit7. For example, r 0xFF with r_bit7 0x00 shows R:7F.
        std::snprintf(out, BUFFER_SIZE, "R:%02X", unsigned((c.r & 0x7F) | (c.r_bit7 & 0x80)));
        break;
    case Z80_REG_I: std::snprintf(out, BUFFER_SIZE, "I:%02X", unsigned(c.i)); break;
    case Z80_REG_IM: std::snprintf(out, BUFFER_SIZE, "IM:%X", unsigned(c.interrupt_mode)); break;
    case Z80_REG_IFF1: std::snprintf(out, BUFFER_SIZE, "IFF1:%X", unsigned(c.iff1)); break;
    case Z80_REG_IFF2: std::snprintf(out, BUFFER_SIZE, "IFF2:%X", unsigned(c.iff2)); break;
    case Z80_REG_HALT: std::snprintf(out, BUFFER_SIZE, "HALT:%X", unsigned(c.halted)); break;
    case Z80_REG_NMI: std::snprintf(out, BUFFER_SIZE, "NMI:%X", unsigned(c.nmi_state)); break;
    case Z80_REG_IRQ: std::snprintf(out, BUFFER_SIZE, "IRQ:%X", unsigned(c.irq_state)); break;
    default: {
        // DC0 to DC3 only for devices that the current context has installed.
        int n = request - Z80_REG_DC0;
        if (n >= 0 && n < Z80_MAX_DEVICES && z80_context.device_count > n)
            std::snprintf(out, BUFFER_SIZE, "DC%d:%X", n, unsigned(c.device_state[n]));
        break;
    }
    }
}

} // namespace

const char *z80_describe(const Z80Context *context, int request) {
    // A null context selects the live global one.
    const Z80Context &c = context != nullptr ? *context : z80_context;
    buffer_counter = (buffer_counter + 1) % BUFFER_COUNT;
    char *out = buffers[buffer_counter];
    out[0] = '\0';

    // Assumes every register request number lies from Z80_REG_PC to Z80_REG_DC3; an unknown number
    // inside that range gives the empty text.
    if (request >= Z80_REG_PC && request <= Z80_REG_DC3) {
        describe_register(out, c, request);
        return out;
    }
    switch (request) {
    case Z80_DESCRIBE_FLAGS: {
        // Bit 7 prints first. For example, F 0x41 gives ".Z.....C".
        static const char letters[] = "SZ5H3PNC";
        uint8_t f = c.af.b.l;
        for (int bit = 0; bit < 8; ++bit)
            out[bit] = (f & (0x80 >> bit)) ? letters[bit] : '.';
        out[8] = '\0';
        return out;
    }
    // These constants stay valid indefinitely, even though a buffer row was still used up.
    case Z80_DESCRIBE_NAME: return "Z80";
    case Z80_DESCRIBE_FAMILY: return "Zilog Z80";
    case Z80_DESCRIBE_VERSION: return "3.4";
    case Z80_DESCRIBE_SOURCE: return "cpu/z80";
    case Z80_DESCRIBE_BANNER: return "Z80 core 3.4: table-driven Zilog Z80 with undocumented flags";
    case Z80_DESCRIBE_REGISTER_ORDER: return reinterpret_cast<const char *>(z80_register_order);
    case Z80_DESCRIBE_WINDOW_LAYOUT: return reinterpret_cast<const char *>(z80_window_layout);
    default: return out;
    }
}

int z80_disassemble_byte(char *buffer, unsigned pc) {
    // Needs a 4-byte buffer for "$", two hex digits and the terminator. It calls
    // tesquin_memory_read directly, bypassing the page map and z80_bus_touched, and always reports
    // a length of 1.
    std::snprintf(buffer, 4, "$%02X", unsigned(tesquin_memory_read(uint16_t(pc))));
    return 1;
}
