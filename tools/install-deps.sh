#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test QVMP (32-bit x86).
# Idempotent: when every package is present it only runs dpkg queries and returns.
set -euo pipefail

PKGS=(
  g++-multilib cmake ninja-build ccache pkg-config xvfb xauth
  libsdl2-dev:i386 libgl-dev:i386 libgl1-mesa-dri:i386 zlib1g-dev:i386
  libimgui-dev:i386 libstb-dev:i386 libgtest-dev:i386 libbenchmark-dev:i386
  # The overlay's fonts.
  fonts-dejavu-core
  libcurl4-openssl-dev:i386 libssl-dev:i386 libhidapi-dev:i386
  # The end-to-end harness puts a shared X server's pointer back (tests).
  libx11-dev:i386
  # The native ThreadSanitizer build of the render-thread hand-over.
  "libgtest-dev:$(dpkg --print-architecture)"
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  NEED_UPDATE=1
fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

install_missing() {
  [ $# -eq 0 ] && return 0
  echo "install-deps: installing $*"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "$@"
}
install_missing "${missing[@]}"

# Some kernels are booted with 32-bit programs turned off (ia32_emulation).
# There the i386 programs run through qemu's user-mode emulator, registered
# with binfmt_misc so that they start like any other program.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'int main(void){return 0;}\n' > "$probe_dir/p.c"
gcc -m32 "$probe_dir/p.c" -o "$probe_dir/p" 2>/dev/null
if ! "$probe_dir/p" 2>/dev/null; then
  if ! dpkg-query -W -f='${Status}' qemu-user 2>/dev/null | grep -q 'install ok installed'; then
    install_missing qemu-user
  fi
  bf=/proc/sys/fs/binfmt_misc
  [ -e "$bf/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$bf"
  if [ ! -e "$bf/qemu-i386" ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:' \
      | $SUDO tee "$bf/register" > /dev/null
  fi
  if ! "$probe_dir/p"; then
    echo "install-deps: this machine cannot run 32-bit x86 programs" >&2
    exit 1
  fi
fi
