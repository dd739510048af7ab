// tests/cpu/fake_bus.h: the bus the Z80 test programs run the core on.
//
// Owns `fake_bus`: a flat 64 KB memory, a log of every port access in order, and optional hooks
// a test sets to watch reads, answer port reads or act from inside a bus call (raising an
// interrupt line from a port write, as the console's video chip does). Defines the four
// `tesquin_*` bus functions the core leaves to the linker. Single-threaded, like the core.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct FakePortAccess {
    uint16_t port;
    uint8_t value;
    bool write;
};

struct FakeBus {
    uint8_t memory[65536];
    std::vector<FakePortAccess> ports; // every port access, in order
    uint8_t port_input;                // what a port read gives when no reader is set
    uint64_t memory_reads;
    uint64_t memory_writes;
    // Optional hooks; each is NULL after fake_bus_reset.
    void (*on_memory_read)(uint16_t address);                 // before the byte is returned
    void (*on_memory_write)(uint16_t address, uint8_t value); // before the byte is stored
    uint8_t (*port_reader)(uint16_t port);                    // answers port reads
    void (*on_port_write)(uint16_t port, uint8_t value);      // after the access is logged
};

extern FakeBus fake_bus;

// Zero memory, empty the log, clear the counters and hooks; port reads give 0xFF.
void fake_bus_reset();
void fake_bus_load(uint16_t address, std::initializer_list<uint8_t> bytes);
uint16_t fake_bus_word(uint16_t address);
