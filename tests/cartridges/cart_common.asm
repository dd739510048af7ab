; Shared by the test cartridges: port numbers, the RAM cells the tests read, and small helpers
; that drive the video chip directly (no start-up ROM service).

VDP_DATA        equ 0xBE
VDP_CTRL        equ 0xBF
PSG_PORT        equ 0xFF

; Results the tests read from work RAM.
DONE_FLAG       equ 0x7000          ; 0xA5 once the cartridge has done its work
START_SP        equ 0x7002          ; SP as the cartridge found it at its start
RESULTS         equ 0x7010          ; cartridge-specific results
DONE            equ 0xA5

; DE = VRAM address for writing.
vram_write_at:
        ld a, e
        out (VDP_CTRL), a
        ld a, d
        or 0x40
        out (VDP_CTRL), a
        ret

; B = register, C = value.
vdp_register:
        ld a, c
        out (VDP_CTRL), a
        ld a, b
        or 0x80
        out (VDP_CTRL), a
        ret

; DE = VRAM address, BC = count, A = value.
vram_fill:
        push af
        call vram_write_at
        pop af
        ld h, a
vram_fill_loop:
        ld a, h
        out (VDP_DATA), a
        dec bc
        ld a, b
        or c
        jr nz, vram_fill_loop
        ret

; HL = source, DE = VRAM address, BC = count.
vram_copy:
        call vram_write_at
vram_copy_loop:
        ld a, (hl)
        out (VDP_DATA), a
        inc hl
        dec bc
        ld a, b
        or c
        jr nz, vram_copy_loop
        ret

; HL = bytes, B = count: writes them to the sound chip one after the other.
psg_write:
        ld a, (hl)
        out (PSG_PORT), a
        inc hl
        djnz psg_write
        ret

; Marks the work done and waits for good.
finish:
        ld a, DONE
        ld (DONE_FLAG), a
finish_wait:
        jr finish_wait
