# The hosted origin is the one source of every address the program uses (the start address,
# the storage grant, the page scripts' origin tests), and each of them compares it as text
# with what the engine reports. So it must already be in the form the engine serialises an
# origin in: "https://" and a lower-case host, a port only when it is not 443, and nothing
# after it. Anything else is refused here, with the canonical form when there is one, rather
# than built into a program whose bridge then silently refuses every call.
function(korvalun_check_hosted_origin value)
    set(hint "")
    string(REGEX MATCH "^([A-Za-z][A-Za-z0-9+.-]*)://([^/?#]*)(.*)$" whole "${value}")
    if(NOT whole)
        message(FATAL_ERROR "KORVALUN_HOSTED_ORIGIN=\"${value}\" is not an origin: expected "
                            "https://HOST or https://HOST:PORT")
    endif()
    set(scheme "${CMAKE_MATCH_1}")
    set(authority "${CMAKE_MATCH_2}")
    set(rest "${CMAKE_MATCH_3}")
    string(TOLOWER "${scheme}" scheme)
    if(NOT scheme STREQUAL "https")
        message(FATAL_ERROR "KORVALUN_HOSTED_ORIGIN=\"${value}\" must use https")
    endif()
    if(authority MATCHES "@")
        message(FATAL_ERROR "KORVALUN_HOSTED_ORIGIN=\"${value}\" must not carry a user name "
                            "or password")
    endif()
    if(authority MATCHES "^(\\[[0-9A-Fa-f:.]+\\]|[^:]*)(:([0-9]*))?$")
        set(host "${CMAKE_MATCH_1}")
        set(port "${CMAKE_MATCH_3}")
    else()
        message(FATAL_ERROR "KORVALUN_HOSTED_ORIGIN=\"${value}\" has no usable host and port")
    endif()
    string(TOLOWER "${host}" host)
    # Letters, digits, hyphens and dots only; a dotted IPv4 address with a leading zero in a
    # part would be read as octal, and anything else needs encoding that is best done by hand.
    if(NOT host MATCHES "^(\\[[0-9a-f:.]+\\]|[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*)$"
       OR host MATCHES "(^|\\.)0[0-9]+(\\.|$)")
        message(FATAL_ERROR "KORVALUN_HOSTED_ORIGIN=\"${value}\": \"${host}\" is not a host "
                            "name in its canonical ASCII form (give an internationalised "
                            "name in its xn-- form)")
    endif()
    set(canonical "https://${host}")
    if(NOT port STREQUAL "")
        string(REGEX REPLACE "^0+([0-9])" "\\1" port "${port}")
        if(port GREATER 65535)
            message(FATAL_ERROR "KORVALUN_HOSTED_ORIGIN=\"${value}\": port ${port} is out of range")
        endif()
        if(NOT port STREQUAL "443")
            string(APPEND canonical ":${port}")
        endif()
    elseif(authority MATCHES ":$")
        # "host:" names no port: the default one.
    endif()
    if(NOT rest STREQUAL "" AND NOT rest MATCHES "^/?$")
        set(hint " (an origin has no path, query or fragment)")
    endif()
    if(NOT value STREQUAL canonical)
        message(FATAL_ERROR "KORVALUN_HOSTED_ORIGIN=\"${value}\" is not a canonical https "
                            "origin${hint}; write it as \"${canonical}\"")
    endif()
endfunction()

# Script mode, for a quick check: cmake -DKORVALUN_HOSTED_ORIGIN=... -P cmake/HostedOrigin.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    korvalun_check_hosted_origin("${KORVALUN_HOSTED_ORIGIN}")
    message(STATUS "canonical: ${KORVALUN_HOSTED_ORIGIN}")
endif()
