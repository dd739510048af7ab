; Arithmetic helpers at fixed addresses (included by startup.asm at 0x0190): DECLSN 0x0190,
; DECMSN 0x019B, MSNTOLSN 0x01A6 and ADD816 0x01B1. Each must start exactly at its address.

; DECLSN: decrements the low nibble of (HL); Z when it reaches 0, carry on a borrow.
declsn:
        ret

        fixed 0x019B
; DECMSN: decrements the high nibble of (HL); Z when it reaches 0, carry on a borrow.
decmsn:
        ret

        fixed 0x01A6
; MSNTOLSN: copies the high nibble of (HL) into its low nibble.
msntolsn:
        ret

        fixed 0x01B1
; ADD816: adds the signed byte A to the 16-bit word at (HL).
add816:
        ret
