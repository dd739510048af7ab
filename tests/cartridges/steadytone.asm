; Test cartridge: one steady tone for good. Tone 0 sounds period 0x0FE (440 Hz) at
; attenuation 0; tones 1 and 2 and the noise stay off (attenuation 15).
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
        defb 0xB0 | 15                  ; tone 1 off
        defb 0xD0 | 15                  ; tone 2 off
        defb 0xF0 | 15                  ; noise off
sound_end:

include "cart_common.asm"
