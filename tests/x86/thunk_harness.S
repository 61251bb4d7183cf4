/* 32-bit x86 harness for the per-object callback stub (AT&T syntax, non-PIC).
   call_stub(code, args, n, out) pushes n arguments, loads sentinel values into ebx, ecx,
   esi and edi, sets a distinct FPU control word, calls the stub and records what came back.
   target_generic is a __stdcall target of n + 1 arguments that records what it was given and
   deliberately clobbers every register the stub promises to keep. */
    .text
    .globl call_stub
call_stub:
    push %ebp
    mov %esp, %ebp
    push %ebx
    push %esi
    push %edi
    sub $8, %esp
    fnstcw (%esp)
    movw $0x027F, 4(%esp)
    fldcw 4(%esp)
    mov %esp, g_esp_base
    mov 12(%ebp), %esi
    mov 16(%ebp), %ecx
    lea (%esi,%ecx,4), %edx
1:  test %ecx, %ecx
    jz 2f
    sub $4, %edx
    pushl (%edx)
    dec %ecx
    jmp 1b
2:  mov $0x11111111, %ebx
    mov $0x22222222, %ecx
    mov $0x33333333, %esi
    mov $0x44444444, %edi
    call *8(%ebp)
    mov %esp, g_esp_after
    mov %eax, g_result
    mov 20(%ebp), %eax
    mov %ebx, 0(%eax)
    mov %ecx, 4(%eax)
    mov %esi, 8(%eax)
    mov %edi, 12(%eax)
    fnstcw 16(%eax)
    lea -20(%ebp), %esp
    fldcw (%esp)
    add $8, %esp
    pop %edi
    pop %esi
    pop %ebx
    pop %ebp
    mov g_result, %eax
    ret

    .globl target_generic
target_generic:
    fnstcw g_target_cw
    mov 4(%esp), %eax
    mov %eax, g_target_obj
    mov g_n, %ecx
    lea 8(%esp), %esi
    mov $g_target_args, %edi
    cld
    rep movsl
    mov $0xAAAAAAAA, %ebx
    mov $0xBBBBBBBB, %esi
    mov $0xCCCCCCCC, %edi
    fldcw g_clobber_cw
    mov g_n, %edx
    lea 4(,%edx,4), %edx
    pop %ecx
    add %edx, %esp
    push %ecx
    mov $0x5EED, %eax
    ret
    .section .note.GNU-stack,"",@progbits
