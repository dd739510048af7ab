; Test cartridge for the start-up ROM's first group of services. The key code held on
; controller 1's keypad at reset picks one case; the case calls its service with fixed
; arguments, leaves its results at RESULTS (and in the video and sound chips), and marks done.
;   0 WRITE_REGISTER  R7 = 0x1E, R0 = 0x02, R1 = 0xA2
;   1 READ_REGISTER   after several frames without a status read: status, then status again
;   2 WRITE_VRAM      16 bytes of `block` to VRAM 0x1234; a count of 0 to 0x0100 writes nothing
;   3 READ_VRAM       `block` written to VRAM 0x2345 by hand, 8 bytes read back to RESULTS
;   4 FILL_VRAM       0x300 bytes of 0x5A from VRAM 0x0800
;   5 INIT_TABLE      graphics I: attributes 0x3F80, sprite patterns 0x3800, names 0x3C00,
;                     patterns 0x2000, colours 0x1FC0; table number 5 is ignored
;   6 INIT_TABLE      graphics II (R0 = 0x02): patterns 0x2000, colours 0x0000
;   7 MODE_1          after R1 = 0xE2 and R7 = 0x55
;   8 LOAD_ASCII      after MODE_1
;   9 TURN_OFF_SOUND  after all four channels were made loud
;  10 RAND_GEN        eight values to RESULTS, RESULTS + 2, ...
;  11 CONTROLLER_SCAN
WRITE_REGISTER  equ 0x1FD9
READ_REGISTER   equ 0x1FDC
WRITE_VRAM      equ 0x1FDF
READ_VRAM       equ 0x1FE2
FILL_VRAM       equ 0x1F82
INIT_TABLE      equ 0x1FB8
MODE_1          equ 0x1F85
LOAD_ASCII      equ 0x1F7F
TURN_OFF_SOUND  equ 0x1FD6
RAND_GEN        equ 0x1FFD
CONTROLLER_SCAN equ 0x1F76

        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0
        defw start
        defs 0x8024 - $, 0xC9
start:
        ld (START_SP), sp
        out (0x80), a                   ; keypad side of controller 1 picks the case
        in a, (0xFC)
        cpl
        and 0x0F
        add a, a
        ld e, a
        ld d, 0
        ld hl, cases
        add hl, de
        ld e, (hl)
        inc hl
        ld d, (hl)
        ex de, hl
        jp (hl)

cases:
        defw case_write_register, case_read_register, case_write_vram, case_read_vram
        defw case_fill_vram, case_init_table, case_init_table_g2, case_mode_1
        defw case_load_ascii, case_turn_off_sound, case_rand_gen, case_controller_scan
        defw finish, finish, finish, finish

case_write_register:
        ld bc, 0x0700 + 0x1E
        call WRITE_REGISTER
        ld bc, 0x0000 + 0x02
        call WRITE_REGISTER
        ld bc, 0x0100 + 0xA2
        call WRITE_REGISTER
        jp finish

case_read_register:
        ld bc, 3000                     ; about 5 frames without touching the status
wait_frames:
        ex (sp), hl
        ex (sp), hl
        ex (sp), hl
        ex (sp), hl
        dec bc
        ld a, b
        or c
        jr nz, wait_frames
        call READ_REGISTER
        ld (RESULTS), a
        call READ_REGISTER
        ld (RESULTS + 1), a
        jp finish

case_write_vram:
        ld hl, block
        ld de, 0x1234
        ld bc, 16
        call WRITE_VRAM
        ld hl, block
        ld de, 0x0100
        ld bc, 0
        call WRITE_VRAM
        jp finish

case_read_vram:
        ld hl, block
        ld de, 0x2345
        ld bc, 16
        call vram_copy
        ld hl, RESULTS
        ld de, 0x2345
        ld bc, 8
        call READ_VRAM
        jp finish

case_fill_vram:
        ld hl, 0x0800
        ld de, 0x0300
        ld a, 0x5A
        call FILL_VRAM
        jp finish

case_init_table:
        ld a, 0
        ld hl, 0x3F80
        call INIT_TABLE
        ld a, 1
        ld hl, 0x3800
        call INIT_TABLE
        ld a, 2
        ld hl, 0x3C00
        call INIT_TABLE
        ld a, 3
        ld hl, 0x2000
        call INIT_TABLE
        ld a, 4
        ld hl, 0x1FC0
        call INIT_TABLE
        ld a, 5
        ld hl, 0x1234
        call INIT_TABLE
        jp finish

case_init_table_g2:
        ld bc, 0x0000 + 0x02
        call WRITE_REGISTER
        ld a, 3
        ld hl, 0x2000
        call INIT_TABLE
        ld a, 4
        ld hl, 0x0000
        call INIT_TABLE
        jp finish

case_mode_1:
        ld bc, 0x0100 + 0xE2
        call WRITE_REGISTER
        ld bc, 0x0700 + 0x55
        call WRITE_REGISTER
        call MODE_1
        jp finish

case_load_ascii:
        call MODE_1
        call LOAD_ASCII
        jp finish

case_turn_off_sound:
        ld a, 0x90
        out (PSG_PORT), a
        ld a, 0xB2
        out (PSG_PORT), a
        ld a, 0xD4
        out (PSG_PORT), a
        ld a, 0xF6
        out (PSG_PORT), a
        call TURN_OFF_SOUND
        jp finish

case_rand_gen:
        ld ix, RESULTS
        ld b, 8
rand_next:
        push bc
        call RAND_GEN
        pop bc
        ld (ix + 0), l
        ld (ix + 1), h
        inc ix
        inc ix
        djnz rand_next
        jp finish

case_controller_scan:
        call CONTROLLER_SCAN
        jp finish

block:
        defb 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88
        defb 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x0F

include "cart_common.asm"
