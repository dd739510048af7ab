; CONTROLLER_SCAN, DECODER and UPDATE_SPINNER (included by startup.asm where the image has
; room): the controller reads a program makes itself. The ports, sides and key codes are
; described in controllers.asm.

; CONTROLLER_SCAN: both controllers, joystick and keypad sides, into 0x73EE-0x73F1 with
; 1 = pressed: P1 joystick, P2 joystick, P1 keypad, P2 keypad.
controller_scan:
        out (0xC0), a
        in a, (0xFC)
        cpl
        and 0x7F
        ld (S0_C0), a
        in a, (0xFF)
        cpl
        and 0x7F
        ld (S0_C1), a
        out (0x80), a
        in a, (0xFC)
        cpl
        and 0x7F
        ld (S1_C0), a
        in a, (0xFF)
        cpl
        and 0x7F
        ld (S1_C1), a
        ret

; DECODER: H = controller 0/1, L = side 0 (joystick) / 1 (keypad), read now.
; Joystick: returns H = fire (0x40 pressed), L = direction bits, E = the spinner count since
; the last call. Keypad: returns H = arm (0x40 pressed), L = key (as in the map).
decoder:
        push hl
        call controller_scan
        pop hl
        ld a, h
        and 1
        ld c, a
        ld b, 0
        ld a, l
        or a
        jr z, decoder_joystick
        ld hl, S1_C0
        add hl, bc
        ld d, (hl)
        ld a, d
        call decode_key
        ld l, a
        ld a, d
        and 0x40
        ld h, a
        ret
decoder_joystick:
        ld hl, S0_C0
        add hl, bc
        ld d, (hl)
        ld hl, SPIN_SW0_CT
        add hl, bc
        ld e, (hl)
        ld (hl), 0
        ld a, d
        and 0x40
        ld h, a
        ld a, d
        and 0x0F
        ld l, a
        ret

; UPDATE_SPINNER: counts one spinner pulse per call into SPIN_SW0_CT and SPIN_SW1_CT; meant
; for the maskable interrupt that a spinner raises. It reads the two controller ports as they
; are, without selecting a side, so an interrupted read of the program keeps its side, and
; keeps every register. A controller counts when its bit 4 reads 0 (a pulse): up when bit 5
; reads 0, down when it reads 1. Without a spinner both bits read 1 and nothing counts.
update_spinner:
        push af
        push hl
        ld hl, SPIN_SW0_CT
        in a, (0xFC)
        call spinner_count
        inc hl
        in a, (0xFF)
        call spinner_count
        pop hl
        pop af
        ret
spinner_count:
        bit 4, a
        ret nz
        inc (hl)
        bit 5, a
        ret z
        dec (hl)
        dec (hl)
        ret
