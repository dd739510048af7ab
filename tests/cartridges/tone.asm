; Test cartridge: starts at once and sounds all four channels of the sound chip:
; tone 0 period 0x0FE at attenuation 0, tone 1 period 0x1FC at 4, tone 2 period 0x17D at 8,
; white noise (shift rate clock / 512) at 6.
        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0
        defw start
        defs 0x8024 - $, 0xC9
start:
        ld (START_SP), sp
        ld hl, sound
        ld b, sound_end - sound
        call psg_write
        jp finish

sound:
        defb 0x80 | 0x0E, 0x0F          ; tone 0 period 0x0FE
        defb 0x90 | 0                   ; tone 0 attenuation 0
        defb 0xA0 | 0x0C, 0x1F          ; tone 1 period 0x1FC
        defb 0xB0 | 4
        defb 0xC0 | 0x0D, 0x17          ; tone 2 period 0x17D
        defb 0xD0 | 8
        defb 0xE0 | 0x04                ; white noise, clock / 512
        defb 0xF0 | 6
sound_end:

include "cart_common.asm"
