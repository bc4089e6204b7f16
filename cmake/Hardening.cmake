# SPDX-License-Identifier: GPL-3.0-or-later
#
# The hardening Debian builds its own packages with, taken from dpkg-buildflags
# rather than copied here, so that the programs get what the Debian release
# they are built on gives its packages: on Debian 12 fortified libc calls,
# the strong stack protector, format-string checks, a read-only GOT bound at
# start (relro and bind-now). Position-independent executables are the
# compilers' own default there (dpkg calls it builtin); lintian checks all of
# it in the package test.
#
# TOLVEX_HARDENING is what DEB_BUILD_MAINT_OPTIONS' "hardening=" would say.
# The sanitizer builds leave fortify out: the address sanitizer checks those
# calls itself, and the fortified ones would slip past its interceptors.

set(TOLVEX_HARDENING "+all" CACHE STRING
    "Hardening features as dpkg-buildflags names them (\"+all\", \"+all,-fortify\"); empty for none")

if(TOLVEX_HARDENING STREQUAL "")
    return()
endif()

find_program(TOLVEX_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TOLVEX_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "The hardening flags come from dpkg-buildflags (Debian package dpkg-dev, "
                        "which scripts/setup installs); configure with -DTOLVEX_HARDENING= to "
                        "build without them")
endif()

# tolvex_hardening_flags(<dpkg flag variable> <result>): only the hardening.
# The build type chooses optimisation and debug information, so "-g -O2" is
# stripped, and the reproducible-build flags are left out; what a caller's
# environment would add or set for its own package builds is ignored.
function(tolvex_hardening_flags name result)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=DEB_BUILD_OPTIONS --unset=DEB_${name}_SET
                --unset=DEB_${name}_APPEND --unset=DEB_${name}_PREPEND --unset=DEB_${name}_STRIP
                --unset=DEB_${name}_MAINT_SET --unset=DEB_${name}_MAINT_APPEND
                --unset=DEB_${name}_MAINT_PREPEND
                "DEB_BUILD_MAINT_OPTIONS=hardening=${TOLVEX_HARDENING} reproducible=-all"
                "DEB_${name}_MAINT_STRIP=-g -O2"
                ${TOLVEX_DPKG_BUILDFLAGS} --get ${name}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${name} failed for hardening=${TOLVEX_HARDENING}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${result} ${flags} PARENT_SCOPE)
endfunction()

tolvex_hardening_flags(CPPFLAGS hardening_cppflags)
tolvex_hardening_flags(CXXFLAGS hardening_cxxflags)
tolvex_hardening_flags(LDFLAGS hardening_ldflags)
add_compile_options(${hardening_cppflags} ${hardening_cxxflags})
add_link_options(${hardening_ldflags})
list(JOIN hardening_cppflags " " shown_cppflags)
list(JOIN hardening_cxxflags " " shown_cxxflags)
list(JOIN hardening_ldflags " " shown_ldflags)
message(STATUS "Hardening (${TOLVEX_HARDENING}): ${shown_cppflags} ${shown_cxxflags} ${shown_ldflags}")
