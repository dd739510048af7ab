// console/tesquin_state.cpp: freezing the machine to a game state file and defrosting it.
#include "console/tesquin_state.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "console/tesquin.h"
#include "console/vdp.h"
#include "cpu/z80.h"

static void put_le(uint8_t *out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

static uint64_t get_le(const uint8_t *in, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = (value << 8) | in[i];
    return value;
}

void tesquin_state_capture(TesquinStateImage *m) {
    put_le(m->magic, TESQUIN_STATE_MAGIC, 8);
    memcpy(m->ram, tesquin_ram, sizeof m->ram);
    memcpy(m->vram, vdp_vram, sizeof m->vram);
    m->control_pending = vdp_control_pending;
    m->control_latch = vdp_control_latch;
    m->read_ahead = vdp_read_ahead;
    m->status = vdp_status;
    memcpy(m->registers, vdp_registers, sizeof m->registers);
    m->mode = vdp_mode;
    m->interrupt_output = vdp_interrupt_output;
    put_le(m->address, vdp_address, 2);
    put_le(m->name_base, vdp_name_base, 8);
    put_le(m->pattern_base, vdp_pattern_base, 8);
    put_le(m->color_base, vdp_color_base, 8);
    put_le(m->sprite_attribute_base, vdp_sprite_attribute_base, 8);
    put_le(m->sprite_pattern_base, vdp_sprite_pattern_base, 8);
    put_le(m->pattern_mask, vdp_pattern_mask, 8);
    put_le(m->color_mask, vdp_color_mask, 8);
    m->controller_mode = tesquin_controller_mode;
    for (int i = 0; i < TESQUIN_STATE_REGISTERS; i++)
        put_le(m->cpu[i], z80_read_register(i + 1), 8);
    put_le(m->cycle_carry, static_cast<uint32_t>(tesquin_cycle_carry), 4);
}

int tesquin_state_restore(const TesquinStateImage *m) {
    if (get_le(m->magic, 8) != TESQUIN_STATE_MAGIC) return -1;
    memcpy(tesquin_ram, m->ram, sizeof m->ram);
    memcpy(vdp_vram, m->vram, sizeof m->vram);
    vdp_control_pending = m->control_pending;
    vdp_control_latch = m->control_latch;
    vdp_read_ahead = m->read_ahead;
    vdp_status = m->status;
    memcpy(vdp_registers, m->registers, sizeof vdp_registers);
    // Derived values come from the file unrecomputed; only what indexes memory or drives
    // the NMI is brought into range.
    vdp_mode = m->mode;
    vdp_interrupt_output = m->interrupt_output ? 1 : 0;
    vdp_address = static_cast<uint16_t>(get_le(m->address, 2) & VDP_VRAM_MASK);
    vdp_name_base = get_le(m->name_base, 8);
    vdp_pattern_base = get_le(m->pattern_base, 8);
    vdp_color_base = get_le(m->color_base, 8);
    vdp_sprite_attribute_base = get_le(m->sprite_attribute_base, 8);
    vdp_sprite_pattern_base = get_le(m->sprite_pattern_base, 8);
    vdp_pattern_mask = get_le(m->pattern_mask, 8);
    vdp_color_mask = get_le(m->color_mask, 8);
    tesquin_controller_mode = m->controller_mode;
    // The two interrupt lines are levels, not events: restoring them must not make the load
    // itself take an interrupt. The NMI line gets the file's level with no edge; the maskable
    // request is cleared, since this console never raises it and a request left standing
    // would be taken again after every EI.
    for (int i = 0; i < TESQUIN_STATE_REGISTERS; i++) {
        const unsigned value = static_cast<unsigned>(get_le(m->cpu[i], 8) & 0xFFFFFFFFu);
        if (i + 1 == Z80_REG_NMI)
            z80_context.nmi_state = static_cast<uint8_t>(value);
        else if (i + 1 == Z80_REG_IRQ)
            z80_context.irq_state = 0;
        else
            z80_write_register(i + 1, value);
    }
    // The edge detector takes the restored output as its level without a pulse: a game
    // frozen with the output low gets its next NMI on the next rise, and one frozen with
    // it high is not interrupted by the load itself.
    tesquin_nmi_level = vdp_interrupt_output;
    // A carry of a slice or more would starve the CPU for frames; no run leaves one.
    const uint32_t carry = static_cast<uint32_t>(get_le(m->cycle_carry, 4));
    tesquin_cycle_carry = carry < uint32_t(TESQUIN_CYCLES_PER_LINE) ? int32_t(carry) : 0;
    return 0;
}

// Reads the whole stream into image; 0 only for exactly TESQUIN_STATE_SIZE bytes, or
// TESQUIN_STATE_SIZE_WITHOUT_CARRY with the carry then 0, read without a decompression error.
static int read_image(const char *path, TesquinStateImage *image) {
    // Opened without waiting for a writer (a FIFO would block here) and read only when it
    // is a regular file.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return -1;
    }
    gzFile in = gzdopen(fd, "rb");
    if (!in) {
        close(fd);
        return -1;
    }
    uint8_t *bytes = reinterpret_cast<uint8_t *>(image);
    size_t total = 0;
    bool ok = true;
    for (;;) {
        uint8_t spill[64];
        uint8_t *dest = total < TESQUIN_STATE_SIZE ? bytes + total : spill;
        const unsigned want = total < TESQUIN_STATE_SIZE ? unsigned(TESQUIN_STATE_SIZE - total)
                                                         : unsigned(sizeof spill);
        const int got = gzread(in, dest, want);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        total += size_t(got);
        if (total > TESQUIN_STATE_SIZE) {
            ok = false; // longer than any state file
            break;
        }
    }
    int errnum = Z_OK;
    gzerror(in, &errnum);
    if (errnum != Z_OK) ok = false;
    if (gzclose(in) != Z_OK) ok = false;
    if (ok && total == TESQUIN_STATE_SIZE_WITHOUT_CARRY) {
        memset(image->cycle_carry, 0, sizeof image->cycle_carry);
        return 0;
    }
    return (ok && total == TESQUIN_STATE_SIZE) ? 0 : -1;
}

int tesquin_state_load(const char *path) {
    if (!path) return -1;
    TesquinStateImage *image = static_cast<TesquinStateImage *>(malloc(sizeof(TesquinStateImage)));
    if (!image) return -1;
    int result = read_image(path, image);
    if (result == 0) result = tesquin_state_restore(image);
    free(image);
    return result;
}

// Creates a new file beside path, with the permissions a plain creation would give it (the
// process's umask applies); fills name and returns the descriptor, or -1.
static int create_temporary(const char *path, std::string &name) {
    static unsigned serial;
    for (int attempt = 0; attempt < 100; attempt++) {
        name =
            std::string(path) + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Removes the temporaries that earlier saves of path left when their process ended before
// the rename: regular files named path + ".tmp-" PID "-" N whose process is gone. A living
// process's file is its save in progress and stays.
static void remove_stale_temporaries(const char *path) {
    const char *slash = strrchr(path, '/');
    const std::string folder = !slash ? "." : slash == path ? "/" : std::string(path, slash);
    const std::string prefix = std::string(slash ? slash + 1 : path) + ".tmp-";
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    while (const struct dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
        const char *p = name + prefix.size();
        char *end;
        errno = 0;
        const long pid = strtol(p, &end, 10);
        if (end == p || *end != '-' || errno || pid <= 0 || !isdigit(uint8_t(*p))) continue;
        p = end + 1;
        strtoul(p, &end, 10);
        if (end == p || *end || !isdigit(uint8_t(*p))) continue;
        if (pid_t(pid) == getpid() || kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dirfd(dir), name, 0);
    }
    closedir(dir);
}

int tesquin_state_save(const char *path) {
    if (!path || !*path) return -1;
    TesquinStateImage *image = static_cast<TesquinStateImage *>(malloc(sizeof(TesquinStateImage)));
    if (!image) return -1;
    tesquin_state_capture(image);

    // The temporary file sits in the target's folder, so the rename stays on one file system.
    remove_stale_temporaries(path);
    std::string temp;
    const int fd = create_temporary(path, temp);
    if (fd < 0) {
        free(image);
        return -1;
    }
    // A replaced file keeps its permissions.
    struct stat existing;
    bool ok = stat(path, &existing) != 0 || fchmod(fd, existing.st_mode & 07777) == 0;
    gzFile out = ok ? gzdopen(fd, "wb") : nullptr;
    if (!out) {
        close(fd);
        ok = false;
    } else {
        ok = gzwrite(out, image, unsigned(TESQUIN_STATE_SIZE)) == int(TESQUIN_STATE_SIZE);
        if (gzclose(out) != Z_OK) ok = false; // closes fd
    }
    free(image);
    if (ok) {
        // Flush to the disk before the rename, so a crash leaves the old file or the new one.
        const int sync_fd = open(temp.c_str(), O_RDONLY);
        ok = sync_fd >= 0 && fsync(sync_fd) == 0;
        if (sync_fd >= 0) close(sync_fd);
    }
    if (ok) ok = rename(temp.c_str(), path) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return -1;
    }
    return 0;
}
