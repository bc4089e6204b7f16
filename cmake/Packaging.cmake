# SPDX-License-Identifier: GPL-3.0-or-later
#
# The Debian package: `cpack -G DEB` in the build folder, after the build. It
# holds what `cmake --install` installs under /usr, except the settings file:
# that one holds the users' choices, so the package's postinst creates it when
# it is missing, instead of shipping a file that dpkg would replace or ask
# about on every upgrade, and its postrm removes it on purge.

set(CPACK_PACKAGE_NAME tolvex)
set(CPACK_PACKAGE_VENDOR "The Tolvex developers")
set(CPACK_PACKAGE_CONTACT "The Tolvex developers <bugs@tolvex.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.tolvex.example/")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chat and presence messenger for one local network")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tolvex)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Tolvex is a chat and presence messenger for one local network, with no server
and no accounts. Every copy announces its user (online, away, gone) to the
whole network by UDP broadcast, lists every nickname it hears, and lets its
user hold private conversations, write on a shared public board and publish a
folder through a small web server. It sits in the notification area.

The package also holds tolvex-cli, a peer without a window for scripts, whose
doctor command checks why peers do not see each other.

Messages are scrambled, not encrypted, and nicknames are not checked: use
Tolvex only on a network you trust.]=])
# The libraries the binaries need, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The desktop program opens its windows through Qt's X11 platform, XWayland's
# included, since it places them itself. That plugin is no library the program
# links: where the package that holds it is not libqt6gui6 (linked anyway; it
# holds the plugin in Debian 12), it is named here.
set(tolvex_xcb_plugin "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/libqxcb.so")
execute_process(COMMAND dpkg-query -S "${tolvex_xcb_plugin}" OUTPUT_VARIABLE tolvex_xcb_owner
                ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "[:,].*" "" tolvex_xcb_owner "${tolvex_xcb_owner}")
set(tolvex_depends "")
if(tolvex_xcb_owner AND NOT tolvex_xcb_owner STREQUAL "libqt6gui6")
    list(APPEND tolvex_depends "${tolvex_xcb_owner}")
endif()
# Nor is libmicrohttpd, which the web server loads when it first starts: the
# package that holds it by the name the programs load is named, as its own
# shlibs file words the dependency (what dpkg-shlibdeps would have written).
execute_process(COMMAND dpkg-query -S "*/${TOLVEX_MICROHTTPD_SONAME}"
                OUTPUT_VARIABLE tolvex_mhd_owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "[:,].*" "" tolvex_mhd_owner "${tolvex_mhd_owner}")
if(tolvex_mhd_owner)
    file(GLOB tolvex_mhd_shlibs "/var/lib/dpkg/info/${tolvex_mhd_owner}.shlibs"
                                "/var/lib/dpkg/info/${tolvex_mhd_owner}:*.shlibs")
    set(tolvex_mhd_depends "${tolvex_mhd_owner}")
    if(tolvex_mhd_shlibs)
        list(GET tolvex_mhd_shlibs 0 tolvex_mhd_shlibs)
        file(STRINGS "${tolvex_mhd_shlibs}" tolvex_mhd_line REGEX "^libmicrohttpd ")
        # "libmicrohttpd 12 libmicrohttpd12 (>= 0.9.75)": what follows the
        # library's name and version.
        if(tolvex_mhd_line MATCHES "^[^ ]+ [^ ]+ (.+)$")
            set(tolvex_mhd_depends "${CMAKE_MATCH_1}")
        endif()
    endif()
    list(APPEND tolvex_depends "${tolvex_mhd_depends}")
else()
    message(WARNING "No installed package holds ${TOLVEX_MICROHTTPD_SONAME}: a Debian package "
                    "made here would not name it as a dependency")
endif()
list(JOIN tolvex_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# doctor reads the firewall rules with nft or iptables-save when they are
# there; in a Wayland session without XWayland the program needs Qt's Wayland
# platform.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "nftables, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_BINARY_DIR}/debian/postinst;${CMAKE_BINARY_DIR}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Everything but the settings file (the component "config").
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified)

include(CPack)
