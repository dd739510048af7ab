; Test cartridge: tone 0 (period 0x0FE, 440 Hz) sounds while controller 1's Up is held and is
; off (attenuation 15) otherwise; tones 1 and 2 and the noise stay off. Every frame interrupt
; reads the joystick side and sets the attenuation, so the tone starts in the first frame that
; sees the key down. The last raw read is kept at RESULTS.
        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0
        defw start
        defs 0x8021 - $, 0xC9
        jp frame
start:
        ld (START_SP), sp
        ld hl, sound
        ld b, sound_end - sound
        call psg_write
        in a, (VDP_CTRL)
        ld bc, 0x0100 + 0xE0            ; display and frame interrupt on
        call vdp_register
        jp finish

frame:
        push af
        in a, (VDP_CTRL)
        out (0xC0), a                   ; joystick side
        in a, (0xFC)
        ld (RESULTS), a
        bit 0, a                        ; Up, read inverted
        ld a, 0x90 | 15
        jr nz, frame_off
        ld a, 0x90 | 0
frame_off:
        out (PSG_PORT), a
        pop af
        retn

sound:
        defb 0x80 | 0x0E, 0x0F          ; tone 0 period 0x0FE
        defb 0x90 | 15                  ; tone 0 off until Up is held
        defb 0xB0 | 15                  ; tone 1 off
        defb 0xD0 | 15                  ; tone 2 off
        defb 0xF0 | 15                  ; noise off
sound_end:

include "cart_common.asm"
