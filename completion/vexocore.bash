# bash completion for vexocore.  The words come from the tool's own command
# table ("vexocore --complete CWORD WORD..."), the same one that gives
# --help: commands, options, lock names, keys of the file being edited and of
# the settings file.
_vexocore()
{
    local cur=${COMP_WORDS[COMP_CWORD]} word out
    local IFS=$'\n'
    COMPREPLY=()
    out=$("${COMP_WORDS[0]}" --complete "$COMP_CWORD" "${COMP_WORDS[@]}" 2>/dev/null) || return 0
    [[ $cur == "=" ]] && cur=
    for word in $out; do
        case $word in
        @files)
            compopt -o filenames 2>/dev/null
            COMPREPLY+=($(compgen -f -- "$cur"))
            ;;
        @programs)
            COMPREPLY+=($(compgen -c -- "$cur"))
            ;;
        *)
            COMPREPLY+=("$word")
            ;;
        esac
    done
}
complete -F _vexocore vexocore
