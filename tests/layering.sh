#!/bin/sh
# The project's folders depend on each other in one direction only. Each line below names a
# folder and the project folders its files may include; any other project include fails.
set -eu
cd "$(dirname "$0")/.."
status=0
check() {
    folder=$1
    shift
    allowed="$folder embedded $*" # embedded/: the generated script declarations
    for file in $(find "$folder" -name '*.h' -o -name '*.cpp'); do
        for included in $(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$file" | sort -u); do
            case " $allowed " in
            *" $included "*) ;;
            *)
                echo "$file includes $included/, which $folder/ may not use"
                status=1
                ;;
            esac
        done
    done
}
check base
check platform base
check menu base platform
check bridge base platform
check commands base platform bridge menu
check app base platform bridge commands menu
exit $status
