; DECODER (included by startup.asm where the image has room); the controller ports, sides and
; key codes are described in controllers.asm.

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
