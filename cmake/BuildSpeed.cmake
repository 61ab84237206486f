# How the trees compile quickly on two cores (docs/NOTES.md, "Build speed", has the figures):
# - ccache, when installed, in front of every compile, set up so that a clone in another folder
#   (CI's, right after a developer's build) hits the same cache entries;
# - mold, when installed, as the linker;
# - batched ("unity") sources: each target compiles its files a few at a time in one translation
#   unit, so the heavy headers (the JSON library, GoogleTest, the toolkit) are parsed and their
#   templates instantiated and optimised once per batch instead of once per file.
# Include this file before any target is made: the launcher and link options apply to targets
# created afterwards.

option(DOVREL_CCACHE "Compile through ccache when it is installed" ON)
option(DOVREL_UNITY_BUILD "Compile each target's sources in batches" ON)
set(DOVREL_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per batch of a unity build")

if(DOVREL_CCACHE)
    find_program(DOVREL_CCACHE_PROGRAM ccache)
    if(DOVREL_CCACHE_PROGRAM)
        # Paths under the source root are hashed relative to the build folder and the build
        # folder itself is not hashed, so two clones share entries. The settings go through
        # `cmake -E env` to be the same whoever starts the build; the cache folder stays the
        # user's (CCACHE_DIR, else ~/.cache/ccache).
        set(CMAKE_CXX_COMPILER_LAUNCHER
            "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1
            "CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime"
            "${DOVREL_CCACHE_PROGRAM}")
    endif()
endif()

find_program(DOVREL_MOLD_PROGRAM mold)
if(DOVREL_MOLD_PROGRAM)
    # g++ 12 and clang 16 both take -fuse-ld=mold and find it on the PATH.
    add_link_options(-fuse-ld=mold)
endif()

# dovrel_unity_sources(<target>): replaces the target's C++ sources by batches of
# DOVREL_UNITY_BATCH_SIZE files, each a generated file that includes them by their path under
# the source root (or the generated folder). CMake's own unity build includes them by absolute
# path, which would make every batch a different compile in every clone and defeat the cache.
# A file with compile definitions of its own, or marked SKIP_UNITY_BUILD_INCLUSION, is compiled
# on its own, as before.
function(dovrel_unity_sources target)
    if(NOT DOVREL_UNITY_BUILD)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(batchable "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        get_source_file_property(own_definitions "${path}" TARGET_DIRECTORY ${target}
                                 COMPILE_DEFINITIONS)
        get_source_file_property(alone "${path}" TARGET_DIRECTORY ${target}
                                 SKIP_UNITY_BUILD_INCLUSION)
        if(own_definitions OR alone)
            continue()
        endif()
        if(path MATCHES "^${DOVREL_GENERATED_DIR}/")
            file(RELATIVE_PATH include "${DOVREL_GENERATED_DIR}" "${path}")
        else()
            file(RELATIVE_PATH include "${PROJECT_SOURCE_DIR}" "${path}")
        endif()
        list(APPEND batchable "${include}|${path}")
    endforeach()
    list(SORT batchable)
    list(LENGTH batchable count)
    if(count LESS 2)
        return()
    endif()

    set(batch_dir "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}")
    set(index 0)
    set(content "")
    set(in_batch 0)
    set(batch_files "")
    foreach(entry IN LISTS batchable)
        string(REPLACE "|" ";" include_and_path "${entry}")
        list(GET include_and_path 0 include)
        list(GET include_and_path 1 path)
        set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
                                    PROPERTIES HEADER_FILE_ONLY ON)
        string(APPEND content "#include \"${include}\"\n")
        math(EXPR in_batch "${in_batch} + 1")
        if(in_batch EQUAL DOVREL_UNITY_BATCH_SIZE)
            _dovrel_write_batch("${batch_dir}" ${index} "${content}" batch_files)
            math(EXPR index "${index} + 1")
            set(content "")
            set(in_batch 0)
        endif()
    endforeach()
    if(in_batch GREATER 0)
        _dovrel_write_batch("${batch_dir}" ${index} "${content}" batch_files)
    endif()
    target_sources(${target} PRIVATE ${batch_files})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # g++ warns when a class holds a type of an anonymous namespace in a file that is
        # included; in a batch every file is included, and the warning means nothing there.
        set_source_files_properties(${batch_files} TARGET_DIRECTORY ${target}
                                    PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
endfunction()

function(_dovrel_write_batch dir index content out_var)
    set(file "${dir}/batch${index}.cpp")
    # Written only when it changes, so a reconfigure rebuilds nothing that did not change.
    file(CONFIGURE OUTPUT "${file}" CONTENT "// Generated by CMake; do not edit.\n${content}")
    set(${out_var} ${${out_var}} "${file}" PARENT_SCOPE)
endfunction()
