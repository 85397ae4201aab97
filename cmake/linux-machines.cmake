# SPDX-License-Identifier: MIT
# The Linux machines that the static PIEs over musl are built for, each as
# ZIG:USUAL:QEMU: as zig names it; as users know it (`uname -m`, or its
# family's name), which a tarball's name carries; and as qemu-user names
# it, where x86_64, the machine that builds and tests them, cannot run its
# code itself. cmake/zig.cmake and tests/other_builds.cmake read it.
set(LISTDIR_LINUX_MACHINES
    x86_64:x86_64: x86:i686: aarch64:aarch64:aarch64 arm:armv7:arm riscv64:riscv64:riscv64
    powerpc64le:ppc64le:ppc64le powerpc64:ppc64:ppc64 mips64el:mips64el:mips64el)
