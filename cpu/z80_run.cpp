// cpu/z80_run.cpp: the processor context, the run loop and the prefix dispatch.
#include "cpu/z80.h"

Z80Context z80_context;
int32_t z80_cycles_left;
uint8_t z80_after_ei;
uint32_t z80_effective_address;
