; Name-rectangle helpers at fixed addresses (included by startup.asm at 0x080B): PUT_FRAME
; 0x080B, GET_BKGRND 0x0898 and CALC_OFFSET 0x08C0. Each must start exactly at its address.

; PUT_FRAME: HL = names in CPU memory, D = row, E = column, B = height, C = width.
put_frame:
        ret

        fixed 0x0898
; GET_BKGRND: the same registers; copies names from the screen into HL's buffer.
get_bkgrnd:
        ret

        fixed 0x08C0
; CALC_OFFSET: D = row, E = column; returns DE = name table address of the place.
calc_offset:
        ret
