# Install rules: the C library with its header, pkg-config file and CMake
# package (components "runtime" and "development"), and the Python module with
# its type stubs (component "python", the only one a pip build takes).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUORVIL_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quorvil
  CACHE PATH "Where the CMake package files go, relative to the prefix")

# quorvil_core is linked PRIVATE into the shared library, so the exported
# target names no dependency and the export set needs nothing else.
install(TARGETS quorvil EXPORT quorvilTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT runtime NAMELINK_COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/quorvil.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

install(EXPORT quorvilTargets NAMESPACE quorvil::
  DESTINATION ${QUORVIL_CMAKE_INSTALL_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/quorvilConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quorvilConfig.cmake
  INSTALL_DESTINATION ${QUORVIL_CMAKE_INSTALL_DIR})
# SOVERSION is the major version, so the same major version is the same ABI.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quorvilConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quorvilConfig.cmake
  ${PROJECT_BINARY_DIR}/quorvilConfigVersion.cmake
  DESTINATION ${QUORVIL_CMAKE_INSTALL_DIR} COMPONENT development)

# The pkg-config file finds the prefix from its own place (${pcfiledir}), so
# it stays right for `cmake --install --prefix DIR` and for a moved prefix.
function(quorvil_pc_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(QUORVIL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH quorvil_pc_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" quorvil_pc_up "${quorvil_pc_up}")
  set(QUORVIL_PC_PREFIX "\${pcfiledir}/${quorvil_pc_up}")
endif()
quorvil_pc_path(QUORVIL_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
quorvil_pc_path(QUORVIL_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvil.pc.in ${PROJECT_BINARY_DIR}/quorvil.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvil.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The Python module, flat as `quorvil.cpython-314-<platform>.so` with its stub
# `quorvil.pyi` beside it, plus the same stub as the stub-only package
# `quorvil-stubs` (the form type checkers that follow the typed-package rules
# look for, since a single module cannot carry a py.typed marker itself).
if(TARGET quorvil_python)
  if(SKBUILD)
    set(quorvil_python_default_dir ".")
  else()
    # The module is built for CPython 3.14 only (src/lib/CMakeLists.txt).
    set(quorvil_python_default_dir "lib/python3.14/site-packages")
  endif()
  set(QUORVIL_PYTHON_INSTALL_DIR ${quorvil_python_default_dir}
    CACHE PATH "Where the Python module goes, relative to the prefix")
  install(TARGETS quorvil_python
    LIBRARY DESTINATION ${QUORVIL_PYTHON_INSTALL_DIR} COMPONENT python)
  install(FILES ${PROJECT_SOURCE_DIR}/src/lib/quorvil.pyi
    DESTINATION ${QUORVIL_PYTHON_INSTALL_DIR} COMPONENT python)
  install(FILES ${PROJECT_SOURCE_DIR}/src/lib/quorvil.pyi
    DESTINATION ${QUORVIL_PYTHON_INSTALL_DIR}/quorvil-stubs RENAME __init__.pyi COMPONENT python)
  install(FILES ${PROJECT_SOURCE_DIR}/src/lib/py.typed
    DESTINATION ${QUORVIL_PYTHON_INSTALL_DIR}/quorvil-stubs COMPONENT python)
  # The pure-Python package quorvil_agent, with its stub and py.typed.
  install(FILES ${QUORVIL_AGENT_SOURCES}
    DESTINATION ${QUORVIL_PYTHON_INSTALL_DIR}/quorvil_agent COMPONENT python)
endif()
