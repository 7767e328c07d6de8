# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # sets variables for the scripts that source it
# Host-side preparation for the emulated guest, sourced by the scripts that boot it (bash).
# Everything lands in one cache directory and is reused while its inputs stay the same: the
# stock Debian kernel and udev (extracted, never installed), the guest's initramfs, and the
# prepared Wine prefixes (tools/wine-prefix).

guest_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
guest_cache=${USBIO2_LAB_CACHE:-/var/cache/usbio2-list-lab}
# The unprivileged user that runs the labs' programs in the guest; it owns nothing but the
# lab's Wine prefix.
guest_lab_uid=4946

guest_die() { echo "guest: $*" >&2; exit 125; }

# The guest sees this machine's root, but fresh file systems on these.
case $guest_cache/ in
    /tmp/* | /var/tmp/* | /run/* | /dev/*) guest_die "the cache must lie outside /tmp, /var/tmp, /run and /dev" ;;
esac
mkdir -p "$guest_cache" || guest_die "cannot create $guest_cache"

# Concurrent guest runs take turns at preparing the cache; their guests then run side by side.
guest_lock() { exec 9>"$guest_cache/.lock" && flock 9; }
guest_unlock() { exec 9>&-; }

# Installs the Debian packages that are missing; quick when all are present.
guest_need_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "guest: installing ${missing[*]}" >&2
    apt-get install -y --no-install-recommends "${missing[@]}" >&2 ||
        { apt-get update >&2 && apt-get install -y --no-install-recommends "${missing[@]}" >&2; } ||
        guest_die "cannot install ${missing[*]}"
}

# The kernel package that linux-image-amd64 currently stands for; its name carries the ABI.
guest_kernel_package() {
    local pkg
    pkg=$(LC_ALL=C apt-cache depends linux-image-amd64 2>/dev/null | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
    if [ -z "$pkg" ]; then
        apt-get update >&2 || guest_die "apt-get update failed"
        pkg=$(LC_ALL=C apt-cache depends linux-image-amd64 | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
    fi
    [ -n "$pkg" ] || guest_die "cannot find the kernel package behind linux-image-amd64"
    echo "$pkg"
}

# Sets guest_kernel_root (the extracted package with a modules.dep) and guest_kernel_version.
guest_kernel() {
    local pkg root tmp
    pkg=$(guest_kernel_package) || exit
    root=$guest_cache/kernel/$pkg
    if [ ! -e "$root/.complete" ]; then
        echo "guest: fetching $pkg" >&2
        rm -rf "$root" "$root.partial"
        mkdir -p "$root.partial/deb"
        tmp=$root.partial/deb
        (cd "$tmp" && apt-get download -o APT::Sandbox::User=root "$pkg" >&2) ||
            guest_die "cannot download $pkg"
        dpkg -x "$tmp"/*.deb "$root.partial" || guest_die "cannot extract $pkg"
        rm -rf "$tmp"
        # busybox modprobe wants plain modules; newer packages compress them.
        find "$root.partial/lib/modules" -name '*.ko.xz' -exec xz -d {} +
        find "$root.partial/lib/modules" -name '*.ko.zst' -exec zstd -q -d --rm {} +
        # The package ships no modules.dep: make one.
        busybox depmod -b "$root.partial" "$(ls "$root.partial/lib/modules")" ||
            guest_die "depmod failed for $pkg"
        touch "$root.partial/.complete"
        mv "$root.partial" "$root"
    fi
    guest_kernel_root=$root
    guest_kernel_version=$(ls "$root/lib/modules")
}

# Sets guest_udev_root: Debian's udev package extracted, for a guest to copy over its own
# root and run a real udev daemon there (this machine runs none). Its version is that of the
# libudev1 installed here, which the package requires exactly; its binary runs on this
# machine's libraries, as the guest's root is this machine's.
guest_udev() {
    local version root tmp
    version=$(dpkg-query -W -f='${Version}' "libudev1:$(dpkg --print-architecture)" 2>/dev/null) &&
        [ -n "$version" ] || guest_die "libudev1 is not installed: no udev version to match"
    root=$guest_cache/udev/udev_$version
    if [ ! -e "$root/.complete" ]; then
        echo "guest: fetching udev $version" >&2
        rm -rf "$root" "$root.partial"
        tmp=$root.partial/deb
        mkdir -p "$tmp"
        (cd "$tmp" && apt-get download -o APT::Sandbox::User=root "udev=$version" >&2) ||
            guest_die "cannot download udev $version"
        mkdir "$root.partial/root"
        dpkg -x "$tmp"/*.deb "$root.partial/root" || guest_die "cannot extract udev $version"
        rm -rf "$tmp"
        touch "$root.partial/.complete"
        mv "$root.partial" "$root"
    fi
    ! ldd "$root/root/bin/udevadm" | grep 'not found' ||
        guest_die "udevadm $version needs libraries this machine lacks"
    guest_udev_root=$root/root
}

# Modules the guest loads, in this order, with their parameters; their dependencies come
# from modules.dep. One UDC per board: four, as many as the HID gadget function allows.
guest_modules=(virtio_pci 9pnet_virtio 9p overlay configfs libcomposite usb_f_hid
             'dummy_hcd num=4' usbhid hid-generic)

# Prints the closure of the given modules as paths relative to the module tree.
guest_module_closure() {
    awk -v want="$*" '
        function key(path) { sub(/.*\//, "", path); sub(/\.ko$/, "", path); gsub(/-/, "_", path); return path }
        { sub(/:$/, "", $1); deps[key($1)] = $0; file[key($1)] = $1 }
        END {
            n = split(want, todo, " ")
            for (i = 1; i <= n; i++) { k = todo[i]; gsub(/-/, "_", k); queue[++q] = k }
            for (i = 1; i <= q; i++) {
                k = queue[i]
                if (!(k in file)) { print "missing module " k > "/dev/stderr"; exit 1 }
                if (k in seen) continue
                seen[k] = 1; print file[k]
                m = split(deps[k], d, " ")
                for (j = 2; j <= m; j++) queue[++q] = key(d[j])
            }
        }' "$guest_kernel_root/lib/modules/$guest_kernel_version/modules.dep"
}

# Sets guest_initramfs: busybox, the guest's init and the modules it needs.
guest_initramfs() {
    local key image stage mods modules_dir
    mods=$(guest_module_closure "${guest_modules[@]%% *}") || guest_die "module closure failed"
    key=$( { echo "$guest_kernel_version"; echo "${guest_modules[*]}"; cat "$guest_dir/init" /bin/busybox; } |
           sha256sum | cut -c1-16)
    image=$guest_cache/initramfs-$key.cpio.gz
    if [ ! -e "$image" ]; then
        stage=$(mktemp -d "$guest_cache/initramfs.XXXXXX")
        modules_dir=lib/modules/$guest_kernel_version
        mkdir -p "$stage"/{bin,dev,proc,sys,etc,"$modules_dir"}
        cp /bin/busybox "$stage/bin/busybox"
        cp "$guest_dir/init" "$stage/init"
        chmod 755 "$stage/init"
        printf '%s\n' "${guest_modules[@]}" >"$stage/etc/lab-modules"
        # shellcheck disable=SC2086 # one module path per word
        (cd "$guest_kernel_root/$modules_dir" && cp --parents $mods modules.dep "$stage/$modules_dir/")
        (cd "$stage" && find . | cpio -o -H newc --quiet | gzip -1) >"$image.partial" ||
            guest_die "cannot build the initramfs"
        mv "$image.partial" "$image"
        rm -rf "$stage"
    fi
    guest_initramfs=$image
}
