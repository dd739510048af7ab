; Start-up ROM of the console, 8,192 bytes at CPU 0x0000-0x1FFF.
; Reset, the cartridge header check, the title and no-cartridge screens, the restart and NMI
; vectors into the cartridge header, the fixed data that game kits read, the character set and
; the service jump table at 0x1F61-0x1FFD. Assembled with pasmo into a raw binary.

VDP_DATA        equ 0xBE
VDP_CTRL        equ 0xBF
PSG_PORT        equ 0xFF

include "ram.asm"

; Places code so that it starts exactly at a fixed address that programs call or read; the
; build stops when the code before it has grown over that address.
fixed   macro address
        if $ > address
        .error code runs over a fixed address
        endif
        defs address - $, 0xFF
        endm

; Cartridge header.
CART_HEADER     equ 0x8000
CART_START      equ 0x800A
CART_RST08      equ 0x800C
CART_RST38      equ 0x801E
CART_NMI        equ 0x8021
CART_TITLE      equ 0x8024

; Standard graphics I layout of MODE_1.
NAME_TABLE      equ 0x1800
COLOR_TABLE     equ 0x2000

FONT_FIRST      equ 0x1D
FONT_GLYPHS     equ 0x80 - FONT_FIRST
FONT_ADDRESS    equ 0x1A00

; R1 values: 16 KB VRAM always; display and frame interrupt as named.
R1_BLANK        equ 0x80
R1_DISPLAY      equ 0xC0

TITLE_FRAMES    equ 720

        org 0x0000
reset:
        di
        ld sp, STACK
        jp boot

; RST 08h-30h land on the cartridge's 3-byte jumps at 0x800C + 3k.
        defs 0x0008 - $, 0xFF
        jp CART_RST08 + 0
        defs 0x0010 - $, 0xFF
        jp CART_RST08 + 3
        defs 0x0018 - $, 0xFF
        jp CART_RST08 + 6
        defs 0x0020 - $, 0xFF
        jp CART_RST08 + 9
        defs 0x0028 - $, 0xFF
        jp CART_RST08 + 12
        defs 0x0030 - $, 0xFF
        jp CART_RST08 + 15
        defs 0x0038 - $, 0xFF
        jp rst38_gate

; An empty slot reads 0xFF, which is RST 38h itself: without a valid header the restart goes to
; the reset path (which shows the no-cartridge screen) instead of recursing through the stack.
rst38_gate:
        push af
        push hl
        ld hl, (CART_HEADER)
        ld a, l
        xor h
        inc a
        jr nz, rst38_empty          ; the two header bytes are not complements
        ld a, l
        cp 0xAA
        jr z, rst38_cartridge
        cp 0x55
        jr nz, rst38_empty
rst38_cartridge:
        pop hl
        pop af
        jp CART_RST38
rst38_empty:
        jp reset

        defs 0x0066 - $, 0xFF
nmi:
        jp CART_NMI

; Fixed data read directly by game kits.
        defb 60                                     ; 0x0069 frames per second
        defw FONT_ADDRESS + ('A' - FONT_FIRST) * 8  ; 0x006A glyph of 'A'
        defw FONT_ADDRESS + ('0' - FONT_FIRST) * 8  ; 0x006C glyph of '0'

boot:
        call turn_off_sound
        call vdp_quiet
        ; The ROM's variables and the sound block start from zero, the random seed from a fixed
        ; non-zero value.
        ld hl, STACK
        ld de, STACK + 1
        ld bc, ROM_RAM_SIZE - 1
        ld (hl), 0
        ldir
        ld hl, SOUND_BLOCK
        ld de, SOUND_BLOCK + 1
        ld bc, SOUND_BLOCK_SIZE - 1
        ld (hl), 0
        ldir
        ld hl, 0x5A3C
        ld (RAND_NUM), hl
        ld a, R1_BLANK
        ld (VDP_R1_COPY), a
        ; 0x55 0xAA starts at once, 0xAA 0x55 after the title screen, anything else never.
        ld hl, (CART_HEADER)
        ld a, l
        cp 0x55
        jr nz, boot_not_fast
        ld a, h
        cp 0xAA
        jr z, start_cartridge
boot_not_fast:
        ld a, l
        cp 0xAA
        jp nz, no_cartridge
        ld a, h
        cp 0x55
        jp nz, no_cartridge
        jp title_screen

; Enters the cartridge with interrupts off, the display and frame interrupt off, a fresh stack,
; just after the video chip's frame flag: a cartridge starts at the same point of the frame
; whichever way it was started (the title screen ends on a frame flag too), however long the
; reset path took.
start_cartridge:
        di
        ld sp, STACK
        in a, (VDP_CTRL)            ; a flag already set does not count
start_wait_frame:
        in a, (VDP_CTRL)
        rlca
        jr nc, start_wait_frame
        ld hl, (CART_START)
        jp (hl)

; Display off, frame interrupt off, every register zero but R1, frame flag cleared.
vdp_quiet:
        in a, (VDP_CTRL)            ; also drops a half-written control pair
        ld b, 0
vdp_quiet_loop:
        ld c, 0
        ld a, b
        cp 1
        jr nz, vdp_quiet_write
        ld c, R1_BLANK
vdp_quiet_write:
        call write_register
        inc b
        ld a, b
        cp 8
        jr nz, vdp_quiet_loop
        in a, (VDP_CTRL)
        ret

include "controller_reads.asm"

; The image is laid out in regions between the addresses that programs call directly; each
; region's files may be moved to another region that has room.

        fixed 0x0190
include "nibbles.asm"               ; DECLSN 0x0190 .. ADD816 0x01B1
include "pascal.asm"

        fixed 0x0295
include "sound.asm"                 ; the channel owners 0x0295, then the sound engine
include "services.asm"
include "game_opt.asm"

        fixed 0x080B
include "frames.asm"                ; PUT_FRAME 0x080B, GET_BKGRND 0x0898, CALC_OFFSET 0x08C0
include "transforms.asm"
include "objects.asm"

; Byte n with its nibbles swapped, for n = 0 to 255, on a page of its own: SOUND_MAN looks up
; an area's bytes here to turn their nibbles into the sound chip's fields.
        fixed 0x1000
nibble_swaps:
swap_n  defl 0
        rept 256
        defb ((swap_n and 0x0F) shl 4) or (swap_n shr 4)
swap_n  defl swap_n + 1
        endm

        fixed 0x1105
include "controllers.asm"           ; CONTROLLER_INIT 0x1105
include "timers.asm"
include "vram_tables.asm"
include "screens.asm"

        fixed FONT_ADDRESS
include "font.asm"

; Port numbers of the video chip, read by game kits.
        fixed 0x1D43
        defb VDP_CTRL
        fixed 0x1D47
        defb VDP_DATA

include "writer.asm"

; The sound engine's walk over a block of areas that lies in one page (see sound.asm).
play_songs_areas_in_page:
        play_songs_walk 1

; The service jump table: one 3-byte JP per service, 0x1F61 to 0x1FFD.
        fixed 0x1F61
        jp play_songs           ; 0x1F61 PLAY_SONGS
        jp activatep            ; 0x1F64 ACTIVATEP
        jp putobjp              ; 0x1F67 PUTOBJP
        jp reflect_vertical     ; 0x1F6A REFLECT_VERTICAL
        jp reflect_horizontal   ; 0x1F6D REFLECT_HORIZONTAL
        jp rotate_90            ; 0x1F70 ROTATE_90
        jp enlarge              ; 0x1F73 ENLARGE
        jp controller_scan      ; 0x1F76 CONTROLLER_SCAN
        jp decoder              ; 0x1F79 DECODER
        jp game_opt             ; 0x1F7C GAME_OPT
        jp load_ascii           ; 0x1F7F LOAD_ASCII
        jp fill_vram            ; 0x1F82 FILL_VRAM
        jp mode_1               ; 0x1F85 MODE_1
        jp update_spinner       ; 0x1F88 UPDATE_SPINNER
        jp init_tablep          ; 0x1F8B INIT_TABLEP
        jp get_vramp            ; 0x1F8E GET_VRAMP
        jp put_vramp            ; 0x1F91 PUT_VRAMP
        jp init_spr_orderp      ; 0x1F94 INIT_SPR_ORDERP
        jp wr_spr_nm_tblp       ; 0x1F97 WR_SPR_NM_TBLP
        jp init_timerp          ; 0x1F9A INIT_TIMERP
        jp free_signalp         ; 0x1F9D FREE_SIGNALP
        jp request_signalp      ; 0x1FA0 REQUEST_SIGNALP
        jp test_signalp         ; 0x1FA3 TEST_SIGNALP
        jp write_registerp      ; 0x1FA6 WRITE_REGISTERP
        jp write_vramp          ; 0x1FA9 WRITE_VRAMP
        jp read_vramp           ; 0x1FAC READ_VRAMP
        jp init_writerp         ; 0x1FAF INIT_WRITERP
        jp sound_initp          ; 0x1FB2 SOUND_INITP
        jp play_itp             ; 0x1FB5 PLAY_ITP
        jp init_table           ; 0x1FB8 INIT_TABLE
        jp get_vram             ; 0x1FBB GET_VRAM
        jp put_vram             ; 0x1FBE PUT_VRAM
        jp init_spr_order       ; 0x1FC1 INIT_SPR_ORDER
        jp wr_spr_nm_tbl        ; 0x1FC4 WR_SPR_NM_TBL
        jp init_timer           ; 0x1FC7 INIT_TIMER
        jp free_signal          ; 0x1FCA FREE_SIGNAL
        jp request_signal       ; 0x1FCD REQUEST_SIGNAL
        jp test_signal          ; 0x1FD0 TEST_SIGNAL
        jp time_mgr             ; 0x1FD3 TIME_MGR
        jp turn_off_sound       ; 0x1FD6 TURN_OFF_SOUND
        jp write_register       ; 0x1FD9 WRITE_REGISTER
        jp read_register        ; 0x1FDC READ_REGISTER
        jp write_vram           ; 0x1FDF WRITE_VRAM
        jp read_vram            ; 0x1FE2 READ_VRAM
        jp init_writer          ; 0x1FE5 INIT_WRITER
        jp writer               ; 0x1FE8 WRITER
        jp poller               ; 0x1FEB POLLER
        jp sound_init           ; 0x1FEE SOUND_INIT
        jp play_it              ; 0x1FF1 PLAY_IT
        jp sound_man            ; 0x1FF4 SOUND_MAN
        jp activate             ; 0x1FF7 ACTIVATE
        jp putobj               ; 0x1FFA PUTOBJ
        jp rand_gen             ; 0x1FFD RAND_GEN
        if $ != 0x2000
        .error the jump table must end the image at 0x2000
        endif
