// tests/cpu/zex_runner.cpp: runs a CP/M instruction exerciser (ZEXDOC or ZEXALL) on the core
// and checks its verdict per group.
//
// Usage: z80_zex <program.com> [expected failing group]...
// The program is loaded at 0x0100 of a flat 64 KB memory with a RET at 0x0005 (the BDOS entry,
// trapped at its opcode fetch: C = 2 prints E, C = 9 prints the '$'-terminated string at DE) and
// 0xF000 stored at 0x0006 (the programs take their stack from it); a jump to 0x0000 ends the run.
// Every group must print "OK", except the groups named on the command line, which must print
// "ERROR" (so that the list of expected failures stays exact). Exit status 0 on success.
#include "cpu/z80.h"
#include "tests/cpu/fake_bus.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::string output;
size_t printed;
bool finished;

// The BDOS call and the warm boot are recognised at their opcode fetches: the run loop sets
// prev_pc to the instruction's address before it fetches the opcode.
void trap(uint16_t address) {
    if (address > 5 || z80_context.prev_pc.w.l != address) return;
    if (address == 0) {
        finished = true;
        return;
    }
    if (address != 5) return;
    uint8_t function = z80_context.bc.b.l;
    if (function == 2) {
        output += static_cast<char>(z80_context.de.b.l);
    } else if (function == 9) {
        for (uint16_t a = z80_context.de.w.l; fake_bus.memory[a] != '$'; ++a) {
            output += static_cast<char>(fake_bus.memory[a]);
            if (output.size() > (1u << 20)) break;
        }
    }
    std::fputs(output.c_str() + printed, stdout);
    std::fflush(stdout);
    printed = output.size();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program.com> [expected failing group]...\n", argv[0]);
        return 2;
    }
    std::set<std::string> expected_failures(argv + 2, argv + argc);

    fake_bus_reset();
    FILE *file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    size_t size = std::fread(fake_bus.memory + 0x100, 1, 0xF000 - 0x100, file);
    std::fclose(file);
    if (size < 0x100) {
        std::fprintf(stderr, "%s is too short for a program\n", argv[1]);
        return 2;
    }
    fake_bus.memory[0x0000] = 0x76; // HALT: uses up the budget once the program has ended
    fake_bus.memory[0x0005] = 0xC9; // RET
    fake_bus.memory[0x0006] = 0x00;
    fake_bus.memory[0x0007] = 0xF0;
    fake_bus.on_memory_read = trap;

    z80_build_flag_tables();
    z80_reset_context(nullptr);
    z80_write_register(Z80_REG_PC, 0x0100);
    z80_write_register(Z80_REG_SP, 0xF000);

    // A passing exerciser finishes well within 10^11 cycles; stop rather than hang.
    unsigned long long cycles = 0;
    while (!finished && cycles < 100000000000ull)
        cycles += z80_run(1000000);
    std::fflush(stdout);

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = output.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = output.substr(start, nl - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        lines.push_back(line);
    }

    int groups = 0, wrong = 0;
    bool complete = output.find("Tests complete") != std::string::npos;
    std::set<std::string> seen_failures;
    for (const std::string &line : lines) {
        size_t dots = line.find("..");
        if (dots == std::string::npos) continue;
        size_t from = line.find_first_not_of('\r');
        std::string group = line.substr(from, dots - from);
        bool ok = line.find("  OK") != std::string::npos;
        bool error = line.find("ERROR") != std::string::npos;
        if (!ok && !error) continue;
        ++groups;
        bool expected_to_fail = expected_failures.count(group) != 0;
        if (error) seen_failures.insert(group);
        if (ok == expected_to_fail) {
            std::printf("group '%s': %s\n", group.c_str(),
                        ok ? "OK although listed as failing by design" : "failed");
            ++wrong;
        }
    }
    for (const std::string &group : expected_failures)
        if (!seen_failures.count(group) && !wrong) {
            std::printf("group '%s' is listed as failing by design but did not report\n",
                        group.c_str());
            ++wrong;
        }
    std::printf("%d groups, %d unexpected verdicts, %llu cycles, %s\n", groups, wrong, cycles,
                complete ? "complete" : "did not complete");
    return complete && groups > 0 && wrong == 0 ? 0 : 1;
}
