#!/bin/sh
# Checks a Windows module the way a host's loader meets it: it exports clap_entry and
# clap_factory and nothing else, and it imports from Windows' own DLLs only (the C and
# C++ runtimes and the drawing stack are linked in).
#
#   tools/check-windows-module.sh build-windows/Halvern.clap
set -eu
module=$1
dump=$(x86_64-w64-mingw32-objdump -p "$module")

exports=$(printf '%s\n' "$dump" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
if [ "$exports" != "clap_entry clap_factory " ]; then
  echo "$module exports: $exports(expected clap_entry clap_factory)" >&2
  exit 1
fi

system_dlls="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msimg32.dll
  msvcrt.dll ole32.dll shell32.dll shlwapi.dll user32.dll"
status=0
for dll in $(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
  case " $(echo $system_dlls) " in
    *" $dll "*) ;;
    *)
      echo "$module imports $dll, which is not part of Windows" >&2
      status=1
      ;;
  esac
done
[ $status -eq 0 ] && echo "$module: exports clap_entry and clap_factory; imports only Windows DLLs"
exit $status
