; VRAM table services (included by startup.asm): GET_VRAM, PUT_VRAM, INIT_SPR_ORDER and
; WR_SPR_NM_TBL.

; GET_VRAM: A = table code, DE = first entry, HL = RAM buffer, IY = number of entries.
get_vram:
        ret

; PUT_VRAM: A = table code, DE = first entry, HL = RAM buffer, IY = number of entries.
put_vram:
        ret

; INIT_SPR_ORDER: A = number of sprites.
init_spr_order:
        ret

; WR_SPR_NM_TBL: A = number of sprites.
wr_spr_nm_tbl:
        ret
