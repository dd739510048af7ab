; Test cartridge with the title-screen header (0xAA 0x55) and its title lines; once started it
; records SP and marks itself done.
        org 0x8000
        defb 0xAA, 0x55
        defw 0, 0, 0, 0
        defw start
        defs 0x8024 - $, 0xC9
        defb "TEST CARTRIDGE/PRESENTS ITS TITLE/2026"
start:
        ld (START_SP), sp
        jp finish

include "cart_common.asm"
