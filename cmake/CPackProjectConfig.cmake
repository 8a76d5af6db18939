# Read by cpack before it makes the package (CPACK_PROJECT_CONFIG_FILE in Packaging.cmake).
# The package's time stamps are SOURCE_DATE_EPOCH; when the caller has not set it, it is the
# time of the last commit, so that two builds of one commit give the same bytes wherever and
# whenever they run. A source tree without its git history (an unpacked archive) takes the
# date of the newest changelog entry instead, as dpkg-buildpackage does.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "")
    find_program(KORVALUN_GIT git)
    if(KORVALUN_GIT)
        execute_process(COMMAND ${KORVALUN_GIT} -C "${CPACK_KORVALUN_SOURCE_DIR}"
                                log -1 --format=%ct
                        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    set(from "the last commit")
    if(NOT epoch MATCHES "^[0-9]+$")
        execute_process(COMMAND dpkg-parsechangelog
                                -l "${CPACK_KORVALUN_SOURCE_DIR}/packaging/changelog"
                                -S Timestamp
                        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        set(from "packaging/changelog")
    endif()
    if(epoch MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
        message(STATUS "SOURCE_DATE_EPOCH=${epoch}, from ${from}")
    else()
        message(WARNING "no commit time nor changelog date: the package is stamped with the "
                        "current time and is not reproducible")
    endif()
endif()
