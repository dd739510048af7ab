; Test cartridge: calls RST 08h to 38h once each through the start-up ROM's vectors, then
; turns the frame interrupt on. Each header vector counts its calls at RESULTS + k (k = 0 for
; RST 08h to 6 for RST 38h), the NMI at RESULTS + 7; RESULTS + 8 holds A after the restarts
; (0x3C when every handler returned with A kept).
        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0
        defw start
        jp on_rst08
        jp on_rst10
        jp on_rst18
        jp on_rst20
        jp on_rst28
        jp on_rst30
        jp on_rst38
        jp on_nmi
start:
        ld (START_SP), sp
        ld a, 0x3C
        rst 0x08
        rst 0x10
        rst 0x18
        rst 0x20
        rst 0x28
        rst 0x30
        rst 0x38
        ld (RESULTS + 8), a
        in a, (VDP_CTRL)
        ld bc, 0x0100 + 0xE0            ; display and frame interrupt on
        call vdp_register
        jp finish

on_rst08:
        push hl
        ld hl, RESULTS + 0
        jr count
on_rst10:
        push hl
        ld hl, RESULTS + 1
        jr count
on_rst18:
        push hl
        ld hl, RESULTS + 2
        jr count
on_rst20:
        push hl
        ld hl, RESULTS + 3
        jr count
on_rst28:
        push hl
        ld hl, RESULTS + 4
        jr count
on_rst30:
        push hl
        ld hl, RESULTS + 5
        jr count
on_rst38:
        push hl
        ld hl, RESULTS + 6
count:
        inc (hl)
        pop hl
        ret

on_nmi:
        push af
        push hl
        in a, (VDP_CTRL)
        ld hl, RESULTS + 7
        inc (hl)
        pop hl
        pop af
        retn

include "cart_common.asm"
