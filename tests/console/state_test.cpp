// The game state file: a freeze and defrost resumes a game exactly, the file layout (plain
// and gzip, the magic's byte order), and the sound handling of bad files and failed saves.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "console/tesquin_state.h"
#include "console_fixture.h"
#include "test_cartridge.h"

namespace {

class StateTest : public ConsoleTest {
  protected:
    std::string dir;
    void SetUp() override {
        ConsoleTest::SetUp();
        char pattern[] = "/tmp/ombrel-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        for (const std::string &name : files_in_dir())
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    std::vector<std::string> files_in_dir() const {
        std::vector<std::string> names;
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
    std::string path(const char *name) const { return dir + "/" + name; }
};

// Everything a state holds plus what it must leave alone, for before/after comparisons.
struct Snapshot {
    std::vector<uint8_t> image;
    uint32_t nmi_level;
    bool operator==(const Snapshot &o) const {
        return image == o.image && nmi_level == o.nmi_level;
    }
};

Snapshot snapshot() {
    Snapshot s;
    s.image.resize(TESQUIN_STATE_SIZE);
    tesquin_state_capture(reinterpret_cast<TesquinStateImage *>(s.image.data()));
    s.nmi_level = tesquin_nmi_level;
    return s;
}

void write_bytes(const std::string &p, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    fclose(f);
}

std::vector<uint8_t> gzip_bytes(const std::vector<uint8_t> &plain) {
    uLongf size = compressBound(uLong(plain.size())) + 32;
    std::vector<uint8_t> out(size);
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef *>(plain.data());
    z.avail_in = uInt(plain.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<Pixel555> run_frames(int n) {
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    for (int i = 0; i < n; i++)
        tesquin_frame(video.data(), sound.data());
    return video;
}

TEST_F(StateTest, DefrostThenRunEqualsAStraightRun) {
    const auto rom = read_file(testdata_path("cartridges/libcv/stars.rom"));
    ASSERT_FALSE(rom.empty()) << "missing test material";
    ASSERT_EQ(tesquin_load(rom.data(), rom.size()), 0);
    run_frames(90);
    ASSERT_EQ(tesquin_state_save(path("Game State.frz").c_str()), 0);
    const auto straight_picture = run_frames(60);
    const Snapshot straight = snapshot();

    ASSERT_EQ(tesquin_state_load(path("Game State.frz").c_str()), 0);
    const auto resumed_picture = run_frames(60);
    const Snapshot resumed = snapshot();
    EXPECT_TRUE(straight == resumed) << "RAM, VRAM, video chip or CPU registers differ";
    EXPECT_TRUE(straight_picture == resumed_picture);
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"Game State.frz"}) << "no temporary left";
}

TEST_F(StateTest, UncompressedFileLoadsAndSwappedMagicIsRefused) {
    ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(true)), 0);
    run_frames(3);
    const Snapshot frozen = snapshot();
    write_bytes(path("plain.frz"), frozen.image);
    std::vector<uint8_t> swapped = frozen.image;
    const uint8_t other_order[8] = {'O', 'm', 'b', 'r', 0, 0, 0, 0};
    std::copy(std::begin(other_order), std::end(other_order), swapped.begin());
    write_bytes(path("swapped.frz"), gzip_bytes(swapped));
    EXPECT_EQ(frozen.image[0], 'r');
    EXPECT_EQ(frozen.image[3], 'O');

    run_frames(5);
    const Snapshot later = snapshot();
    EXPECT_EQ(tesquin_state_load(path("swapped.frz").c_str()), -1);
    EXPECT_TRUE(snapshot() == later);
    EXPECT_EQ(tesquin_state_load(path("plain.frz").c_str()), 0);
    EXPECT_TRUE(snapshot().image == frozen.image);
}

// A short, long, truncated, corrupt, empty, missing or foreign file gives -1 and leaves the
// machine exactly as it was: the whole file is read and checked before anything is touched.
TEST_F(StateTest, BadFilesLeaveTheMachineAlone) {
    ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(true)), 0);
    run_frames(2);
    std::vector<uint8_t> good = snapshot().image;
    // RAM and VRAM that differ from the machine's; the rest as frozen.
    for (size_t i = 8; i < offsetof(TesquinStateImage, control_pending); i++)
        good[i] = uint8_t(i * 13 + 5);

    std::vector<uint8_t> corrupt = gzip_bytes(good);
    corrupt[corrupt.size() / 2] ^= 0x5A;
    std::vector<uint8_t> crc_wrong = gzip_bytes(good);
    crc_wrong[crc_wrong.size() - 6] ^= 0x01; // the stored CRC-32
    const std::vector<uint8_t> whole = gzip_bytes(good);
    const std::vector<uint8_t> truncated(whole.begin(), whole.begin() + long(whole.size() - 12));
    const std::vector<uint8_t> short_plain(good.begin(), good.end() - 1);
    std::vector<uint8_t> long_plain = good;
    long_plain.push_back(0);

    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"one byte short", gzip_bytes(short_plain)},
                 {"one byte long", gzip_bytes(long_plain)},
                 {"short uncompressed", short_plain},
                 {"truncated stream", truncated},
                 {"corrupt deflate data", corrupt},
                 {"wrong CRC", crc_wrong},
                 {"empty", {}},
                 {"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 8)}};
    const Snapshot before = snapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path("bad.frz"), c.bytes);
        EXPECT_EQ(tesquin_state_load(path("bad.frz").c_str()), -1);
        EXPECT_TRUE(snapshot() == before);
    }
    EXPECT_EQ(tesquin_state_load(path("missing.frz").c_str()), -1);
    EXPECT_EQ(tesquin_state_load(dir.c_str()), -1);
    EXPECT_EQ(tesquin_state_load(nullptr), -1);
    EXPECT_TRUE(snapshot() == before);
    // The same bytes, complete, do load.
    write_bytes(path("good.frz"), whole);
    EXPECT_EQ(tesquin_state_load(path("good.frz").c_str()), 0);
    EXPECT_TRUE(snapshot().image == good);
}

// Values that could index outside memory are brought into range; the derived values stay as
// the file has them, and the machine then runs clean.
TEST_F(StateTest, HostileStateRunsClean) {
    ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(true)), 0);
    run_frames(2);
    std::vector<uint8_t> bytes = snapshot().image;
    auto *m = reinterpret_cast<TesquinStateImage *>(bytes.data());
    m->address[0] = m->address[1] = 0xFF;
    m->interrupt_output = 0x7F;
    m->mode = 7;
    m->controller_mode = 0x55;
    memset(m->registers, 0xFF, sizeof m->registers);
    memset(m->name_base, 0xFF, 8 * 7); // all five bases and both masks
    m->pattern_base[7] = 0x12;
    memset(m->cpu[Z80_REG_IM - 1], 0xFF, 8);
    m->cpu[Z80_REG_IFF1 - 1][0] = 1;
    m->cpu[Z80_REG_IRQ - 1][0] = 3; // a raised maskable line with no acknowledge callback
    m->cpu[Z80_REG_HALT - 1][0] = 0xFF;
    memset(m->cpu[Z80_REG_DC0 - 1], 0xFF, 8 * 4);
    write_bytes(path("hostile.frz"), gzip_bytes(bytes));

    ASSERT_EQ(tesquin_state_load(path("hostile.frz").c_str()), 0);
    EXPECT_EQ(vdp_address, 0x3FFF);
    EXPECT_EQ(vdp_interrupt_output, 1);
    EXPECT_EQ(tesquin_nmi_level, 1u);
    EXPECT_EQ(vdp_mode, 7);
    EXPECT_EQ(vdp_pattern_base, 0x12FFFFFFFFFFFFFFull) << "derived values are not recomputed";
    EXPECT_EQ(vdp_color_mask, ~0ull);
    EXPECT_EQ(vdp_registers[1], 0xFF);
    for (uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(4), uint8_t(7)}) {
        vdp_mode = mode;
        run_frames(2);
        tesquin_port_read(0xBE);
        tesquin_port_write(0xBE, 0x00);
    }
    EXPECT_LE(vdp_address, 0x3FFF);
}

// The NMI edge detector takes the restored output as its level without a pulse: a game frozen
// with the output low keeps receiving its NMIs after a defrost.
TEST_F(StateTest, DefrostSetsTheNmiLevelWithoutAPulse) {
    ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(false)), 0);
    run_frames(3); // no status read: output and level stay high
    ASSERT_EQ(tesquin_nmi_level, 1u);
    ASSERT_EQ(tesquin_state_save(path("high.frz").c_str()), 0);
    const Snapshot high = snapshot();

    ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(true)), 0);
    run_frames(3); // the handler reads the status: output low between frames
    ASSERT_EQ(vdp_interrupt_output, 0);
    ASSERT_EQ(tesquin_state_save(path("low.frz").c_str()), 0);
    // The running game is caught with its output high, its status not yet read.
    vdp_status |= VDP_STATUS_INTERRUPT;
    vdp_interrupt_output = 1;
    tesquin_nmi_level = 1;

    const uint32_t before = tesquin_nmi_count;
    ASSERT_EQ(tesquin_state_load(path("low.frz").c_str()), 0);
    EXPECT_EQ(tesquin_nmi_level, 0u);
    run_frames(5);
    EXPECT_EQ(tesquin_nmi_count - before, 5u) << "the frozen game keeps its NMIs";

    // Restoring an output that is high while the level is low takes no NMI: the machine is
    // exactly the file's.
    ASSERT_EQ(tesquin_nmi_level, 0u);
    const uint32_t pulses = tesquin_nmi_count;
    ASSERT_EQ(tesquin_state_load(path("high.frz").c_str()), 0);
    EXPECT_EQ(tesquin_nmi_count, pulses) << "the load itself is no rise";
    EXPECT_TRUE(snapshot() == high);
}

// A file whose NMI or interrupt-request slot is set loads without an interrupt being taken:
// PC, SP and RAM are the file's; the NMI line keeps the file's level and the request is
// cleared, so a handler is not entered after the load, with interrupts enabled in mode 1.
TEST_F(StateTest, InterruptSlotsLoadWithoutAnInterrupt) {
    ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(true)), 0);
    run_frames(3);
    std::vector<uint8_t> bytes = snapshot().image;
    auto *m = reinterpret_cast<TesquinStateImage *>(bytes.data());
    m->registers[1] = 0xC0; // frame interrupt off: nothing else may enter the handler
    m->status = 0;
    m->interrupt_output = 0;
    m->cpu[Z80_REG_IM - 1][0] = 1;
    m->cpu[Z80_REG_IFF1 - 1][0] = 1;
    m->cpu[Z80_REG_IFF2 - 1][0] = 1;
    const unsigned pc = unsigned(m->cpu[Z80_REG_PC - 1][0] | m->cpu[Z80_REG_PC - 1][1] << 8);
    const unsigned sp = unsigned(m->cpu[Z80_REG_SP - 1][0] | m->cpu[Z80_REG_SP - 1][1] << 8);
    ASSERT_EQ(pc, 0x803Bu) << "frozen in the cartridge's loop";
    struct Case {
        const char *name;
        uint8_t nmi, irq;
    } cases[] = {{"NMI line high", 1, 0},
                 {"interrupt requested", 0, 1},
                 {"both", 1, 1},
                 {"request 0xFF", 0, 0xFF}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m->cpu[Z80_REG_NMI - 1][0] = c.nmi;
        m->cpu[Z80_REG_IRQ - 1][0] = c.irq;
        write_bytes(path("slots.frz"), gzip_bytes(bytes));
        ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(true)), 0);
        const uint32_t pulses = tesquin_nmi_count;
        ASSERT_EQ(tesquin_state_load(path("slots.frz").c_str()), 0);
        EXPECT_EQ(z80_read_register(Z80_REG_PC), pc);
        EXPECT_EQ(z80_read_register(Z80_REG_SP), sp);
        EXPECT_EQ(memcmp(tesquin_ram, m->ram, sizeof m->ram), 0);
        EXPECT_EQ(z80_read_register(Z80_REG_NMI), c.nmi) << "the file's level";
        EXPECT_EQ(z80_read_register(Z80_REG_IRQ), 0u) << "the request is cleared";
        EXPECT_EQ(z80_read_register(Z80_REG_IFF1), 1u);
        run_frames(2);
        EXPECT_EQ(z80_read_register(Z80_REG_PC), pc);
        EXPECT_EQ(z80_read_register(Z80_REG_SP), sp);
        EXPECT_EQ(memcmp(tesquin_ram, m->ram, sizeof m->ram), 0) << "no handler ran";
        EXPECT_EQ(tesquin_nmi_count, pulses);
    }
}

// A save goes through a temporary file in the target's folder: a failed write gives -1 and the
// existing file keeps its bytes, with no temporary left behind.
TEST_F(StateTest, FailedSaveKeepsTheExistingFile) {
    ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(true)), 0);
    run_frames(2);
    const std::string target = path("Game State.frz");
    ASSERT_EQ(tesquin_state_save(target.c_str()), 0);
    const auto saved = read_file(target);
    ASSERT_GT(saved.size(), 100u);

    for (size_t i = 0; i < 1024; i++)
        tesquin_ram[i] = uint8_t(rand()); // compresses poorly
    for (size_t i = 0; i < VDP_VRAM_SIZE; i++)
        vdp_vram[i] = uint8_t(rand());
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = 4096;
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = tesquin_state_save(target.c_str());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(read_file(target), saved);
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"Game State.frz"});

    EXPECT_EQ(tesquin_state_save((dir + "/no such folder/x.frz").c_str()), -1);
    EXPECT_EQ(tesquin_state_save(""), -1);
    // Saving over the file works, keeps its permissions and gives back the machine.
    const Snapshot now = snapshot();
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(tesquin_state_save(target.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    run_frames(1);
    ASSERT_EQ(tesquin_state_load(target.c_str()), 0);
    EXPECT_TRUE(snapshot().image == now.image);
}

} // namespace
