# What `cmake --install` puts under the prefix: the libraries, their public headers in
# include/qd/, the tools, a CMake package (find_package(qd)) and pkg-config files. Included
# once from the top-level CMakeLists.txt after every target exists.
include(CMakePackageConfigHelpers)

# The libraries a user links, each after those it uses, each installed as qd::<its EXPORT_NAME,
# or its name without "qd">; every library one of them links must be among them. The dialogs
# have an export set of their own, so that a program without Qt Widgets can use the package.
set(QD_INSTALL_TARGETS qdsystem qdgdi qdrasterdc qdemf qdjpegcodec qdgraphics qdrichedit qdplatform
    qdfoundation qdengine)
set(QD_INSTALL_DIALOG_TARGETS)
if(QD_BUILD_DIALOGS)
  set(QD_INSTALL_DIALOG_TARGETS qddialogs)
endif()
set(QD_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qd)
set(QD_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# qdposter's setup module, which it loads from beside itself or from here (see tools/).
set(QD_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/qd)

# The public headers of the targets given: the qd/ folder of every include folder of ours that a
# target hands its users in the build tree (a library's include/qd, the generated qdVersion.h),
# installed as it is into include/qd/. Two headers of one name in two folders would land on one
# file there, so they stop the configuration.
function(qd_install_headers)
  get_property(Names GLOBAL PROPERTY QD_INSTALLED_HEADER_NAMES)
  get_property(Folders GLOBAL PROPERTY QD_INSTALLED_HEADER_FOLDERS)
  foreach(Target IN LISTS ARGN)
    get_target_property(Directories ${Target} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(Directory IN LISTS Directories)
      if(Directory MATCHES "^\\$<BUILD_INTERFACE:(.*)>$")
        set(Directory ${CMAKE_MATCH_1})
      elseif(Directory MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${Directory} InSource)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${Directory} InBuild)
      if(NOT (InSource OR InBuild) OR ${Directory} IN_LIST Folders)
        continue()
      endif()
      list(APPEND Folders ${Directory})
      file(GLOB Headers RELATIVE ${Directory}/qd ${Directory}/qd/*.h)
      foreach(Name IN LISTS Headers)
        if(Name IN_LIST Names)
          message(FATAL_ERROR "Two public headers are named ${Name}; in include/qd/ one would hide the other")
        endif()
      endforeach()
      list(APPEND Names ${Headers})
      install(DIRECTORY ${Directory}/qd DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY QD_INSTALLED_HEADER_NAMES ${Names})
  set_property(GLOBAL PROPERTY QD_INSTALLED_HEADER_FOLDERS ${Folders})
endfunction()

# Shared libraries carry the version in their name; their SONAME changes with every minor
# version, because before 1.0 a minor version may change the interface.
set(QD_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
get_target_property(QD_LIBRARY_TYPE qdengine TYPE)
if(QD_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  set(QD_SHARED ON)
else()
  set(QD_SHARED OFF)
endif()

# Each library: its export name, its version, a run path to the libraries beside it (for
# shared ones, wherever the prefix is moved), and its include folders split into the build tree's (as the library's
# CMakeLists.txt gave them) and the prefix's include/.
function(qd_prepare_install_target target)
  get_target_property(Name ${target} EXPORT_NAME)
  if(NOT Name)
    string(REGEX REPLACE "^qd" "" Name ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${Name})
  endif()
  get_target_property(Type ${target} TYPE)
  if(Type MATCHES "^(STATIC|SHARED)_LIBRARY$")
    set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${QD_SOVERSION})
  endif()
  if(Type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  get_target_property(Directories ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(Directories)
    set(Interface)
    foreach(Directory IN LISTS Directories)
      if(Directory MATCHES "^\\$<")
        list(APPEND Interface "${Directory}")
      else()
        list(APPEND Interface "$<BUILD_INTERFACE:${Directory}>")
      endif()
    endforeach()
    list(APPEND Interface "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${Interface}")
  endif()
endfunction()

foreach(Target IN LISTS QD_INSTALL_TARGETS QD_INSTALL_DIALOG_TARGETS)
  qd_prepare_install_target(${Target})
endforeach()

install(TARGETS ${QD_INSTALL_TARGETS} EXPORT qdTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT qdTargets NAMESPACE qd:: DESTINATION ${QD_INSTALL_CMAKEDIR})
qd_install_headers(${QD_INSTALL_TARGETS} qdversion)

if(QD_BUILD_DIALOGS)
  install(TARGETS ${QD_INSTALL_DIALOG_TARGETS} EXPORT qdDialogsTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(EXPORT qdDialogsTargets NAMESPACE qd:: DESTINATION ${QD_INSTALL_CMAKEDIR})
  qd_install_headers(${QD_INSTALL_DIALOG_TARGETS})
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qdConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qdConfig.cmake INSTALL_DESTINATION ${QD_INSTALL_CMAKEDIR})
# Before 1.0 a minor version may change the interface, so a request for 0.2 accepts 0.2.x only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qdConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qdConfig.cmake ${PROJECT_BINARY_DIR}/qdConfigVersion.cmake
  DESTINATION ${QD_INSTALL_CMAKEDIR})

# pkg-config: qd (the engine and the platform) and qd-dialogs. The prefix is found from the
# file's own place (pcfiledir), so that a moved prefix still works.
file(RELATIVE_PATH QD_PKGCONFIG_TO_PREFIX /${QD_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" QD_PKGCONFIG_TO_PREFIX "${QD_PKGCONFIG_TO_PREFIX}")
# A static library needs the libraries it uses in every link; a shared one names them itself.
if(QD_SHARED)
  set(QD_PKGCONFIG_REQUIRES_PRIVATE "libjpeg, libpng, fontconfig")
  set(QD_PKGCONFIG_REQUIRES "")
  set(QD_PKGCONFIG_LIBS_PRIVATE "-pthread")
  set(QD_PKGCONFIG_LIBS "")
else()
  set(QD_PKGCONFIG_REQUIRES_PRIVATE "")
  set(QD_PKGCONFIG_REQUIRES ", libjpeg, libpng, fontconfig")
  set(QD_PKGCONFIG_LIBS_PRIVATE "")
  set(QD_PKGCONFIG_LIBS "-pthread")
endif()
# The libraries in link order (each before those it uses: the list reversed), named by their
# targets' names, which are their file names; qdplatform, which only links the others, has none.
set(QD_PKGCONFIG_LIBRARIES)
foreach(Target IN LISTS QD_INSTALL_TARGETS)
  get_target_property(Type ${Target} TYPE)
  if(NOT Type STREQUAL "INTERFACE_LIBRARY")
    list(PREPEND QD_PKGCONFIG_LIBRARIES -l${Target})
  endif()
endforeach()
list(JOIN QD_PKGCONFIG_LIBRARIES " " QD_PKGCONFIG_LIBRARIES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/qd.pc.in ${PROJECT_BINARY_DIR}/qd.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qd.pc DESTINATION ${QD_INSTALL_PKGCONFIGDIR})
if(QD_BUILD_DIALOGS)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/qd-dialogs.pc.in ${PROJECT_BINARY_DIR}/qd-dialogs.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/qd-dialogs.pc DESTINATION ${QD_INSTALL_PKGCONFIGDIR})
endif()

# The tools: qdposter with its setup module, and qdrender.
if(QD_BUILD_TOOLS)
  # The programs find shared libraries relative to themselves; the module takes the engine
  # from the program that loads it and needs no run path.
  if(QD_SHARED)
    file(RELATIVE_PATH QD_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
    set_target_properties(qdposter qdrender PROPERTIES INSTALL_RPATH "$ORIGIN/${QD_BIN_TO_LIB}")
  endif()
  file(RELATIVE_PATH QD_BIN_TO_MODULE /${CMAKE_INSTALL_BINDIR} /${QD_INSTALL_MODULEDIR})
  target_compile_definitions(qdposter PRIVATE QDPOSTER_MODULE_DIR="${QD_BIN_TO_MODULE}")
  install(TARGETS qdposter qdrender RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS qdposter-setup LIBRARY DESTINATION ${QD_INSTALL_MODULEDIR})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/qdPackage.cmake)
