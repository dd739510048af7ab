; Start-up ROM of the console, 8,192 bytes at CPU 0x0000-0x1FFF.
; Reset, the cartridge header check, the title and no-cartridge screens, the restart and NMI
; vectors into the cartridge header, the fixed data that game kits read, the character set and
; the service jump table at 0x1F61-0x1FFD. Assembled with pasmo into a raw binary.

VDP_DATA        equ 0xBE
VDP_CTRL        equ 0xBF
PSG_PORT        equ 0xFF

; Work RAM owned by this ROM: 0x73B9-0x73FF. Games take their stack from just below.
STACK_TOP       equ 0x73B9
ROM_RAM_SIZE    equ 0x0047
VDP_R0_COPY     equ 0x73C3
VDP_R1_COPY     equ 0x73C4
RAND_SEED       equ 0x73C8
CONTROLLER_RAM  equ 0x73EE          ; P1 joystick, P2 joystick, P1 keypad, P2 keypad
TABLE_ADDRESSES equ 0x73F2          ; five VRAM table addresses, by INIT_TABLE number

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
        ld sp, STACK_TOP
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
        ; The ROM's variables start from zero, the random seed from a fixed non-zero value.
        ld hl, STACK_TOP
        ld de, STACK_TOP + 1
        ld bc, ROM_RAM_SIZE - 1
        ld (hl), 0
        ldir
        ld hl, 0x5A3C
        ld (RAND_SEED), hl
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

; Enters the cartridge with interrupts off, the display and frame interrupt off, a fresh stack.
start_cartridge:
        di
        ld sp, STACK_TOP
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

include "screens.asm"
include "services.asm"

        defs FONT_ADDRESS - $, 0xFF
include "font.asm"

; Port numbers of the video chip, read by game kits.
        defs 0x1D43 - $, 0xFF
        defb VDP_CTRL
        defs 0x1D47 - $, 0xFF
        defb VDP_DATA

; Services not provided yet return at once.
service_later:
        ret

; The service jump table: one 3-byte JP per service, 0x1F61 to 0x1FFD.
        defs 0x1F61 - $, 0xFF
        jp service_later   ; 0x1F61 PLAY_SONGS
        jp service_later   ; 0x1F64
        jp service_later   ; 0x1F67
        jp service_later   ; 0x1F6A
        jp service_later   ; 0x1F6D
        jp service_later   ; 0x1F70
        jp service_later   ; 0x1F73
        jp controller_scan ; 0x1F76 CONTROLLER_SCAN
        jp service_later   ; 0x1F79
        jp service_later   ; 0x1F7C
        jp load_ascii      ; 0x1F7F LOAD_ASCII
        jp fill_vram       ; 0x1F82 FILL_VRAM
        jp mode_1          ; 0x1F85 MODE_1
        jp service_later   ; 0x1F88
        jp service_later   ; 0x1F8B
        jp service_later   ; 0x1F8E
        jp service_later   ; 0x1F91
        jp service_later   ; 0x1F94
        jp service_later   ; 0x1F97
        jp service_later   ; 0x1F9A
        jp service_later   ; 0x1F9D
        jp service_later   ; 0x1FA0
        jp service_later   ; 0x1FA3
        jp service_later   ; 0x1FA6
        jp service_later   ; 0x1FA9
        jp service_later   ; 0x1FAC
        jp service_later   ; 0x1FAF
        jp service_later   ; 0x1FB2
        jp service_later   ; 0x1FB5
        jp init_table      ; 0x1FB8 INIT_TABLE
        jp service_later   ; 0x1FBB
        jp service_later   ; 0x1FBE
        jp service_later   ; 0x1FC1
        jp service_later   ; 0x1FC4
        jp service_later   ; 0x1FC7
        jp service_later   ; 0x1FCA
        jp service_later   ; 0x1FCD
        jp service_later   ; 0x1FD0
        jp service_later   ; 0x1FD3
        jp turn_off_sound  ; 0x1FD6 TURN_OFF_SOUND
        jp write_register  ; 0x1FD9 WRITE_REGISTER
        jp read_register   ; 0x1FDC READ_REGISTER
        jp write_vram      ; 0x1FDF WRITE_VRAM
        jp read_vram       ; 0x1FE2 READ_VRAM
        jp service_later   ; 0x1FE5
        jp service_later   ; 0x1FE8
        jp service_later   ; 0x1FEB POLLER
        jp service_later   ; 0x1FEE SOUND_INIT
        jp service_later   ; 0x1FF1 PLAY_IT
        jp service_later   ; 0x1FF4 SOUND_MAN
        jp service_later   ; 0x1FF7 ACTIVATE
        jp service_later   ; 0x1FFA PUTOBJ
        jp rand_gen        ; 0x1FFD RAND_GEN
