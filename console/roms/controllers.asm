; Controller services (included by startup.asm): CONTROLLER_INIT at its fixed address 0x1105
; and POLLER; CONTROLLER_SCAN, DECODER and UPDATE_SPINNER are in controller_reads.asm.
; The console reads controllers inverted: a pressed input reads 0. An OUT to 0x80 selects the
; keypad side, an OUT to 0xC0 the joystick side; 0xFC reads controller 1, 0xFF controller 2.
; Joystick side: 0x01 up, 0x02 right, 0x04 down, 0x08 left, 0x40 fire; keypad side: the key's
; code in the low four bits, 0x40 the arm button.
;
; The controller map (header pointer 0x8008), 12 bytes:
;   0, 1    enable flags of players 1 and 2: 0x80 controller, 0x10 keypad, 0x08 arm button,
;           0x04 spinner, 0x02 joystick, 0x01 fire
;   2-6     player 1: fire (0x40 pressed), joystick (1 N, 2 E, 4 S, 8 W), spinner count,
;           arm (0x40 pressed), keypad (0-9, 10 '*', 11 '#', 0x0F none)
;   7-11    player 2, the same
; POLLER stores what is held now. The debounce buffer keeps, per player, an (old, new) pair
; of readings for each of the five parts in the same order: the previous reading and this one.

CTRL_MAP_SIZE   equ 12
CTRL_ENABLED    equ 7                   ; bit of the enable flags: read this controller
KEY_NONE        equ 0x0F

; CONTROLLER_INIT (fixed at 0x1105): clears the controller map, the debounce buffer and the
; spinner counts.
controller_init:
        ld hl, (CART_CONTROLLER_MAP)
        ld b, CTRL_MAP_SIZE
        call controller_clear
        ld hl, DBNCE_BUFF
        ld b, SPIN_SW1_CT + 1 - DBNCE_BUFF
controller_clear:
        ld (hl), 0
        inc hl
        djnz controller_clear
        ret

; The key of a keypad byte's code (low four bits of A, 1 = pressed): 0-9, 10 for '*', 11 for
; '#', KEY_NONE for no key or a code that is no single key. HL is kept.
decode_key:
        push hl
        and 0x0F
        ld hl, key_of_code
        add a, l
        ld l, a
        adc a, h
        sub l
        ld h, a
        ld a, (hl)
        pop hl
        ret

        if ($ and 15) != 0
        defs 16 - ($ and 15), 0xFF
        endif
key_of_code:
        ;    0x0       0x1  0x2  0x3  0x4  0x5  0x6  0x7       0x8  0x9  0xA  0xB
        defb KEY_NONE, 6,   1,   3,   9,   0,   10,  KEY_NONE, 2,   11,  7,   KEY_NONE
        ;    0xC  0xD  0xE  0xF
        defb 5,   4,   8,   KEY_NONE

; POLLER: reads the controllers enabled in the controller map (header 0x8008) and stores the
; state of each enabled part in the map; parts not enabled keep their bytes. Called in the
; frame interrupt: with every part of both players enabled (the usual case) it takes a
; straight path with the debounce pairs at their fixed addresses; else the general one.
CTRL_ALL        equ 0x9F                ; controller, keypad, arm, spinner, joystick, fire

; Player `who` (0/1) with every part enabled: DE = its five map bytes, B its joystick side,
; C its keypad side. The pairs are moved
; a word at a time: the word after a pair's new reading holds the next pair's old reading and
; (above it) that pair's new one, which becomes its old one as this reading is stored.
poll_all        macro who
        ld a, (DBNCE_BUFF + 10 * who + 1)
        ld (DBNCE_BUFF + 10 * who), a ; pair by pair: old = new, then new = this reading
        ld hl, (DBNCE_BUFF + 10 * who + 2)
        ld a, b
        and 0x40
        ld (de), a                  ; fire
        inc de
        ld l, a
        ld (DBNCE_BUFF + 10 * who + 1), hl
        ld hl, (DBNCE_BUFF + 10 * who + 4)
        ld a, b
        and 0x0F
        ld (de), a                  ; joystick
        inc de
        ld l, a
        ld (DBNCE_BUFF + 10 * who + 3), hl
        ld hl, (DBNCE_BUFF + 10 * who + 6)
        ld a, (SPIN_SW0_CT + who)
        ld (de), a                  ; spinner: the count since the last poll
        inc de
        ld l, a
        ld (DBNCE_BUFF + 10 * who + 5), hl
        xor a
        ld (SPIN_SW0_CT + who), a
        ld hl, (DBNCE_BUFF + 10 * who + 8)
        ld a, c
        and 0x40
        ld (de), a                  ; arm
        inc de
        ld l, a
        ld (DBNCE_BUFF + 10 * who + 7), hl
        ld a, c
        and 0x0F
        or key_of_code and 0xFF
        ld l, a
        ld h, key_of_code / 256
        ld a, (hl)
        ld (de), a                  ; keypad
        ld (DBNCE_BUFF + 10 * who + 9), a
        endm

; POLLER itself: the four sides are read as CONTROLLER_SCAN reads them, into S0_C0..S1_C1.
poller:
        out (0xC0), a
        in a, (0xFC)
        cpl
        and 0x7F
        ld (S0_C0), a
        ld b, a
        in a, (0xFF)
        cpl
        and 0x7F
        ld (S0_C1), a
        out (0x80), a
        in a, (0xFC)
        cpl
        and 0x7F
        ld (S1_C0), a
        ld c, a
        in a, (0xFF)
        cpl
        and 0x7F
        ld (S1_C1), a
        ld hl, (CART_CONTROLLER_MAP)
        ld a, (hl)
        inc hl
        and (hl)
        inc hl
        and CTRL_ALL
        cp CTRL_ALL
        jp nz, poller_apart
        ex de, hl
        poll_all 0
        inc de
        ld a, (S0_C1)
        ld b, a
        ld a, (S1_C1)
        ld c, a
        poll_all 1
        ret
; Either player has parts left out: each player by the general path.
poller_apart:
        dec hl
        dec hl
        push hl
        ld b, (hl)
        inc hl
        inc hl
        push hl
        pop ix
        ld iy, DBNCE_BUFF
        ld c, 0
        call poll_player
        pop hl
        inc hl
        ld b, (hl)
        ld de, 6
        add hl, de
        push hl
        pop ix
        ld iy, DBNCE_BUFF + 10
        ld c, 1
; Player C (0/1) with enable flags B: stores the five parts at IX, their readings at IY.
poll_player:
        bit CTRL_ENABLED, b
        ret z
        ld hl, S0_C0
        ld e, c
        ld d, 0
        add hl, de
        ld d, (hl)                  ; joystick side
        inc hl
        inc hl
        ld e, (hl)                  ; keypad side
        ld a, d
        and 0x40
        srl b
        call poll_part              ; fire
        ld a, d
        and 0x0F
        srl b
        call poll_part              ; joystick
        ld hl, SPIN_SW0_CT
        ld a, l
        add a, c
        ld l, a
        ld a, (hl)
        srl b
        call poll_part              ; spinner: the count since the last poll
        jr nc, poll_player_arm
        ld (hl), 0
poll_player_arm:
        ld a, e
        and 0x40
        srl b
        call poll_part              ; arm
        ld a, e
        call decode_key
        srl b
; With carry set (the part is enabled): A into the map at IX and into the new reading of the
; pair at IY, the old new reading into the pair's old one. Then the next part. F is kept.
poll_part:
        jr nc, poll_part_next
        ld (ix+0), a
        push af
        ld a, (iy+1)
        ld (iy+0), a
        pop af
        ld (iy+1), a
poll_part_next:
        inc ix
        inc iy
        inc iy
        ret
