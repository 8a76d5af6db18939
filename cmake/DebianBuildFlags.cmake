# The flags Debian builds its own packages with, for the release build that becomes the
# Debian package: dpkg-buildflags with every hardening feature (-fstack-protector-strong,
# -D_FORTIFY_SOURCE=2, -Wformat -Werror=format-security, full RELRO with -z now; PIE is
# the compiler's default on Debian, so dpkg-buildflags adds nothing for it) and its
# reproducibility features (no __DATE__/__TIME__, the source folder's path mapped to ".").
# They come on top of what CMakeLists.txt sets for Release (-O2, one section per function and
# datum, --gc-sections), as debhelper would hand them to CMake: CPPFLAGS with both compilers'
# flags, LDFLAGS with every link. The release preset turns this on; dev, asan and bench are
# left as they are.
option(KORVALUN_DPKG_BUILDFLAGS
       "Release builds: add Debian's build flags from dpkg-buildflags (all hardening)" OFF)

if(KORVALUN_DPKG_BUILDFLAGS AND CMAKE_BUILD_TYPE STREQUAL "Release")
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT DPKG_BUILDFLAGS)
        # Configuring must still work where dpkg-dev is missing (another distribution, or a
        # Debian machine before `make deps`); such a build is not the one the package ships.
        message(WARNING "dpkg-buildflags not found (Debian's dpkg-dev): this release build "
                        "goes without Debian's hardening flags")
    else()
        foreach(name CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
            # Run in the source folder: fixfilepath maps the folder it runs in to ".".
            execute_process(
                COMMAND ${CMAKE_COMMAND} -E env
                        "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=+all"
                        ${DPKG_BUILDFLAGS} --get ${name}
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE dpkg_${name} OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
        # Generated sources (embedded icon, page scripts) are compiled from the build folder,
        # whose path differs from tree to tree; mapped to the place `make build` uses, every
        # release tree writes the same names into the binary, and so the same build id. GCC
        # uses the last matching map, so this one wins for a build folder inside the source.
        set(build_map "")
        if(NOT CMAKE_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
            set(build_map "-ffile-prefix-map=${CMAKE_BINARY_DIR}=./build/release")
        endif()
        string(APPEND CMAKE_C_FLAGS " ${dpkg_CFLAGS} ${dpkg_CPPFLAGS} ${build_map}")
        string(APPEND CMAKE_CXX_FLAGS " ${dpkg_CXXFLAGS} ${dpkg_CPPFLAGS} ${build_map}")
        foreach(kind EXE SHARED MODULE)
            string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${dpkg_LDFLAGS}")
        endforeach()
        message(STATUS "Debian build flags: ${dpkg_CXXFLAGS} ${dpkg_CPPFLAGS} ${dpkg_LDFLAGS}")
    endif()
endif()
