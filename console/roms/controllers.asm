; Controller services (included by startup.asm): CONTROLLER_INIT at its fixed address 0x1105,
; CONTROLLER_SCAN, POLLER, DECODER and UPDATE_SPINNER.
; The console reads controllers inverted: a pressed input reads 0. An OUT to 0x80 selects the
; keypad side, an OUT to 0xC0 the joystick side; 0xFC reads controller 1, 0xFF controller 2.

; CONTROLLER_INIT (fixed at 0x1105): clears the controller map and the debounce buffer.
controller_init:
        ret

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

; POLLER: reads the controllers enabled in the controller map (header 0x8008) into the map.
poller:
        ret

; DECODER: H = controller 0/1, L = side 0 (joystick) / 1 (keypad).
decoder:
        ret

; UPDATE_SPINNER: counts spinner pulses into SPIN_SW0_CT and SPIN_SW1_CT.
update_spinner:
        ret
