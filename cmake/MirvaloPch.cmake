# Precompiled headers. Most of a source's compile time is the same Qt and standard headers (a test's
# <QtTest> alone pulls in all of QtCore), so they are compiled once per set of flags and reused:
# one set for the client's code, one for the tests' code (which the sanitizer pass builds with
# other flags). GCC refuses a set built with other flags or macros (-Winvalid-pch, an error under
# -Werror), so a mismatch shows at once. No header in the sets may depend on which Qt libraries a
# target links (QtTest's qtest.h does, through QT_WIDGETS_LIB): those stay in the sources.
option(MIRVALO_PCH "Precompile the Qt and standard headers most sources include" ON)

set(MIRVALO_PCH_HEADERS
  <algorithm> <array> <chrono> <functional> <memory> <optional> <string> <utility> <vector>
  <QtCore/QtCore>
  <QtGui/QColor> <QtGui/QGuiApplication> <QtGui/QIcon> <QtGui/QImage> <QtGui/QPainter>
  <QtNetwork/QHostAddress> <QtNetwork/QNetworkAccessManager> <QtNetwork/QNetworkReply>
  <QtNetwork/QSslCertificate> <QtNetwork/QTcpServer> <QtNetwork/QTcpSocket>
  <QtQml/qqml.h> <QtQml/qqmlprivate.h> <QtQml/QJSEngine> <QtQml/QJSValue> <QtQml/QQmlComponent>
  <QtQml/QQmlContext> <QtQml/QQmlEngine>
  <QtQuick/QQuickItem>
  <QCoroTask>)

# ccache caches sources built with a precompiled set only when told to be sloppy about it.
if(MIRVALO_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# Makes the target that owns one precompiled set for the folder it is called in and those below:
# every target there built with the same flags reuses it.
macro(mirvalo_pch_owner name)
  set(MIRVALO_PCH_OWNER ${name})
  if(MIRVALO_PCH AND NOT TARGET ${name})
    _mirvalo_pch_owner(${name})
  endif()
endmacro()
function(_mirvalo_pch_owner name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Owns the precompiled headers of its folder's targets.\n")
  add_library(${name} OBJECT ${source})
  # The headers of these libraries, but the definitions of QtCore only: GCC takes a set only where
  # every macro it was made with is defined alike, and each Qt library linked defines one.
  foreach(lib Qt6::Core Qt6::Gui Qt6::Network Qt6::Qml Qt6::Quick QCoro6::Core)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_DEFINITIONS>)
  target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_OPTIONS>)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  mirvalo_warnings(${name})
  target_precompile_headers(${name} PRIVATE ${MIRVALO_PCH_HEADERS})
endfunction()

# Builds the target's sources on the precompiled set of its folder (MIRVALO_PCH_OWNER).
function(mirvalo_use_pch target)
  if(NOT MIRVALO_PCH OR NOT MIRVALO_PCH_OWNER)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${MIRVALO_PCH_OWNER})
  # Without a header for moc, the target's moc file is empty, and loading the set would be its
  # whole cost (about a second, for most tests).
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
      file(STRINGS ${source} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(found)
        return()
      endif()
    endif()
  endforeach()
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
