// tests/cpu/singlestep_runner.cpp: runs the per-opcode test files of one instruction table
// against the core and prints one line per file whose cases differ.
//
// Usage: z80_singlestep <singlestep dir> <known differences file> <table>
// where <table> is main, cb, ed, dd, fd, ddcb or fdcb. Each case starts from its initial state
// on a zeroed 64 KB memory, runs z80_run(0) (exactly one instruction) and compares every field
// the core has: the registers, IM, IFF1, IFF2, the memory, the port accesses in order and the
// cycle count. A difference passes only when an entry of the known-differences file covers its
// table, opcode, field (and, for F, its bits) under its condition; an entry of the file that
// covers nothing in this table is reported as well, so the list stays exact.
// Exit status: 0 when nothing differs, 1 otherwise, 2 on unreadable input.
#include "cpu/z80.h"
#include "tests/cpu/fake_bus.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// ---- The known-differences list ----

// One line: <tables> <opcodes> | <fields> | <condition> | <reason>
struct KnownDifference {
    // The line in the known-differences file, used when the entry is reported as stale.
    int line;
    std::vector<std::string> tables;
    // Indexed by opcode; true where the entry applies.
    bool opcodes[256];
    std::vector<std::string> fields; // "cycles", "pc", "r", ...; F is given by f_mask
    // The OR of every "f:" field of the line: the bits of F this entry lets differ.
    unsigned f_mask;
    std::string condition; // "always", "repeats", "iff1-clear"
    std::string reason;
    // Set by excused once the entry excuses a difference; entries that name this table and stay
    // unset are reported as stale.
    bool used;
};

std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    size_t b = s.find_last_not_of(" \t\r\n");
    // An empty or all-whitespace string gives npos for `a` and yields an empty string.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Items are trimmed and empty ones dropped, so "a,,b," gives just "a" and "b".
std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep)) {
        item = trim(item);
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Accepts "all" or a comma list of hex values and lo-hi ranges; "40-47,76" marks 0x40 to 0x47 and
// 0x76. A value above 0xFF or a reversed range returns false, and the set has already been cleared
// by then.
bool parse_opcodes(const std::string &text, bool *set) {
    std::fill(set, set + 256, false);
    if (text == "all") {
        std::fill(set, set + 256, true);
        return true;
    }
    for (const std::string &item : split(text, ',')) {
        size_t dash = item.find('-');
        char *end = nullptr;
        unsigned lo = std::strtoul(item.substr(0, dash).c_str(), &end, 16);
        unsigned hi =
            dash == std::string::npos ? lo : std::strtoul(item.substr(dash + 1).c_str(), &end, 16);
        if (lo > 0xFF || hi > 0xFF || hi < lo) return false;
        for (unsigned op = lo; op <= hi; ++op)
            set[op] = true;
    }
    return true;
}

bool load_known_differences(const char *path, std::vector<KnownDifference> &list) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    std::string text;
    // Blank lines and lines starting with '#' are skipped, but `line` still counts them so error
    // messages point at the right line.
    for (int line = 1; std::getline(in, text); ++line) {
        text = trim(text);
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> parts;
        std::istringstream parts_in(text);
        for (std::string part; std::getline(parts_in, part, '|');)
            parts.push_back(trim(part));
        // Value-initialised, so f_mask starts at 0, used is false and no opcode is set.
        KnownDifference entry{};
        entry.line = line;
        // The first part is split at its first space: the tables come before it and the opcodes
        // after it.
        size_t space = parts.empty() ? std::string::npos : parts[0].find(' ');
        if (parts.size() != 4 || space == std::string::npos || parts[3].empty() ||
            !parse_opcodes(trim(parts[0].substr(space + 1)), entry.opcodes)) {
            // Any malformed line stops the load; main then exits with status 2.
            std::fprintf(stderr,
                         "%s:%d: expected <tables> <opcodes> | <fields> | "
                         "<condition> | <reason>\n",
                         path, line);
            return false;
        }
        entry.tables = split(parts[0].substr(0, space), ',');
        for (const std::string &field : split(parts[1], ',')) {
            // An "f:" field adds its hex bits to f_mask; "f:28" lets bits 3 and 5 differ. Every
            // other field is kept by name and matched against Difference::field.
            if (field.rfind("f:", 0) == 0)
                entry.f_mask |= std::strtoul(field.c_str() + 2, nullptr, 16);
            else
                entry.fields.push_back(field);
        }
        entry.condition = parts[2];
        // Only the three conditions that excused tests are accepted.
        if (entry.condition != "always" && entry.condition != "repeats" &&
            entry.condition != "iff1-clear") {
            std::fprintf(stderr, "%s:%d: unknown condition '%s'\n", path, line,
                         entry.condition.c_str());
            return false;
        }
        entry.reason = parts[3];
        list.push_back(entry);
    }
    return true;
}

// ---- Test files ----

bool read_gzip(const std::string &path, std::string &out) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[65536];
    int n;
    // gzread returns 0 at the end of the data and a negative value on error, so the read succeeds
    // only when the loop ends on 0. Data is appended to `out`, which is never cleared here.
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    bool ok = n == 0;
    gzclose(file);
    return ok;
}

// "dd cb __ 46" -> ("ddcb", 0x46); "ed b0" -> ("ed", 0xB0); "76" -> ("main", 0x76).
bool classify(const std::string &stem, std::string &table, unsigned &opcode) {
    std::vector<std::string> words = split(stem, ' ');
    if (words.empty()) return false;
    // Three words, or four words whose second is not "cb", return false, so main skips such files.
    if (words.size() == 1)
        table = "main";
    else if (words.size() == 2)
        table = words[0];
    else if (words.size() == 4 && words[1] == "cb")
        table = words[0] + "cb";
    else
        return false;
    char *end = nullptr;
    opcode = std::strtoul(words.back().c_str(), &end, 16);
    // The parse must consume the whole last word; split never yields an empty word.
    return *end == 0 && opcode <= 0xFF;
}

// ---- One case ----

struct Expected {
    // The "ports" list of a case in order; next_read is where the search for the next expected
    // read resumes, and port_fault records a read to the wrong port or one more read than
    // expected.
    std::vector<FakePortAccess> ports;
    size_t next_read = 0;
    bool port_fault = false;
};
// These live at file scope because the bus hooks are plain function pointers with no user data;
// run_case resets them at the start of every case.
Expected expected;
std::vector<uint16_t> written;

uint8_t answer_port(uint16_t port) {
    // Give the next expected read in order; a read out of order is a port difference.
    for (size_t i = expected.next_read; i < expected.ports.size(); ++i) {
        // Expected writes are passed over; the value of a mismatched read is still returned so the
        // instruction can finish, and the mismatch surfaces as a "ports" difference.
        if (!expected.ports[i].write) {
            expected.next_read = i + 1;
            if (expected.ports[i].port != port) expected.port_fault = true;
            return expected.ports[i].value;
        }
    }
    expected.port_fault = true;
    return 0xFF;
}

// Only the address is kept; run_case then checks that each written address appears in the final
// RAM list.
void note_write(uint16_t address, uint8_t) { written.push_back(address); }

struct Difference {
    std::string field;
    unsigned ours, theirs;
};

// at() throws when the key is missing.
unsigned get(const json &state, const char *key) { return state.at(key).get<unsigned>(); }

// The bus is reset before the hooks are installed, since fake_bus_reset clears every hook.
// Registers are written after z80_reset_context, so the test's initial values are the ones the
// instruction starts from.
void set_up(const json &in) {
    fake_bus_reset();
    fake_bus.port_reader = answer_port;
    fake_bus.on_memory_write = note_write;
    for (const json &cell : in.at("ram"))
        fake_bus.memory[cell[0].get<unsigned>() & 0xFFFF] = cell[1].get<uint8_t>();
    z80_reset_context(nullptr);
    z80_write_register(Z80_REG_PC, get(in, "pc"));
    z80_write_register(Z80_REG_SP, get(in, "sp"));
    // Pairs are assembled from their halves: a 0x12 and f 0x34 give AF 0x1234.
    z80_write_register(Z80_REG_AF, get(in, "a") << 8 | get(in, "f"));
    z80_write_register(Z80_REG_BC, get(in, "b") << 8 | get(in, "c"));
    z80_write_register(Z80_REG_DE, get(in, "d") << 8 | get(in, "e"));
    z80_write_register(Z80_REG_HL, get(in, "h") << 8 | get(in, "l"));
    z80_write_register(Z80_REG_IX, get(in, "ix"));
    z80_write_register(Z80_REG_IY, get(in, "iy"));
    z80_write_register(Z80_REG_AF_ALT, get(in, "af_"));
    z80_write_register(Z80_REG_BC_ALT, get(in, "bc_"));
    z80_write_register(Z80_REG_DE_ALT, get(in, "de_"));
    z80_write_register(Z80_REG_HL_ALT, get(in, "hl_"));
    z80_write_register(Z80_REG_R, get(in, "r"));
    z80_write_register(Z80_REG_I, get(in, "i"));
    z80_write_register(Z80_REG_IM, get(in, "im"));
    z80_write_register(Z80_REG_IFF1, get(in, "iff1"));
    z80_write_register(Z80_REG_IFF2, get(in, "iff2"));
}

std::vector<Difference> run_case(const json &test) {
    const json &in = test.at("initial");
    const json &out = test.at("final");
    expected = Expected{};
    written.clear();
    if (test.contains("ports"))
        for (const json &p : test.at("ports"))
            expected.ports.push_back(
                {p[0].get<uint16_t>(), p[1].get<uint8_t>(), p[2].get<std::string>() == "w"});
    set_up(in);
    // One instruction; its cycle count is compared with the case's cycle_count below.
    int cycles = z80_run(0);

    std::vector<Difference> diffs;
    auto check = [&](const char *field, unsigned ours, unsigned theirs) {
        if (ours != theirs) diffs.push_back({field, ours, theirs});
    };
    // The 8-bit registers are split back out of the pairs: AF 0x1234 gives a 0x12 and f 0x34.
    unsigned af = z80_read_register(Z80_REG_AF), bc = z80_read_register(Z80_REG_BC);
    unsigned de = z80_read_register(Z80_REG_DE), hl = z80_read_register(Z80_REG_HL);
    check("pc", z80_read_register(Z80_REG_PC), get(out, "pc"));
    check("sp", z80_read_register(Z80_REG_SP), get(out, "sp"));
    check("a", af >> 8, get(out, "a"));
    check("f", af & 0xFF, get(out, "f"));
    check("b", bc >> 8, get(out, "b"));
    check("c", bc & 0xFF, get(out, "c"));
    check("d", de >> 8, get(out, "d"));
    check("e", de & 0xFF, get(out, "e"));
    check("h", hl >> 8, get(out, "h"));
    check("l", hl & 0xFF, get(out, "l"));
    check("ix", z80_read_register(Z80_REG_IX), get(out, "ix"));
    check("iy", z80_read_register(Z80_REG_IY), get(out, "iy"));
    check("af_", z80_read_register(Z80_REG_AF_ALT), get(out, "af_"));
    check("bc_", z80_read_register(Z80_REG_BC_ALT), get(out, "bc_"));
    check("de_", z80_read_register(Z80_REG_DE_ALT), get(out, "de_"));
    check("hl_", z80_read_register(Z80_REG_HL_ALT), get(out, "hl_"));
    check("i", z80_read_register(Z80_REG_I), get(out, "i"));
    check("r", z80_read_register(Z80_REG_R), get(out, "r"));
    check("im", z80_read_register(Z80_REG_IM), get(out, "im"));
    check("iff1", z80_read_register(Z80_REG_IFF1), get(out, "iff1"));
    check("iff2", z80_read_register(Z80_REG_IFF2), get(out, "iff2"));
    check("cycles", static_cast<unsigned>(cycles), get(test, "cycle_count"));

    std::vector<uint16_t> listed;
    // Only addresses listed in the final RAM are compared. The first mismatch is recorded as
    // address<<8|byte, so address 0x1234 holding 0x56 gives 0x123456 for ours.
    for (const json &cell : out.at("ram")) {
        uint16_t address = cell[0].get<unsigned>() & 0xFFFF;
        listed.push_back(address);
        if (fake_bus.memory[address] != cell[1].get<unsigned>()) {
            diffs.push_back({"ram", static_cast<unsigned>(address << 8 | fake_bus.memory[address]),
                             static_cast<unsigned>(address << 8) | cell[1].get<unsigned>()});
            break;
        }
    }
    // A write to an address absent from the final list is reported with ours set to the address
    // and theirs set to 0; only the first one is reported.
    for (uint16_t address : written)
        if (std::find(listed.begin(), listed.end(), address) == listed.end()) {
            diffs.push_back({"ram", address, 0});
            break;
        }

    // Ports match only when no read went wrong, the counts agree and every access matches in
    // order; a mismatch is reported as the two counts.
    bool ports_same = !expected.port_fault && fake_bus.ports.size() == expected.ports.size();
    for (size_t i = 0; ports_same && i < expected.ports.size(); ++i)
        ports_same = fake_bus.ports[i].port == expected.ports[i].port &&
                     fake_bus.ports[i].value == expected.ports[i].value &&
                     fake_bus.ports[i].write == expected.ports[i].write;
    if (!ports_same)
        diffs.push_back({"ports", static_cast<unsigned>(fake_bus.ports.size()),
                         static_cast<unsigned>(expected.ports.size())});
    return diffs;
}

// True when an entry excuses the difference; marks the entries used.
bool excused(std::vector<KnownDifference> &list, const std::string &table, unsigned opcode,
             const json &test, const Difference &d) {
    const json &in = test.at("initial");
    const json &out = test.at("final");
    unsigned f_allowed = 0;
    std::vector<KnownDifference *> covering;
    // A non-F field is excused by the first entry that lists it, and only that entry is marked
    // used. Entries with an f_mask are collected instead, and their bits are pooled.
    for (KnownDifference &entry : list) {
        if (!entry.opcodes[opcode] ||
            std::find(entry.tables.begin(), entry.tables.end(), table) == entry.tables.end())
            continue;
        // "repeats" applies only to cases whose final PC equals their initial PC.
        if (entry.condition == "repeats" && get(in, "pc") != get(out, "pc")) continue;
        // "iff1-clear" applies only to cases that start with iff1 at 0.
        if (entry.condition == "iff1-clear" && get(in, "iff1") != 0) continue;
        // An entry with an f_mask can excuse F only through its mask, never through its named
        // fields.
        if (d.field == "f" && entry.f_mask) {
            f_allowed |= entry.f_mask;
            covering.push_back(&entry);
        } else if (std::find(entry.fields.begin(), entry.fields.end(), d.field) !=
                   entry.fields.end()) {
            entry.used = true;
            return true;
        }
    }
    // F is excused only when the pooled masks cover every differing bit. For ours 0x28 and theirs
    // 0x00, with entries f:08 and f:20, the difference is excused and both entries are marked
    // used; an entry whose mask touches none of the differing bits stays unused.
    if (d.field == "f" && ((d.ours ^ d.theirs) & ~f_allowed) == 0) {
        for (KnownDifference *entry : covering)
            if ((d.ours ^ d.theirs) & entry->f_mask) entry->used = true;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    // Wrong usage exits with 2, the same status as unreadable input.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <singlestep dir> <known differences> <table>\n", argv[0]);
        return 2;
    }
    const std::string table = argv[3];
    std::vector<KnownDifference> list;
    if (!load_known_differences(argv[2], list)) return 2;

    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code form does not throw, so an unreadable directory is caught by the check below.
    // A name longer than 8 characters guarantees a non-empty stem before ".json.gz".
    for (const auto &entry : std::filesystem::directory_iterator(argv[1], error)) {
        std::string name = entry.path().filename().string();
        std::string file_table;
        unsigned opcode;
        if (name.size() > 8 && name.ends_with(".json.gz") &&
            classify(name.substr(0, name.size() - 8), file_table, opcode) && file_table == table)
            files.push_back(entry.path());
    }
    if (error || files.empty()) {
        std::fprintf(stderr, "no test files of table '%s' in %s\n", table.c_str(), argv[1]);
        return 2;
    }
    // Sorting keeps the output order independent of the directory's listing order.
    std::sort(files.begin(), files.end());

    // Flag tables are built once here; set_up does not rebuild them for each case.
    z80_build_flag_tables();
    int failing_files = 0, cases = 0;
    for (const std::filesystem::path &path : files) {
        std::string name = path.filename().string();
        std::string stem = name.substr(0, name.size() - 8), file_table;
        unsigned opcode;
        // This cannot fail, because the same call already selected the file above.
        classify(stem, file_table, opcode);
        std::string text;
        json tests;
        // With exceptions off, json::parse returns a discarded value on a syntax error. An
        // unreadable file counts as a failing file, giving exit status 1 rather than 2.
        if (!read_gzip(path.string(), text) ||
            (tests = json::parse(text, nullptr, false)).is_discarded() || !tests.is_array()) {
            std::printf("%s: unreadable\n", name.c_str());
            ++failing_files;
            continue;
        }
        int failing_cases = 0;
        std::string first;
        std::vector<std::string> fields; // every field that differs in some case
        unsigned f_bits = 0;             // every bit of F that differs in some case
        for (const json &test : tests) {
            ++cases;
            std::vector<Difference> diffs;
            // Each difference is checked against the list separately, so an entry can be marked
            // used in a case that still fails on another field.
            for (const Difference &d : run_case(test))
                if (!excused(list, table, opcode, test, d)) diffs.push_back(d);
            if (diffs.empty()) continue;
            for (const Difference &d : diffs) {
                if (std::find(fields.begin(), fields.end(), d.field) == fields.end())
                    fields.push_back(d.field);
                if (d.field == "f") f_bits |= d.ours ^ d.theirs;
            }
            // Only the first failing case is printed in full; later failing cases add only to the
            // field list and f_bits.
            if (failing_cases++ == 0) {
                first = test.at("name").get<std::string>() + ":";
                char item[64];
                for (const Difference &d : diffs) {
                    std::snprintf(item, sizeof item, " %s ours 0x%X expected 0x%X", d.field.c_str(),
                                  d.ours, d.theirs);
                    first += item;
                }
            }
        }
        if (failing_cases) {
            ++failing_files;
            std::string summary;
            for (const std::string &field : fields) {
                summary += " " + field;
                if (field == "f") {
                    char bits[16];
                    // The F bits that differed in any case, in hex after the field name.
                    std::snprintf(bits, sizeof bits, ":%02X", f_bits);
                    summary += bits;
                }
            }
            std::printf("%s: %d of %zu cases differ in%s; first %s\n", stem.c_str(), failing_cases,
                        tests.size(), summary.c_str(), first.c_str());
        }
    }

    int stale = 0;
    for (const KnownDifference &entry : list) {
        bool applies = false;
        // An entry applies when it names this table and has at least one opcode set; entries for
        // other tables are not reported, since each run checks a single table.
        for (int op = 0; op < 256 && !applies; ++op)
            applies = entry.opcodes[op] && std::find(entry.tables.begin(), entry.tables.end(),
                                                     table) != entry.tables.end();
        if (applies && !entry.used) {
            std::printf("known difference on line %d excuses nothing in table %s\n", entry.line,
                        table.c_str());
            ++stale;
        }
    }
    std::printf("table %s: %zu files, %d cases, %d files differ, %d stale entries\n", table.c_str(),
                files.size(), cases, failing_files, stale);
    // Exits with 1 when any file has an unexcused difference or any applicable entry excused
    // nothing.
    return failing_files || stale ? 1 : 0;
}
