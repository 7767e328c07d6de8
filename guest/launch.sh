# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # sets variables for the scripts that source it
# Lays out a guest's work directory and starts QEMU on it; sourced by guest/run (one command,
# then power off) and guest/serve (a guest that serves commands until told to stop).
source "$(dirname "${BASH_SOURCE[0]}")/cache.sh"
source "$(dirname "${BASH_SOURCE[0]}")/deadline.sh"

# guest_layout WORK COMMAND_FILE BOARDS SHARE...: the session's files in WORK/.guest, and the
# list of folders the guest mounts at their host paths. SHARE is ro:DIR or rw:DIR; WORK itself
# is always shared read-write. Sets guest_work (absolute) and guest_shares (QEMU's options).
guest_layout() {
    local work=$1 command=$2 boards=$3 share mode path readonly n=0
    shift 3
    guest_work=$(cd "$work" && pwd) || guest_die "no work directory $work"
    local meta=$guest_work/.guest
    rm -rf "$meta"
    mkdir -p "$meta"
    cp "$guest_dir/boards" "$guest_dir/session" "$guest_dir/deadline.sh" "$meta/"
    # The guest's waits scale with the same load factor as ours, checked here.
    deadline_factor >"$meta/load_factor" || guest_die "no load factor for the guest"
    cp "$command" "$meta/command"
    echo "$boards" >"$meta/boards.list"
    echo "work rw $guest_work" >"$meta/mounts"
    guest_shares=(-virtfs "local,path=${guest_work//,/,,},mount_tag=work,security_model=none")
    for share in "$@"; do
        mode=${share%%:*} path=${share#*:}
        case $mode in ro | rw) ;; *) guest_die "a share is ro:DIR or rw:DIR, not $share" ;; esac
        path=$(cd "$path" && pwd) || guest_die "no folder $path to share"
        n=$((n + 1))
        echo "share$n $mode $path" >>"$meta/mounts"
        readonly=""
        [ "$mode" = rw ] || readonly=,readonly=on
        # QEMU's option syntax doubles a comma inside a value.
        guest_shares+=(-virtfs "local,path=${path//,/,,},mount_tag=share$n,security_model=none$readonly")
    done
}

# guest_qemu_command MEMORY: sets guest_qemu to the QEMU command for the laid-out work
# directory; the guest powers off when its session ends. Needs guest_prepare done.
guest_qemu_command() {
    local kernel
    kernel=$(ls "$guest_kernel_root"/boot/vmlinuz-*)
    # panic=-1 with -no-reboot: a guest whose init dies stops QEMU at once. CPU mitigations
    # only cost emulated time here, where the guest runs nothing untrusted. USBIO2_GUEST_CPU
    # names another CPU model and USBIO2_GUEST_APPEND adds kernel parameters: the benchmarks
    # pin the model, so that the C library picks the same string functions whatever this
    # QEMU's "max" offers, and the clock source, so that reading the clock never turns into a
    # system call halfway through a run.
    guest_qemu=(qemu-system-x86_64
        -accel tcg,thread=multi -cpu "${USBIO2_GUEST_CPU:-max,smap=off}" -smp 2 -m "$1"
        -nodefaults -no-reboot -display none -serial "file:$guest_work/.guest/console.log"
        -kernel "$kernel" -initrd "$guest_initramfs"
        -append "console=ttyS0 quiet panic=-1 mitigations=off${USBIO2_GUEST_APPEND:+ $USBIO2_GUEST_APPEND}"
        -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap
        "${guest_shares[@]}")
}

# Kernel and initramfs, prepared once under the cache's lock.
guest_prepare() {
    guest_lock
    guest_need_packages qemu-system-x86 busybox-static cpio
    guest_kernel
    guest_initramfs
    guest_unlock
}

# guest_death META [STATUS]: one line saying how the guest of META ended, from its console (out
# of memory, a kernel panic) and QEMU's exit STATUS as its wrapper gave it (124: its time ran
# out; above 128: killed by a signal), then the tail of QEMU's own messages if any.
guest_death() {
    local meta=$1 status=${2-} line
    if line=$(grep -m1 -E 'Out of memory|oom-kill' "$meta/console.log" 2>/dev/null); then
        echo "the guest ran out of memory: $line"
    elif line=$(grep -m1 'Kernel panic' "$meta/console.log" 2>/dev/null); then
        echo "the guest's kernel panicked: $line"
    elif [ "$status" = 124 ]; then
        echo "QEMU was ended when its time ran out"
    elif [ -n "$status" ] && [ "$status" -gt 128 ]; then
        echo "QEMU was killed by signal $((status - 128)) (SIG$(kill -l $((status - 128))))"
    elif [ -n "$status" ]; then
        echo "QEMU exited with status $status"
    else
        echo "QEMU ended with no status recorded"
    fi
    if [ -s "$meta/qemu.log" ]; then
        echo "QEMU said: $(tail -n 3 "$meta/qemu.log" | tr '\n' ' ')"
    fi
}
