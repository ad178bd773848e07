#!/bin/bash
# complete_test.sh VEXOCORE COMPLETION-SCRIPT: the bash completion, driven by
# the tool's command table, completes commands, subcommands, options, lock
# names and keys.
set -u
tool=$1
. "$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'alpha=1\nbeta="2"\n# gamma=3\n' >"$dir/f.conf"
PATH=${tool%/*}:$PATH
fails=0

# expect "WORDS" WANTED...: completing the last word of WORDS offers every WANTED.
expect() {
    local line=$1 w
    shift
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _vexocore
    for w in "$@"; do
        if [[ $w == !* ]]; then
            printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "${w#!}" || continue
            echo "FAIL: '$line' offers ${w#!}: ${COMPREPLY[*]}"
        else
            printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$w" && continue
            echo "FAIL: '$line' lacks $w: ${COMPREPLY[*]}"
        fi
        fails=$((fails + 1))
    done
}

expect "vexocore " get set append rm lock info help --help --version
expect "vexocore s" set '!get'
expect "vexocore info " get default set rm support
expect "vexocore info get host" hostname '!maxdisks'
expect "vexocore info set " hostname maxdisks supportraid
expect "vexocore set --" --lock --wait --timeout --quoted --format --value-stdin --follow-symlinks --help
expect "vexocore lock -" --shared --nonblock --wait --list --
expect "vexocore set --lock " vexoinfo pw sftp_currlog
# bash splits "--lock=vex" at the "=" (COMP_WORDBREAKS)
expect "vexocore set --lock = vex" vexoinfo
expect "vexocore set --lock =" vexoinfo
expect "vexocore lock vexoinfo p" pw pkg '!vexoinfo'
expect "vexocore get $dir/f.conf " alpha beta '!gamma'
expect "vexocore set $dir/f" "$dir/f.conf"
expect "vexocore help " set lock info
expect "vexocore lock vexoinfo -- bas" bash
exit $((fails > 0))
