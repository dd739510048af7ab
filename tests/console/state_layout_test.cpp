// The game state file's byte map, field by field at fixed offsets of the decompressed file:
// a save puts each machine value at its offset, and a file written by hand puts each offset's
// bytes into the machine. Every field holds a value of its own, so two fields that trade
// places show.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

#include "console/tesquin_state.h"
#include "console_fixture.h"

namespace {

// One field of the state file: where it sits, how wide it is, the value a test puts there, and the
// two functions that move that value into and out of the machine.
struct Field {
    const char *name;
    size_t offset; // in the decompressed file
    int width;     // bytes, little-endian
    // A value of its own for each field, so the test can tell if two fields trade places.
    uint64_t value;
    // Takes the value into the machine; each lambda captures nothing, so it converts to this plain
    // function pointer.
    void (*set)(uint64_t);
    // Reads the machine's current value back, widened to 64 bits.
    uint64_t (*get)();
};

// The register number is a template argument, so each instantiation is a plain function that fits
// Field's pointer types; the value is cut to unsigned.
template <int N> void set_cpu(uint64_t v) { z80_write_register(N, unsigned(v)); }
template <int N> uint64_t get_cpu() { return z80_read_register(N); }

// The CPU's register N sits in the N-th 8-byte slot from 17,489.
constexpr size_t cpu_slot(int number) { return 17489 + 8 * size_t(number - 1); }

// clang-format off
const Field fields[] = {
    {"first RAM byte",     8,     1, 0x61, [](uint64_t v) { tesquin_ram[0] = uint8_t(v); },     [] { return uint64_t(tesquin_ram[0]); }},
    {"last RAM byte",      1031,  1, 0x62, [](uint64_t v) { tesquin_ram[1023] = uint8_t(v); },  [] { return uint64_t(tesquin_ram[1023]); }},
    {"first VRAM byte",    1032,  1, 0x63, [](uint64_t v) { vdp_vram[0] = uint8_t(v); },        [] { return uint64_t(vdp_vram[0]); }},
    {"last VRAM byte",     17415, 1, 0x64, [](uint64_t v) { vdp_vram[16383] = uint8_t(v); },    [] { return uint64_t(vdp_vram[16383]); }},
    {"control pending",    17416, 1, 0x02, [](uint64_t v) { vdp_control_pending = uint8_t(v); }, [] { return uint64_t(vdp_control_pending); }},
    {"control latch",      17417, 1, 0xA5, [](uint64_t v) { vdp_control_latch = uint8_t(v); },  [] { return uint64_t(vdp_control_latch); }},
    {"read-ahead",         17418, 1, 0x3C, [](uint64_t v) { vdp_read_ahead = uint8_t(v); },     [] { return uint64_t(vdp_read_ahead); }},
    {"status",             17419, 1, 0x9F, [](uint64_t v) { vdp_status = uint8_t(v); },         [] { return uint64_t(vdp_status); }},
    {"register 0",         17420, 1, 0x10, [](uint64_t v) { vdp_registers[0] = uint8_t(v); },   [] { return uint64_t(vdp_registers[0]); }},
    {"register 1",         17421, 1, 0x11, [](uint64_t v) { vdp_registers[1] = uint8_t(v); },   [] { return uint64_t(vdp_registers[1]); }},
    {"register 2",         17422, 1, 0x12, [](uint64_t v) { vdp_registers[2] = uint8_t(v); },   [] { return uint64_t(vdp_registers[2]); }},
    {"register 3",         17423, 1, 0x13, [](uint64_t v) { vdp_registers[3] = uint8_t(v); },   [] { return uint64_t(vdp_registers[3]); }},
    {"register 4",         17424, 1, 0x14, [](uint64_t v) { vdp_registers[4] = uint8_t(v); },   [] { return uint64_t(vdp_registers[4]); }},
    {"register 5",         17425, 1, 0x15, [](uint64_t v) { vdp_registers[5] = uint8_t(v); },   [] { return uint64_t(vdp_registers[5]); }},
    {"register 6",         17426, 1, 0x16, [](uint64_t v) { vdp_registers[6] = uint8_t(v); },   [] { return uint64_t(vdp_registers[6]); }},
    {"register 7",         17427, 1, 0x17, [](uint64_t v) { vdp_registers[7] = uint8_t(v); },   [] { return uint64_t(vdp_registers[7]); }},
    {"mode",               17428, 1, 0x04, [](uint64_t v) { vdp_mode = uint8_t(v); },           [] { return uint64_t(vdp_mode); }},
    {"interrupt output",   17429, 1, 0x01, [](uint64_t v) { vdp_interrupt_output = uint8_t(v); }, [] { return uint64_t(vdp_interrupt_output); }},
    {"VRAM address",       17430, 2, 0x2B7E, [](uint64_t v) { vdp_address = uint16_t(v); },     [] { return uint64_t(vdp_address); }},
    {"name base",          17432, 8, 0x0000000000003800, [](uint64_t v) { vdp_name_base = v; },   [] { return vdp_name_base; }},
    {"pattern base",       17440, 8, 0x0102030405060708, [](uint64_t v) { vdp_pattern_base = v; }, [] { return vdp_pattern_base; }},
    {"colour base",        17448, 8, 0x0000000000002000, [](uint64_t v) { vdp_color_base = v; },  [] { return vdp_color_base; }},
    {"sprite attributes",  17456, 8, 0x0000000000001B00, [](uint64_t v) { vdp_sprite_attribute_base = v; }, [] { return vdp_sprite_attribute_base; }},
    {"sprite patterns",    17464, 8, 0x0000000000001800, [](uint64_t v) { vdp_sprite_pattern_base = v; },   [] { return vdp_sprite_pattern_base; }},
    {"pattern mask",       17472, 8, 0x0000000000001FFF, [](uint64_t v) { vdp_pattern_mask = v; }, [] { return vdp_pattern_mask; }},
    {"colour mask",        17480, 8, 0x00000000000007FF, [](uint64_t v) { vdp_color_mask = v; },   [] { return vdp_color_mask; }},
    {"controller mode",    17488, 1, 0x03, [](uint64_t v) { tesquin_controller_mode = uint8_t(v); }, [] { return uint64_t(tesquin_controller_mode); }},
    {"PC",   cpu_slot(Z80_REG_PC),   8, 0x8123, set_cpu<Z80_REG_PC>,   get_cpu<Z80_REG_PC>},
    {"SP",   cpu_slot(Z80_REG_SP),   8, 0x73F0, set_cpu<Z80_REG_SP>,   get_cpu<Z80_REG_SP>},
    {"AF",   cpu_slot(Z80_REG_AF),   8, 0x5AC3, set_cpu<Z80_REG_AF>,   get_cpu<Z80_REG_AF>},
    {"HL'",  cpu_slot(Z80_REG_HL_ALT), 8, 0xBEEF, set_cpu<Z80_REG_HL_ALT>, get_cpu<Z80_REG_HL_ALT>},
    {"R",    cpu_slot(Z80_REG_R),    8, 0xB7,   set_cpu<Z80_REG_R>,    get_cpu<Z80_REG_R>},
    {"I",    cpu_slot(Z80_REG_I),    8, 0x3F,   set_cpu<Z80_REG_I>,    get_cpu<Z80_REG_I>},
    {"IM",   cpu_slot(Z80_REG_IM),   8, 0x02,   set_cpu<Z80_REG_IM>,   get_cpu<Z80_REG_IM>},
    {"IFF2", cpu_slot(Z80_REG_IFF2), 8, 0x01,   set_cpu<Z80_REG_IFF2>, get_cpu<Z80_REG_IFF2>},
    {"cycle carry",        17681, 4, 0x5B, [](uint64_t v) { tesquin_cycle_carry = int32_t(v); }, [] { return uint64_t(tesquin_cycle_carry); }},
};
// clang-format on

uint64_t get_le(const uint8_t *in, int width) {
    // Builds the value from the highest byte down: bytes 7E 2B at width 2 give 0x2B after the
    // first step and 0x2B7E after the second.
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; i--)
        v = v << 8 | in[i];
    return v;
}

// Writes the lowest byte first: 0x2B7E at width 2 puts 0x7E at out[0] and 0x2B at out[1].
void put_le(uint8_t *out, uint64_t v, int width) {
    for (int i = 0; i < width; i++)
        out[i] = uint8_t(v >> (8 * i));
}

// Gives each test its own temporary file name, which the save writes to and the load reads from.
class StateLayoutTest : public ConsoleTest {
  protected:
    std::string path;
    void SetUp() override {
        ConsoleTest::SetUp();
        // mkstemp rewrites the X's in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/ombrel-layout-XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        // Only the name is kept; the descriptor is closed because save and load open the file by
        // path themselves.
        close(fd);
        path = pattern;
    }
    // Removes the file whether or not the test passed.
    void TearDown() override { unlink(path.c_str()); }
};

// The decompressed content of the file at path; empty when it cannot be read.
std::vector<uint8_t> gunzip(const std::string &path) {
    // gzread also passes through a file that is not gzip as it stands, so the caller sees the same
    // bytes either way.
    std::vector<uint8_t> bytes;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return bytes;
    uint8_t buffer[4096];
    int got;
    // Stops at 0 (end of data) or -1 (error); whatever was read before that is kept.
    while ((got = gzread(in, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    gzclose(in);
    return bytes;
}

// Sets every field to its value, then saves, then finds each value again at its offset in the
// decompressed file.
TEST_F(StateLayoutTest, SaveWritesEachFieldAtItsOffset) {
    for (const Field &f : fields)
        f.set(f.value);
    ASSERT_EQ(tesquin_state_save(path.c_str()), 0);
    const std::vector<uint8_t> file = gunzip(path);
    // 17,685 bytes: the 17,681 bytes before the cycle carry plus the carry's 4 bytes.
    ASSERT_EQ(file.size(), 17685u);
    // The magic's bytes in the order the file stores them, followed by four zero bytes.
    const uint8_t magic[8] = {'r', 'b', 'm', 'O', 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(magic, magic + 8, file.begin()));
    for (const Field &f : fields)
        EXPECT_EQ(get_le(&file[f.offset], f.width), f.value) << f.name << " at " << f.offset;
}

// Writes the bytes as a gzip stream; gzclose returning Z_OK means the stream's end was written.
void write_gzip(const std::string &path, const std::vector<uint8_t> &file) {
    gzFile out = gzopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // gzwrite returns how many uncompressed bytes it accepted, so anything less than the full size
    // is a failed write.
    ASSERT_EQ(gzwrite(out, file.data(), unsigned(file.size())), int(file.size()));
    ASSERT_EQ(gzclose(out), Z_OK);
}

// Builds the file by hand: zeros everywhere except the magic and the fields, then checks that the
// load puts each value into the machine.
TEST_F(StateLayoutTest, LoadTakesEachFieldFromItsOffset) {
    std::vector<uint8_t> file(17685, 0);
    const uint8_t magic[8] = {'r', 'b', 'm', 'O', 0, 0, 0, 0};
    std::copy(magic, magic + 8, file.begin());
    for (const Field &f : fields)
        put_le(&file[f.offset], f.value, f.width);
    write_gzip(path, file);

    ASSERT_EQ(tesquin_state_load(path.c_str()), 0);
    for (const Field &f : fields)
        EXPECT_EQ(f.get(), f.value) << f.name << " from " << f.offset;
    // The interrupt output field holds 0x01, so the NMI level after the load has to be 1.
    EXPECT_EQ(tesquin_nmi_level, 1u) << "the NMI level follows the interrupt output in the file";
}

// Files of 17,681 bytes end before the cycle carry: every other field loads from its offset
// and the carry is 0. A carry of a whole slice or more (228 cycles) is brought back to 0.
TEST_F(StateLayoutTest, FilesWithoutOrWithAnImpossibleCarry) {
    // size picks the file's length; carry is the 4-byte value written at 17,681 when the file
    // reaches that far; loaded is the carry expected after the load.
    const struct Case {
        const char *name;
        size_t size;
        uint32_t carry; // in the file, when it has the field
        int32_t loaded;
    } cases[] = {
        {"file without the carry", 17681, 0, 0},
        {"carry 227", 17685, 227, 227},
        {"carry 228", 17685, 228, 0},
        {"carry 0xFFFFFFFF", 17685, 0xFFFFFFFF, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file(c.size, 0);
        const uint8_t magic[8] = {'r', 'b', 'm', 'O', 0, 0, 0, 0};
        std::copy(magic, magic + 8, file.begin());
        // Skips any field that does not fit: in a 17,681-byte file the carry would end at 17,685,
        // so only the carry is left out.
        for (const Field &f : fields)
            if (f.offset + size_t(f.width) <= c.size) put_le(&file[f.offset], f.value, f.width);
        // Writes the carry from the case over the field table's own value for it.
        if (c.size > 17681) put_le(&file[17681], c.carry, 4);
        write_gzip(path, file);
        // The carry starts at 17 and no case expects 17, so a load that left the carry untouched
        // would fail the check.
        tesquin_cycle_carry = 17;
        ASSERT_EQ(tesquin_state_load(path.c_str()), 0);
        // 227 stays 227; 228 is a whole slice and becomes 0, and so does 0xFFFFFFFF.
        EXPECT_EQ(tesquin_cycle_carry, c.loaded);
        // IFF2 (0x01) and the colour mask (0x7FF) come before the carry in the file, so they have
        // to load even when the carry is missing.
        EXPECT_EQ(z80_read_register(Z80_REG_IFF2), 1u) << "the fields before it";
        EXPECT_EQ(vdp_color_mask, 0x7FFu);
    }
}

} // namespace
