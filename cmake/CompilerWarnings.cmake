# Warning flags shared by every target; DOVREL_WERROR turns them into errors (CI does).
function(dovrel_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(DOVREL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
