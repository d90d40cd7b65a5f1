#!/usr/bin/env bash
# Writes a manual page from a template and the program's own --help, so the page says what the
# program says. The template is roff with these lines standing for generated text:
#   @SYNOPSIS@     the usage lines (the program's, then each headless command's)
#   @DESCRIPTION@  the description of the program's --help
#   @OPTIONS@      the options of the program's --help, grouped under its headings
#   @COMMANDS@     each command named on the help's "Headless commands" line, from its own --help
# and @VERSION@ anywhere. The program's --help must not need a display.
#   make-manpage.sh TEMPLATE VERSION PROGRAM OUTPUT
set -euo pipefail
set -f  # usage lines hold brackets, which are not file patterns

template="$1" version="$2" program="$3" output="$4"
name=$(basename "$program")

help_of() {
    "$program" "$@" --help 2>/dev/null
}

# Text for a roff text line: backslashes kept, option dashes as minus signs, and no line that
# roff would read as a request.
roff_text() {
    local s="$1"
    s="${s//\\/\\e}"
    s="${s//--/\\-\\-}"
    case "$s" in [.\']*) s="\\&$s" ;; esac
    printf '%s\n' "$s"
}

# "-h, --help" or "--data-dir <DIR>": option names bold, their values italic.
roff_term() {
    local term="$1" out="" alternative word rest
    local IFS=$'\n'
    for alternative in $(printf '%s\n' "$term" | sed 's/, /\n/g'); do
        word="${alternative%% *}"
        rest=""
        [ "$word" != "$alternative" ] && rest="${alternative#* }"
        rest="${rest//</}" rest="${rest//>/}"
        [ -n "$out" ] && out+=", "
        if [[ "$word" == -* ]]; then
            out+="\\fB${word//-/\\-}\\fR"
        elif [[ "$word" =~ ^[A-Z] ]]; then
            out+="\\fI$word\\fR"
        else
            out+="\\fB$word\\fR"
        fi
        [ -n "$rest" ] && out+=" \\fI${rest//-/\\-}\\fR"
    done
    printf '%s\n' "$out"
}

# "quarvo [options] inspect FILE": words bold, placeholders and [options] italic.
roff_usage() {
    local usage="${1#Usage: }" out="" token core
    for token in $usage; do
        core="${token//[\[\]]/}"
        core="${core%...}"
        if [[ "$core" =~ ^[A-Z] || "$token" == \[* ]]; then
            out+=" ${token/"$core"/\\fI$core\\fR}"
        else
            out+=" \\fB${token//-/\\-}\\fR"
        fi
    done
    printf '%s\n' "${out# }"
}

# The description: the lines between the usage line and the first blank line. A line that ends a
# sentence ends a line of the page too; hand-wrapped lines run on.
description_of() {
    local help="$1" skip="${2:-}" line previous=""
    while IFS= read -r line; do
        [ -z "$line" ] && break
        [ -n "$skip" ] && [[ "$line" == "$skip"* ]] && continue
        [[ "$previous" == *. ]] && printf '.br\n'
        roff_text "$line"
        previous="$line"
    done < <(printf '%s\n' "$help" | sed -n '2,$p')
}

# The sections after the description: a heading is a line at the margin ending in ":", an entry
# starts two blanks in, a wider indent carries on the entry above. Headings become .SS (top) or a
# bold paragraph (inside a command); the top level's plain "Options:" heading is left out.
sections_of() {
    local help="$1" level="$2" skip_term="${3:-}" line term text started=0
    local pending=""
    local heading='^[^[:space:]].*:$' entry='^  [^[:space:]]' carried='^   '
    flush() {
        if [ -n "$pending" ]; then
            printf '.TP\n'
            roff_term "$pending"
            [ -n "$text" ] && roff_text "$text"
        fi
        pending="" text=""
    }
    while IFS= read -r line; do
        if [ $started -eq 0 ]; then
            [ -z "$line" ] && started=1
            continue
        fi
        if [ -z "$line" ]; then
            flush
        elif [[ "$line" =~ $heading ]]; then
            flush
            if [ "$level" = top ]; then
                [ "$line" != "Options:" ] && printf '.SS "%s"\n' "${line%:}"
            else
                printf '.PP\n\\fB%s\\fR\n' "$line"
            fi
        elif [[ "$line" =~ $entry ]]; then
            flush
            line="${line#  }"
            if [[ "$line" == *"  "* ]]; then
                term="${line%%  *}"
                text="${line#"$term"}"
                text="${text#"${text%%[! ]*}"}"
            else
                term="$line" text=""
            fi
            # A command's own name among its arguments says nothing on its page.
            if [ "$term" = "$skip_term" ]; then term="" text=""; fi
            pending="$term"
        elif [[ "$line" =~ $carried ]]; then
            line="${line#"${line%%[! ]*}"}"
            text="${text:+$text }$line"
        fi
    done < <(printf '%s\n' "$help")
    flush
}

top=$(help_of)
if [ -z "$top" ]; then
    echo "make-manpage.sh: $program --help printed nothing" >&2
    exit 1
fi
commands_line=$(printf '%s\n' "$top" | grep -m 1 '^Headless commands' || true)
commands=$(printf '%s\n' "$commands_line" | grep -o "$name [a-z][a-z-]*" | cut -d' ' -f2 || true)

synopsis() {
    roff_usage "$(printf '%s\n' "$top" | head -n 1)"
    local command
    for command in $commands; do
        printf '.br\n'
        roff_usage "$(help_of "$command" | head -n 1)"
    done
}

command_pages() {
    local command help
    for command in $commands; do
        help=$(help_of "$command")
        if [ -z "$help" ]; then
            echo "make-manpage.sh: $program $command --help printed nothing" >&2
            exit 1
        fi
        printf '.SS "%s"\n' "$(printf '%s\n' "$help" | head -n 1 | sed 's/^Usage: //')"
        description_of "$help"
        sections_of "$help" command "$command"
    done
}

{
    while IFS= read -r line; do
        case "$line" in
            @SYNOPSIS@) synopsis ;;
            @DESCRIPTION@) description_of "$top" "Headless commands" ;;
            @OPTIONS@) sections_of "$top" top ;;
            @COMMANDS@) command_pages ;;
            *) printf '%s\n' "${line//@VERSION@/$version}" ;;
        esac
    done <"$template"
} >"$output.tmp"
mv "$output.tmp" "$output"
