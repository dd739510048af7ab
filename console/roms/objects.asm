; The object system (included by startup.asm): ACTIVATE and PUTOBJ for semi-mobile, mobile,
; sprite and complex objects.

; ACTIVATE: HL = object; carry set also moves its generators to VRAM.
activate:
        ret

; PUTOBJ: IX = object, B = background combination (mobile objects).
putobj:
        ret
