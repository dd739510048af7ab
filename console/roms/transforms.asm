; Pattern transforms (included by startup.asm): REFLECT_VERTICAL, REFLECT_HORIZONTAL,
; ROTATE_90 and ENLARGE. A = table code, DE = first source entry, HL = first destination
; entry, BC = count.

reflect_vertical:
        ret

reflect_horizontal:
        ret

rotate_90:
        ret

enlarge:
        ret
