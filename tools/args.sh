# Sourced by the tools before anything else they do:
#   tool_args MODE "$@"
# -h or --help prints the tool's header comment and ends it. MODE then says
# what else the tool takes: "none" refuses every argument, "positional"
# refuses anything that looks like an option, "pass" lets the rest through
# to the program the tool hands them to (which refuses what it does not know).
tool_usage() { sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; }

tool_args() {
  local mode="$1" a
  shift
  for a in "$@"; do
    case "$a" in
      -h | --help)
        tool_usage
        exit 0
        ;;
    esac
  done
  case "$mode" in
    none)
      if [ $# -gt 0 ]; then
        echo "$(basename "$0"): takes no arguments (given: $*)" >&2
        tool_usage >&2
        exit 2
      fi
      ;;
    positional)
      for a in "$@"; do
        case "$a" in
          -*)
            echo "$(basename "$0"): unknown option: $a" >&2
            tool_usage >&2
            exit 2
            ;;
        esac
      done
      ;;
  esac
}
