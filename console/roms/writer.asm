; Deferred VRAM writes (included by startup.asm): INIT_WRITER and WRITER over the queue
; variables QUEUE_*.
;
; While DEFER_WRITES is non-zero PUTOBJ touches no VRAM (not even to read it) and only queues
; the object; WRITER, called in the NMI, draws each queued object then. An entry is 3 bytes:
; the object's address (low byte first) and the B that PUTOBJ was given. The drawing reads the
; object's status, frame and OLD_SCREEN when WRITER runs, so it always shows the newest
; position, and an object queued twice is simply drawn twice at the same place.
;
; QUEUE_HEAD (only PUTOBJ moves it) and QUEUE_TAIL (only WRITER moves it) count entries modulo
; twice the size, so that a full queue (head - tail = size) differs from an empty one without
; a counter written from both sides; HEAD_ADDRESS and TAIL_ADDRESS are the matching entry
; addresses, wrapping to BUFFER. A queue holds at most 127 entries. When it is full, PUTOBJ
; drops the new entry and writes nothing (the object's next PUTOBJ draws it at its newest
; place from its own OLD_SCREEN, which a dropped entry leaves untouched); a program that never
; called INIT_WRITER (size 0) gets its objects drawn at once.

QUEUE_MOST      equ 127

; INIT_WRITER: A = queue size in entries, HL = queue address (3 bytes per entry). Empties the
; queue.
init_writer:
        cp QUEUE_MOST + 1
        jr c, init_writer_size
        ld a, QUEUE_MOST
init_writer_size:
        ld (QUEUE_SIZE), a
        ld (BUFFER), hl
        ld (HEAD_ADDRESS), hl
        ld (TAIL_ADDRESS), hl
        xor a
        ld (QUEUE_HEAD), a
        ld (QUEUE_TAIL), a
        ret

; PUTOBJ: IX = object, B = background combination (mobile objects). With DEFER_WRITES set and
; a queue given to INIT_WRITER, only queues the object for WRITER.
; While it draws, the frame interrupt is held off through the interrupt bit of R1 (written
; from its copy at VDP_MODE_WORD): a program's NMI that reads the status between the two bytes
; of a VRAM address would send the following reads and writes astray. The status itself is
; never read, so the sprite-collision and fifth-sprite flags stay for the program's frame
; interrupt. Giving the interrupt back with the frame flag set raises it: a frame that passed
; while PUTOBJ drew gets its NMI then, once, and a PUTOBJ in that NMI holds nothing
; (PUTOBJ_GIVING says so), since giving the interrupt back again, before the handler has read
; the status, would start the handler again. Should the NMI come between the two bytes of the
; holding R1 write, the data read after it drops the half-written pair, and the frame's NMI
; has then been taken already. A PUTOBJ that the frame interrupt calls first, before it reads
; the status, cannot tell that the frame flag is set: giving the interrupt back then starts
; the handler once more, within which PUTOBJ holds nothing, so it goes no deeper.
putobj:
        ld a, (DEFER_WRITES)
        or a
        jr z, putobj_now
        ld a, (QUEUE_SIZE)
        or a
        jr nz, queue_object
putobj_now:
        ld a, (VDP_R1_COPY)
        bit 5, a
        jp z, draw_object
        ld a, (PUTOBJ_GIVING)
        or a
        jp nz, draw_object
        ld a, (VDP_R1_COPY)
        and 0xDF
        call putobj_r1
        in a, (VDP_DATA)
        call draw_object
        ld a, 1
        ld (PUTOBJ_GIVING), a
        ld a, (VDP_R1_COPY)
        call putobj_r1
        xor a
        ld (PUTOBJ_GIVING), a
        ret
putobj_r1:
        out (VDP_CTRL), a
        ld a, 0x81
        out (VDP_CTRL), a
        ret

; Queues object IX with combination B for WRITER; drops it when the queue is full.
queue_object:
        ld a, (QUEUE_TAIL)
        ld c, a
        ld a, (QUEUE_SIZE)
        ld e, a
        ld a, (QUEUE_HEAD)
        sub c                       ; entries waiting, modulo twice the size
        jr nc, queue_object_count
        add a, e
        add a, e
queue_object_count:
        cp e
        ret nc                      ; full
        ld hl, (HEAD_ADDRESS)
        push ix
        pop de
        ld (hl), e
        inc hl
        ld (hl), d
        inc hl
        ld (hl), b
        inc hl
        ld a, (QUEUE_HEAD)
        inc a
        call queue_next
        ld (HEAD_ADDRESS), hl
        ld (QUEUE_HEAD), a          ; last: WRITER sees only whole entries
        ret

; A = the index after an entry, HL = the address after it; both wrap at the queue's end.
queue_next:
        push bc
        ld b, a
        ld a, (QUEUE_SIZE)
        cp b
        jr z, queue_next_start      ; index = size: the buffer starts again
        add a, a
        cp b
        ld a, b
        jr nz, queue_next_done
        xor a                       ; index = twice the size: back to 0
queue_next_start:
        ld hl, (BUFFER)
queue_next_done:
        pop bc
        ret

; WRITER: draws every queued object in the order queued and empties the queue. Called in the
; NMI.
writer:
        ld a, (QUEUE_TAIL)
        ld hl, QUEUE_HEAD
        cp (hl)
        ret z
        ld hl, (TAIL_ADDRESS)
        ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        ld b, (hl)
        inc hl
        inc a
        call queue_next
        ld (TAIL_ADDRESS), hl
        ld (QUEUE_TAIL), a
        push de
        pop ix
        call draw_object
        jr writer
