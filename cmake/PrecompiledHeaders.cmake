# SPDX-License-Identifier: GPL-3.0-or-later
#
# Precompiled headers. Most of the time a translation unit of this program
# takes to compile goes into the headers of Qt, the standard library and
# GoogleTest, the same in every unit. Each of three sets of them is compiled
# once per build, by a small library of its own, and every target of that
# kind reuses it:
#
#   core    the standard library and Qt Core: targets without widgets;
#   gui     core and Qt's widgets: targets that link Qt6::Widgets;
#   test    gui and GoogleTest: targets that link GoogleTest.
#
# A target with widgets thus never gets them from a precompiled header alone.
# A precompiled header is used only where it was made with the same flags and
# macros, so a target that differs in those (one not linking Qt, a fuzz target
# with its own instrumentation) gets one made with its flags, or none. Include
# at the end of the top-level CMakeLists.txt, once every target exists.

option(TOLVEX_PRECOMPILED_HEADERS "Compile the headers of Qt and the tests' framework once per build"
       ON)
if(NOT TOLVEX_PRECOMPILED_HEADERS)
    return()
endif()

set(tolvex_pch_core_headers
    <algorithm> <array> <cstdint> <functional> <memory> <optional> <string> <string_view>
    <utility> <vector>
    <QByteArray> <QCoreApplication> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QList>
    <QObject> <QPointer> <QString> <QStringList> <QTemporaryDir> <QTimer> <QUrl>)
set(tolvex_pch_gui_headers
    ${tolvex_pch_core_headers}
    <QAction> <QApplication> <QCheckBox> <QFont> <QFontMetrics> <QGuiApplication> <QIcon>
    <QLabel> <QLineEdit> <QListWidget> <QMenu> <QPixmap> <QPlainTextEdit> <QPushButton> <QScreen>
    <QToolButton> <QVBoxLayout> <QWidget> <QWindow>)
set(tolvex_pch_test_headers ${tolvex_pch_gui_headers} <gtest/gtest.h> <gmock/gmock.h>)
set(tolvex_pch_core_links Qt6::Core)
set(tolvex_pch_gui_links Qt6::Widgets)
set(tolvex_pch_test_links Qt6::Widgets GTest::gtest GTest::gmock)

# tolvex_pch_closure(<target> <result>): every library the target links,
# directly or through others.
function(tolvex_pch_closure target result)
    get_property(known GLOBAL PROPERTY tolvex_pch_closure_${target} SET)
    if(known)
        get_property(closure GLOBAL PROPERTY tolvex_pch_closure_${target})
        set(${result} ${closure} PARENT_SCOPE)
        return()
    endif()
    set(closure)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    set(direct)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
        get_target_property(direct ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(library IN LISTS direct interface)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        if(NOT TARGET "${library}")
            continue()
        endif()
        get_target_property(aliased ${library} ALIASED_TARGET)
        if(aliased)
            set(library ${aliased})
        endif()
        if(library IN_LIST closure)
            continue()
        endif()
        tolvex_pch_closure(${library} below)
        list(APPEND closure ${library} ${below})
        list(REMOVE_DUPLICATES closure)
    endforeach()
    set_property(GLOBAL PROPERTY tolvex_pch_closure_${target} ${closure})
    set(${result} ${closure} PARENT_SCOPE)
endfunction()

# tolvex_pch_donor(<kind> <variant> <options>): the library that compiles the
# headers of <kind> with the extra compile options of <variant>.
function(tolvex_pch_donor kind variant options result)
    set(donor tolvex_pch_${kind}${variant})
    if(NOT TARGET ${donor})
        set(source ${PROJECT_BINARY_DIR}/precompiled/${donor}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled headers' own unit.\n")
        add_library(${donor} STATIC EXCLUDE_FROM_ALL ${source})
        target_link_libraries(${donor} PRIVATE ${tolvex_pch_${kind}_links} tolvex_warnings)
        target_compile_options(${donor} PRIVATE ${options})
        set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
        target_precompile_headers(${donor} PRIVATE ${tolvex_pch_${kind}_headers})
    endif()
    set(${result} ${donor} PARENT_SCOPE)
endfunction()

function(tolvex_pch_targets_in folder result)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        tolvex_pch_targets_in(${subfolder} below)
        list(APPEND targets ${below})
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()

tolvex_pch_targets_in(${PROJECT_SOURCE_DIR} tolvex_all_targets)
# Every target has these from the top folder (the hardening), the donors too.
get_property(tolvex_pch_common_options DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
foreach(target IN LISTS tolvex_all_targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
        continue()
    endif()
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(disabled)
        continue()
    endif()
    # Only targets with the macros and flags every donor has: Qt's (QT_CORE_LIB,
    # -fPIC) and the project's warnings (a macro Qt's headers read).
    tolvex_pch_closure(${target} closure)
    if(NOT "Qt6::Core" IN_LIST closure OR NOT "tolvex_warnings" IN_LIST closure)
        continue()
    endif()
    set(kind core)
    if("Qt6::Widgets" IN_LIST closure)
        set(kind gui)
    endif()
    if("GTest::gtest" IN_LIST closure OR "GTest::gmock" IN_LIST closure)
        set(kind test)
    endif()
    # Compile options of the target's own (the fuzz targets' instrumentation):
    # a donor of its own for each different set.
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
        set(options)
    endif()
    if(tolvex_pch_common_options)
        list(REMOVE_ITEM options ${tolvex_pch_common_options})
    endif()
    set(variant)
    if(options)
        string(MAKE_C_IDENTIFIER "${options}" variant)
        string(MD5 variant "${variant}")
        string(SUBSTRING "${variant}" 0 8 variant)
        set(variant _${variant})
    endif()
    tolvex_pch_donor(${kind} "${variant}" "${options}" donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
endforeach()

# Where GCC cannot use a precompiled header after all, it compiles the
# headers again silently; CMake gives it -Winvalid-pch, so that it says so.
