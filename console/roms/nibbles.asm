; Arithmetic helpers at fixed addresses (included by startup.asm at 0x0190): DECLSN 0x0190,
; DECMSN 0x019B, MSNTOLSN 0x01A6 and ADD816 0x01B1. Each must start exactly at its address.
; Game kits keep counters as nibble pairs (the sound data areas' sweeps) and step them with these.

; DECLSN: HL = a byte; decrements its low nibble, the high nibble untouched.
; Out: Z when the nibble has reached 0; carry when it was 0 (it wraps to 0xF), with NZ.
; Only A and F change.
declsn:
        ld a, (hl)
        and 0x0F
        jp z, declsn_borrow
        dec (hl)                    ; a low nibble above 0 cannot borrow from the high one
        dec a                       ; Z from the new nibble; the carry stays clear from AND
        ret

        fixed 0x019B
; DECMSN: HL = a byte; decrements its high nibble, the low nibble untouched.
; Out: Z when the nibble has reached 0; carry when it was 0 (it wraps to 0xF), with NZ.
; Only A and F change.
decmsn:
        ld a, (hl)
        sub 0x10
        ld (hl), a
        ret c                       ; borrowed: the nibble is now 0xF, so NZ
        and 0xF0
        ret

        fixed 0x01A6
; MSNTOLSN: HL = a byte; copies its high nibble into its low nibble. Only A and F change.
msntolsn:
        ld a, (hl)
        rrca
        rrca
        rrca
        rrca
        rrd                         ; (HL) = A's low nibble (the high one) : the high nibble
        ret

        fixed 0x01B1
; ADD816: HL = a 16-bit word; adds A to it as a signed byte (-128..127).
; Only A and F change; HL still points at the word.
add816:
        push de
        ld e, a
        rla
        sbc a, a                    ; D = 0x00 or 0xFF, the sign of A
        ld d, a
        ld a, e
        add a, (hl)
        ld (hl), a
        inc hl
        ld a, d
        adc a, (hl)
        ld (hl), a
        dec hl
        pop de
        ret

; The low nibble of (HL) was 0: it becomes 0xF.
declsn_borrow:
        ld a, (hl)
        or 0x0F                     ; NZ
        ld (hl), a
        scf
        ret
