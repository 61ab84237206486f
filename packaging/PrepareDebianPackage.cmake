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

# The update source: the publisher's public key in the system's keyrings folder and the deb822
# template the maintainer scripts copy to /etc/apt/sources.list.d. A secret key is never packed.
get_filename_component(staged_root "${staged_programs}" DIRECTORY) # <root>/usr/bin
get_filename_component(staged_root "${staged_root}/../.." ABSOLUTE)
if(NOT CPACK_DOVREL_APT_REPOSITORY MATCHES "^(https?|file):[^ \t\r\n]+$")
    message(FATAL_ERROR "the apt repository's address \"${CPACK_DOVREL_APT_REPOSITORY}\" is not "
                        "an https, http or file address without spaces")
endif()
if(CPACK_DOVREL_APT_KEYRING)
    if(NOT EXISTS "${CPACK_DOVREL_APT_KEYRING}")
        message(FATAL_ERROR "no apt signing key at ${CPACK_DOVREL_APT_KEYRING}")
    endif()
    # gpg reads the key in a home of its own, not the user's, and starts no agent there.
    set(gnupg_home "${CPACK_TEMPORARY_DIRECTORY}/../dovrel-gnupg")
    file(REMOVE_RECURSE "${gnupg_home}")
    file(MAKE_DIRECTORY "${gnupg_home}")
    file(CHMOD "${gnupg_home}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "GNUPGHOME=${gnupg_home}" gpg --batch --no-autostart
                --with-colons --show-keys "${CPACK_DOVREL_APT_KEYRING}"
        OUTPUT_VARIABLE keys RESULT_VARIABLE shown ERROR_VARIABLE gpg_errors)
    if(keys MATCHES "(^|\n)(sec|ssb):")
        message(FATAL_ERROR "${CPACK_DOVREL_APT_KEYRING} holds a secret key: the package takes "
                            "the public key only (gpg --export)")
    endif()
    if(NOT shown EQUAL 0 OR NOT keys MATCHES "(^|\n)pub:")
        message(FATAL_ERROR "${CPACK_DOVREL_APT_KEYRING} holds no OpenPGP public key: ${gpg_errors}")
    endif()
    set(keyring "${staged_root}/usr/share/keyrings/dovrel-archive-keyring.pgp")
    file(MAKE_DIRECTORY "${staged_root}/usr/share/keyrings" "${staged_root}/usr/share/dovrel")
    # apt reads binary keyrings: an armored key is turned into one.
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "GNUPGHOME=${gnupg_home}" gpg --batch --no-autostart --yes
                --dearmor
                --output "${keyring}" "${CPACK_DOVREL_APT_KEYRING}"
        RESULT_VARIABLE dearmored ERROR_QUIET)
    if(NOT dearmored EQUAL 0) # already binary
        file(COPY_FILE "${CPACK_DOVREL_APT_KEYRING}" "${keyring}")
    endif()
    file(REMOVE_RECURSE "${gnupg_home}")
    file(WRITE "${staged_root}/usr/share/dovrel/dovrel.sources"
         "# Dovrel's update source, written by the dovrel package from\n"
         "# /usr/share/dovrel/dovrel.sources and removed with it. To stop updates from it,\n"
         "# set \"Enabled: no\": the package then leaves this file as it is.\n"
         "Types: deb\n"
         "URIs: ${CPACK_DOVREL_APT_REPOSITORY}\n"
         "Suites: stable\n"
         "Components: main\n"
         "Signed-By: /usr/share/keyrings/dovrel-archive-keyring.pgp\n")
    file(CHMOD "${keyring}" "${staged_root}/usr/share/dovrel/dovrel.sources"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
else()
    message(WARNING "the package sets up no update source: DOVREL_APT_KEYRING (the publisher's "
                    "public signing key) is not set")
endif()
