; Entries for Pascal callers (included by startup.asm): each loads its register service's
; inputs from PARAM_AREA (0x73BA) in the order of the inputs, bytes as bytes and words
; little-endian, and runs that service; its results are those of the service. A flag is a
; byte: 0 clear, anything else set.
;
; The byte each register is loaded from ("flag": the carry flag, set when the byte is not 0):
;
; entry             73BA  73BB  73BC  73BD  73BE  73BF  73C0   service
; ACTIVATEP         L     H     flag                           ACTIVATE (HL object, carry)
; PUTOBJP           IXl   IXh   B                              PUTOBJ
; INIT_TABLEP       A     L     H                              INIT_TABLE
; GET_VRAMP         A     E     D     L     H     IYl   IYh    GET_VRAM
; PUT_VRAMP         A     E     D     L     H     IYl   IYh    PUT_VRAM
; INIT_SPR_ORDERP   A                                          INIT_SPR_ORDER
; WR_SPR_NM_TBLP    A                                          WR_SPR_NM_TBL
; INIT_TIMERP       L     H     E     D                        INIT_TIMER
; FREE_SIGNALP      A                                          FREE_SIGNAL
; REQUEST_SIGNALP   L     H     A                              REQUEST_SIGNAL (A: signal)
; TEST_SIGNALP      A                                          TEST_SIGNAL (A, Z: result)
; WRITE_REGISTERP   B     C                                    WRITE_REGISTER
; WRITE_VRAMP       L     H     E     D     C     B            WRITE_VRAM
; READ_VRAMP        L     H     E     D     C     B            READ_VRAM
; INIT_WRITERP      A     L     H                              INIT_WRITER
; SOUND_INITP       B     L     H                              SOUND_INIT
; PLAY_ITP          B                                          PLAY_IT
;
; GET_VRAMP and PUT_VRAMP take seven bytes: their count runs one byte past the six-byte
; PARAM_AREA into 0x73C0, which only REQUEST_SIGNAL uses as its own scratch.

P_BYTE0         equ PARAM_AREA
P_BYTE1         equ PARAM_AREA + 1
P_BYTE2         equ PARAM_AREA + 2
P_BYTE3         equ PARAM_AREA + 3
P_BYTE4         equ PARAM_AREA + 4
P_BYTE5         equ PARAM_AREA + 5

activatep:
        ld hl, (P_BYTE0)
        ld a, (P_BYTE2)
        neg                         ; carry set for any non-zero flag
        jp activate

putobjp:
        ld ix, (P_BYTE0)
        ld a, (P_BYTE2)
        ld b, a
        jp putobj

init_tablep:
        ld a, (P_BYTE0)
        ld hl, (P_BYTE1)
        jp init_table

get_vramp:
        call pascal_vram_inputs
        jp get_vram

put_vramp:
        call pascal_vram_inputs
        jp put_vram

; A = table code, DE = first entry, HL = buffer, IY = count, as GET_VRAMP and PUT_VRAMP
; lay them out.
pascal_vram_inputs:
        ld a, (P_BYTE0)
        ld de, (P_BYTE1)
        ld hl, (P_BYTE3)
        ld iy, (P_BYTE5)
        ret

init_spr_orderp:
        ld a, (P_BYTE0)
        jp init_spr_order

wr_spr_nm_tblp:
        ld a, (P_BYTE0)
        jp wr_spr_nm_tbl

init_timerp:
        ld hl, (P_BYTE0)
        ld de, (P_BYTE2)
        jp init_timer

free_signalp:
        ld a, (P_BYTE0)
        jp free_signal

request_signalp:
        ld hl, (P_BYTE0)
        ld a, (P_BYTE2)
        jp request_signal

test_signalp:
        ld a, (P_BYTE0)
        jp test_signal

write_registerp:
        ld bc, (P_BYTE0)            ; B from 73BB: swap so that B comes from 73BA
        ld a, c
        ld c, b
        ld b, a
        jp write_register

write_vramp:
        call pascal_copy_inputs
        jp write_vram

read_vramp:
        call pascal_copy_inputs
        jp read_vram

; HL = CPU address, DE = VRAM address, BC = count, as WRITE_VRAMP and READ_VRAMP lay them
; out.
pascal_copy_inputs:
        ld hl, (P_BYTE0)
        ld de, (P_BYTE2)
        ld bc, (P_BYTE4)
        ret

init_writerp:
        ld a, (P_BYTE0)
        ld hl, (P_BYTE1)
        jp init_writer

sound_initp:
        ld a, (P_BYTE0)
        ld b, a
        ld hl, (P_BYTE1)
        jp sound_init

play_itp:
        ld a, (P_BYTE0)
        ld b, a
        jp play_it
