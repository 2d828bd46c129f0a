#!/bin/sh
# make install and make uninstall: installs a build under a prefix, noting
# beside CMake's install manifest (of the files) the folders the install
# made, so that uninstalling removes those again and only those. An
# uninstall with nothing to remove says so and succeeds, so it may run
# twice.
#
#   tools/install.sh install BUILD PREFIX
#   tools/install.sh uninstall BUILD
set -eu

usage() {
    echo "usage: tools/install.sh install BUILD PREFIX | uninstall BUILD" >&2
    exit 2
}
[ $# -ge 2 ] || usage
action=$1
build=$2
manifest=$build/install_manifest.txt
folders=$build/install_folders.txt

install() {
    prefix=$1
    # A rehearsal into an empty folder tells which folders the install
    # will make: those that do not exist yet.
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
    new=$(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\.||' | sort | while IFS= read -r dir; do
        [ -d "$dir" ] || printf '%s\n' "$dir"
    done)
    cmake --install "$build" --prefix "$prefix"
    { [ ! -f "$folders" ] || cat "$folders"; [ -z "$new" ] || printf '%s\n' "$new"; } | sort -u >"$folders.new"
    mv "$folders.new" "$folders"
}

uninstall() {
    if [ ! -f "$manifest" ]; then
        echo "uninstall: nothing to remove ($manifest is missing: make install writes it)"
        return 0
    fi
    while IFS= read -r file || [ -n "$file" ]; do
        if [ -e "$file" ] || [ -L "$file" ]; then rm -f -- "$file" && echo "removed $file"; fi
    done <"$manifest"
    if [ -f "$folders" ]; then
        # The deepest first; one that holds something else now stays.
        sort -r "$folders" | while IFS= read -r dir; do
            [ -d "$dir" ] || continue
            if rmdir -- "$dir" 2>/dev/null; then echo "removed $dir/"; else echo "kept $dir/: not empty"; fi
        done
    fi
    rm -f "$manifest" "$folders"
}

case $action in
    install)
        [ $# -eq 3 ] || usage
        install "$3"
        ;;
    uninstall)
        [ $# -eq 2 ] || usage
        uninstall
        ;;
    *) usage ;;
esac
