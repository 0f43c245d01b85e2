# System DLLs that the programs load on the first call into them rather
# than at process start. A program pays for loading (and for the memory of)
# the network, shell, COM and certificate libraries only once it uses them:
# the launcher's box is on the screen before any of them is needed. The
# target vexa_delay_imports carries the libraries and the linker script for
# them.
set(VEXA_DELAY_DLLS comctl32 crypt32 ole32 oleaut32 shell32 shlwapi wininet urlmon ws2_32)

find_program(VEXA_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
add_library(vexa_delay_imports INTERFACE)
foreach(dll IN LISTS VEXA_DELAY_DLLS)
    find_library(VEXA_IMPORT_LIB_${dll} NAMES ${dll} REQUIRED)
    set(out "${CMAKE_BINARY_DIR}/delay_imports/lib${dll}_delay.a")
    add_custom_command(OUTPUT "${out}"
        COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/cmake/delay_import.py"
            --nm "${CMAKE_NM}" --dlltool "${VEXA_DLLTOOL}" --objcopy "${CMAKE_OBJCOPY}" --ar "${CMAKE_AR}"
            --import-lib "${VEXA_IMPORT_LIB_${dll}}" --dll ${dll}.dll --out "${out}"
        DEPENDS "${CMAKE_SOURCE_DIR}/cmake/delay_import.py" "${VEXA_IMPORT_LIB_${dll}}"
        COMMENT "Delay-import library for ${dll}.dll")
    add_custom_target(vexa_delay_${dll}_build DEPENDS "${out}")
    add_library(vexa_delay_${dll} STATIC IMPORTED GLOBAL)
    set_target_properties(vexa_delay_${dll} PROPERTIES IMPORTED_LOCATION "${out}")
    add_dependencies(vexa_delay_${dll} vexa_delay_${dll}_build)
    target_link_libraries(vexa_delay_imports INTERFACE vexa_delay_${dll})
endforeach()
target_link_options(vexa_delay_imports INTERFACE "LINKER:-T,${CMAKE_SOURCE_DIR}/cmake/delay_import.ld")
