# Runs in CPack on the staged files, before they are packed: refuses a development build, then
# marks the staged program as the Debian package's, so it answers "deb" for its packaging kind
# (the build tree's program keeps the unchanged marker and answers "app").
if(NOT CPACK_DOVREL_WEB_HOST STREQUAL CPACK_DOVREL_RELEASE_WEB_HOST)
    message(FATAL_ERROR "refusing to package a build for the web host \"${CPACK_DOVREL_WEB_HOST}\": "
                        "packages are built for \"${CPACK_DOVREL_RELEASE_WEB_HOST}\" only")
endif()
if(CPACK_DOVREL_DEV_CERTIFICATE)
    message(FATAL_ERROR "refusing to package a build that trusts the development certificate "
                        "${CPACK_DOVREL_DEV_CERTIFICATE}")
endif()
if(CPACK_DOVREL_INSPECTOR)
    message(FATAL_ERROR "refusing to package a build with the inspector (DOVREL_INSPECTOR)")
endif()

file(GLOB_RECURSE staged_programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/dovrel")
list(LENGTH staged_programs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one staged program under ${CPACK_TEMPORARY_DIRECTORY}, "
                        "found: ${staged_programs}")
endif()
execute_process(
    COMMAND "${CPACK_DOVREL_MARKER_TOOL}" ${staged_programs} "__DOVREL_BUNDLE_TYPE_MARK__"
            "__DOVREL_BUNDLE_TYPE_DEB___"
    RESULT_VARIABLE marked)
if(NOT marked EQUAL 0)
    message(FATAL_ERROR "marking the packaged program failed")
endif()
