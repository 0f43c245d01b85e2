# The release key. The publisher signs what the content server serves with
# its private key; the programs carry the public half, built in from here.
#
#   VEXA_RELEASE_PUBLIC_KEY (cache)
#     empty (the default): the build makes a demo key pair in
#       build/release-keys/ once, builds its public half into the programs
#       and signs its own server trees with the private half;
#     a path: that PEM public key is built in; the build knows no private
#       key unless VEXA_RELEASE_SIGNING_KEY names the matching one, so its
#       server trees are published unsigned;
#     OFF: no key; the programs check nothing.
#   VEXA_RELEASE_SIGNING_KEY (cache): with a public key path only, the PEM
#     private key the build signs its server trees with (checked against the
#     public key at configure time).
#
# Whatever the setting, an unrelated "other" key pair and the demo pair are
# made in build/release-keys/ for the tests (a signature by the wrong key).
# No private key is ever copied below dist/, demo-dist/ or a server tree.
#
# Sets for the rest of the build:
#   VEXA_RELEASE_SIGNING        ON when the programs carry a key
#   VEXA_RELEASE_PRIVATE_KEY    the private key the build's trees are signed
#                               with; empty when none is known
#   VEXA_RELEASE_PUBLIC_KEY_FILE the PEM public key built in (empty when OFF)
#   VEXA_RELEASE_PUBLIC_DER     its DER (SubjectPublicKeyInfo), written at
#                               build time with the generated source
#   VEXA_DEMO_PRIVATE_KEY, VEXA_DEMO_PUBLIC_KEY, VEXA_OTHER_PRIVATE_KEY,
#   VEXA_OTHER_PUBLIC_KEY       the two test pairs (PEM)
#   VEXA_RELEASE_KEY_SOURCE     the generated ReleaseKey.cpp (framework)
#   vexa_release_test_defs      interface target for the tests:
#                               VEXA_RELEASE_SIGNING=0/1 (the programs carry
#                               a key) and VEXA_RELEASE_TREES_SIGNED=0/1 (the
#                               build's server trees are signed)
include_guard(GLOBAL)

set(VEXA_RELEASE_PUBLIC_KEY "" CACHE STRING
    "PEM public key built into the programs; empty = a demo key made in the build folder; OFF = no signature checks")
set(VEXA_RELEASE_SIGNING_KEY "" CACHE FILEPATH
    "With VEXA_RELEASE_PUBLIC_KEY set to a path: the matching PEM private key the build signs its server trees with")

find_program(VEXA_OPENSSL NAMES openssl REQUIRED)
set(VEXA_RELEASE_KEY_DIR "${CMAKE_BINARY_DIR}/release-keys")
file(MAKE_DIRECTORY "${VEXA_RELEASE_KEY_DIR}")

# Makes <name>-private.pem (RSA 3072) and <name>-public.pem in the key
# folder when they are missing. Each is written under a temporary name and
# renamed, so an interrupted run never leaves half a key behind. OpenSSL
# writes private keys readable by their owner only.
function(vexa_make_key_pair name)
    set(private "${VEXA_RELEASE_KEY_DIR}/${name}-private.pem")
    set(public "${VEXA_RELEASE_KEY_DIR}/${name}-public.pem")
    if(NOT EXISTS "${private}")
        message(STATUS "Making the ${name} release key pair in ${VEXA_RELEASE_KEY_DIR}")
        file(REMOVE "${public}")
        execute_process(
            COMMAND "${VEXA_OPENSSL}" genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out "${private}.tmp"
            RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
        if(NOT result EQUAL 0)
            file(REMOVE "${private}.tmp")
            message(FATAL_ERROR "openssl could not make the ${name} key: ${error}")
        endif()
        file(RENAME "${private}.tmp" "${private}")
    endif()
    if(NOT EXISTS "${public}")
        execute_process(
            COMMAND "${VEXA_OPENSSL}" pkey -in "${private}" -pubout -out "${public}.tmp"
            RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
        if(NOT result EQUAL 0)
            file(REMOVE "${public}.tmp")
            message(FATAL_ERROR "openssl could not write the public half of the ${name} key: ${error}")
        endif()
        file(RENAME "${public}.tmp" "${public}")
    endif()
endfunction()

vexa_make_key_pair(demo)
vexa_make_key_pair(other)
set(VEXA_DEMO_PRIVATE_KEY "${VEXA_RELEASE_KEY_DIR}/demo-private.pem")
set(VEXA_DEMO_PUBLIC_KEY "${VEXA_RELEASE_KEY_DIR}/demo-public.pem")
set(VEXA_OTHER_PRIVATE_KEY "${VEXA_RELEASE_KEY_DIR}/other-private.pem")
set(VEXA_OTHER_PUBLIC_KEY "${VEXA_RELEASE_KEY_DIR}/other-public.pem")

string(TOUPPER "${VEXA_RELEASE_PUBLIC_KEY}" key_setting)
if((key_setting STREQUAL "OFF" OR key_setting STREQUAL "") AND NOT VEXA_RELEASE_SIGNING_KEY STREQUAL "")
    message(WARNING "VEXA_RELEASE_SIGNING_KEY counts only with VEXA_RELEASE_PUBLIC_KEY set to a key file; ignored")
endif()
if(key_setting STREQUAL "OFF")
    set(VEXA_RELEASE_SIGNING OFF)
    set(VEXA_RELEASE_PUBLIC_KEY_FILE "")
    set(VEXA_RELEASE_PRIVATE_KEY "")
elseif(VEXA_RELEASE_PUBLIC_KEY STREQUAL "")
    set(VEXA_RELEASE_SIGNING ON)
    set(VEXA_RELEASE_PUBLIC_KEY_FILE "${VEXA_DEMO_PUBLIC_KEY}")
    set(VEXA_RELEASE_PRIVATE_KEY "${VEXA_DEMO_PRIVATE_KEY}")
else()
    get_filename_component(VEXA_RELEASE_PUBLIC_KEY_FILE "${VEXA_RELEASE_PUBLIC_KEY}" ABSOLUTE)
    if(NOT EXISTS "${VEXA_RELEASE_PUBLIC_KEY_FILE}")
        message(FATAL_ERROR "VEXA_RELEASE_PUBLIC_KEY: no file ${VEXA_RELEASE_PUBLIC_KEY_FILE}")
    endif()
    set(VEXA_RELEASE_SIGNING ON)
    set(VEXA_RELEASE_PRIVATE_KEY "")
    if(NOT VEXA_RELEASE_SIGNING_KEY STREQUAL "")
        get_filename_component(signing_key "${VEXA_RELEASE_SIGNING_KEY}" ABSOLUTE)
        # The two halves must belong together: compare the public key the
        # private one gives with the one that is built in (both as PEM text,
        # which a CMake string holds whole).
        execute_process(COMMAND "${VEXA_OPENSSL}" pkey -in "${signing_key}" -pubout
                        OUTPUT_VARIABLE from_private RESULT_VARIABLE r1 ERROR_QUIET)
        execute_process(COMMAND "${VEXA_OPENSSL}" pkey -pubin -in "${VEXA_RELEASE_PUBLIC_KEY_FILE}" -pubout
                        OUTPUT_VARIABLE from_public RESULT_VARIABLE r2 ERROR_QUIET)
        if(NOT r1 EQUAL 0 OR NOT r2 EQUAL 0 OR NOT from_private STREQUAL from_public)
            message(FATAL_ERROR "VEXA_RELEASE_SIGNING_KEY is not the private half of VEXA_RELEASE_PUBLIC_KEY")
        endif()
        set(VEXA_RELEASE_PRIVATE_KEY "${signing_key}")
    endif()
endif()
message(STATUS "Release signatures: ${VEXA_RELEASE_SIGNING} (public key: ${VEXA_RELEASE_PUBLIC_KEY_FILE}; "
               "server trees signed: ${VEXA_RELEASE_PRIVATE_KEY})")

# The built-in key as a byte array in a generated source, remade whenever
# the key file changes; its DER copy lets the tests compare. Called from the
# folder of the target that compiles it (a custom command's output belongs
# to its own folder).
set(VEXA_RELEASE_KEY_SOURCE "${VEXA_RELEASE_KEY_DIR}/ReleaseKey.cpp")
set(VEXA_RELEASE_PUBLIC_DER "${VEXA_RELEASE_KEY_DIR}/release-public.der")
function(vexa_add_release_key_source target)
    if(VEXA_RELEASE_SIGNING)
        add_custom_command(
            OUTPUT "${VEXA_RELEASE_KEY_SOURCE}" "${VEXA_RELEASE_PUBLIC_DER}"
            COMMAND "${CMAKE_COMMAND}" -DOPENSSL=${VEXA_OPENSSL} -DPUBLIC_KEY=${VEXA_RELEASE_PUBLIC_KEY_FILE}
                    -DDER=${VEXA_RELEASE_PUBLIC_DER} -DSOURCE=${VEXA_RELEASE_KEY_SOURCE}
                    -P "${CMAKE_SOURCE_DIR}/cmake/EmbedReleaseKey.cmake"
            DEPENDS "${VEXA_RELEASE_PUBLIC_KEY_FILE}" "${CMAKE_SOURCE_DIR}/cmake/EmbedReleaseKey.cmake"
            COMMENT "Building the release public key into the programs"
            VERBATIM)
    else()
        add_custom_command(
            OUTPUT "${VEXA_RELEASE_KEY_SOURCE}"
            COMMAND "${CMAKE_COMMAND}" -DSOURCE=${VEXA_RELEASE_KEY_SOURCE}
                    -P "${CMAKE_SOURCE_DIR}/cmake/EmbedReleaseKey.cmake"
            DEPENDS "${CMAKE_SOURCE_DIR}/cmake/EmbedReleaseKey.cmake"
            COMMENT "Building the programs without a release key"
            VERBATIM)
    endif()
    target_sources(${target} PRIVATE "${VEXA_RELEASE_KEY_SOURCE}")
endfunction()

# What the tests need to know about the setting.
if(VEXA_RELEASE_SIGNING)
    set(signing_flag 1)
else()
    set(signing_flag 0)
endif()
if(VEXA_RELEASE_PRIVATE_KEY STREQUAL "")
    set(signed_flag 0)
else()
    set(signed_flag 1)
endif()
add_library(vexa_release_test_defs INTERFACE)
target_compile_definitions(vexa_release_test_defs INTERFACE
    VEXA_RELEASE_SIGNING=${signing_flag}
    VEXA_RELEASE_TREES_SIGNED=${signed_flag})
