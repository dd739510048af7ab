; Deferred VRAM writes (included by startup.asm): INIT_WRITER and WRITER over the queue
; variables QUEUE_*.

; INIT_WRITER: A = queue size in entries, HL = queue address.
init_writer:
        ret

; WRITER: performs the queued writes; called in the NMI.
writer:
        ret
