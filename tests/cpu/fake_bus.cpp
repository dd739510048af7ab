// tests/cpu/fake_bus.cpp: the four bus functions over the flat test memory and port log.
#include "tests/cpu/fake_bus.h"

#include "cpu/z80.h"

#include <cstring>

FakeBus fake_bus;

void fake_bus_reset() {
    std::memset(fake_bus.memory, 0, sizeof fake_bus.memory);
    fake_bus.ports.clear();
    // 0xFF is what a port read returns while no port_reader is set.
    fake_bus.port_input = 0xFF;
    fake_bus.memory_reads = 0;
    fake_bus.memory_writes = 0;
    fake_bus.on_memory_read = nullptr;
    fake_bus.on_memory_write = nullptr;
    fake_bus.port_reader = nullptr;
    fake_bus.on_port_write = nullptr;
}

// The address is a uint16_t, so a load wraps: three bytes at 0xFFFF land at 0xFFFF, 0x0000 and
// 0x0001.
void fake_bus_load(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        fake_bus.memory[address++] = b;
}

// Little-endian; the cast makes the high byte of the word at 0xFFFF come from 0x0000.
uint16_t fake_bus_word(uint16_t address) {
    return static_cast<uint16_t>(fake_bus.memory[address] |
                                 fake_bus.memory[static_cast<uint16_t>(address + 1)] << 8);
}

uint8_t tesquin_memory_read(uint16_t address) {
    ++fake_bus.memory_reads;
    if (fake_bus.on_memory_read) fake_bus.on_memory_read(address);
    return fake_bus.memory[address];
}

// The hook runs before the store, so it can still read the old byte from memory.
void tesquin_memory_write(uint16_t address, uint8_t value) {
    ++fake_bus.memory_writes;
    if (fake_bus.on_memory_write) fake_bus.on_memory_write(address, value);
    fake_bus.memory[address] = value;
}

// The log records the value actually returned, whether it came from the reader or from port_input.
uint8_t tesquin_port_read(uint16_t port) {
    uint8_t value = fake_bus.port_reader ? fake_bus.port_reader(port) : fake_bus.port_input;
    fake_bus.ports.push_back({port, value, false});
    return value;
}

// The access is logged before the hook runs, so the hook finds its own access at the end of the
// log.
void tesquin_port_write(uint16_t port, uint8_t value) {
    fake_bus.ports.push_back({port, value, true});
    if (fake_bus.on_port_write) fake_bus.on_port_write(port, value);
}
