#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing, and
# configures a build folder. Shared by ./run and ./test.
set -euo pipefail

# clang and its runtime libraries (libFuzzer among them) make the sanitizer
# build and the fuzz harnesses; lld links faster than the default linker.
PACKAGES=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libpng-dev zlib1g-dev pkg-config
    libfreetype-dev fonts-dejavu-core
    libtinygltf-dev clang libclang-rt-dev libhwy-dev lld)

gulpo_install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

# gulpo_configure BUILD_DIR [cmake options...]
gulpo_configure() {
    local dir=$1
    shift
    if [[ ! -f $dir/build.ninja ]]; then
        cmake -S . -B "$dir" -G Ninja "$@"
    fi
}
