# Run with cmake -P: writes OUTPUT, the files of INPUTS (a |-separated list) one after another.
string(REPLACE "|" ";" inputs "${INPUTS}")
file(WRITE "${OUTPUT}.tmp" "")
foreach(input IN LISTS inputs)
    file(READ "${input}" text)
    file(APPEND "${OUTPUT}.tmp" "${text}")
endforeach()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
