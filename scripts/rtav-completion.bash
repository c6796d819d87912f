# bash completion for rtav: its commands, each command's options, and files and folders where an
# argument names one. Installed as share/bash-completion/completions/rtav; or source it from
# ~/.bashrc. tests/tool/ManPageTest.cpp holds it to the tool's own help.

# The command words that may follow "rtav" and the command words given so far.
_rtav_commands()
{
    case "$1" in
    "") echo "record info find check delete-cell delete-program delete-playlist remove extract repair rename playlist entry" ;;
    playlist) echo "create add remove move delete show" ;;
    entry) echo "add remove" ;;
    esac
}

# The options of a command, by its words.
_rtav_options()
{
    local edit="--maker --maker-data --json"
    case "$1" in
    "") echo "-h --help --version" ;;
    record) echo "-h --help --video --audio --title --label --entry --lpcm --maker --maker-data -q --quiet --json" ;;
    info | find) echo "-h --help --json" ;;
    check) echo "-h --help --all --json" ;;
    delete-cell | delete-program | delete-playlist) echo "-h --help $edit" ;;
    remove | playlist | entry) echo "-h --help" ;;
    extract) echo "-h --help --program -d --directory -o --output --name --force --chapters --playlist --raw --skip-errors --json" ;;
    repair) echo "-h --help --force $edit" ;;
    rename) echo "-h --help --program --playlist --title --label $edit" ;;
    "playlist create") echo "-h --help --title --label $edit" ;;
    "playlist add") echo "-h --help --at $edit" ;;
    "playlist remove" | "playlist move" | "playlist delete") echo "-h --help $edit" ;;
    "playlist show") echo "-h --help --json" ;;
    "entry add" | "entry remove") echo "-h --help $edit" ;;
    esac
}

# What the value of an option names: a file (f), a folder (d), or neither (-); nothing for an
# option that takes no value.
_rtav_value()
{
    case "$1" in
    --video | --audio | --maker-data | -o | --output) echo f ;;
    -d | --directory) echo d ;;
    --title | --label | --entry | --maker | --program | --playlist | --name | --at) echo - ;;
    esac
}

# Files (-f) or folders (-d) whose names begin with the word; names with spaces kept whole.
_rtav_files()
{
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen "$1" -- "$2"))
}

_rtav()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command="" words i
    # The command words typed so far; the first other word ends them.
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ " $(_rtav_commands "$command") " == *" ${COMP_WORDS[i]} "* ]] || break
        command=${command:+$command }${COMP_WORDS[i]}
    done
    words=$(_rtav_commands "$command")
    if [[ $i -eq $COMP_CWORD && -n $words && $cur != -* ]]; then
        COMPREPLY=($(compgen -W "$words" -- "$cur"))
        return
    fi
    case $(_rtav_value "$prev") in
    f) _rtav_files -f "$cur" ;;
    d) _rtav_files -d "$cur" ;;
    -) COMPREPLY=() ;;
    *)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$(_rtav_options "$command")" -- "$cur"))
        else
            # An argument: a recording (its folder or a file of it) or a source file.
            _rtav_files -f "$cur"
        fi
        ;;
    esac
}

complete -F _rtav rtav
