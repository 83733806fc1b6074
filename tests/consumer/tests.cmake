# The library as outsiders meet it: installed and built against (pkg-config,
# find_package), loaded by a C host without Python, the examples, the README's
# C snippet, and the Python package built by pip.

set(QUORVIL_CONSUMER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QUORVIL_STRICT_C -Wall -Wextra -Werror -pedantic)

# quorvil_sanitize_flags, quorvil_python_host and quorvil_python_env come
# from tests/CMakeLists.txt.

# Install into a temporary prefix, build consumer.c both ways, run both.
if(QUORVIL_INSTALL)
  set(quorvil_module_check "")
  if(TARGET quorvil_python AND QUORVIL_SANITIZE STREQUAL "")
    set(quorvil_module_check ${Python3_EXECUTABLE})
  endif()
  add_test(NAME consumer_install
    COMMAND bash ${QUORVIL_CONSUMER_DIR}/install_consumer.sh ${PROJECT_BINARY_DIR}
      ${CMAKE_C_COMPILER} ${CMAKE_COMMAND} "${quorvil_sanitize_flags}" "${quorvil_module_check}")
endif()

# libquorvil.so through dlopen(RTLD_NOW) in a process without Python.
add_executable(dlopen_host ${QUORVIL_CONSUMER_DIR}/dlopen_host.c)
target_link_libraries(dlopen_host PRIVATE ${CMAKE_DL_LIBS})
target_compile_options(dlopen_host PRIVATE ${QUORVIL_STRICT_C})
add_dependencies(dlopen_host quorvil)
add_test(NAME dlopen_host COMMAND dlopen_host $<TARGET_FILE:quorvil>)

# examples/json_roundtrip.c on examples/sample.json.
add_executable(json_roundtrip ${PROJECT_SOURCE_DIR}/examples/json_roundtrip.c)
target_link_libraries(json_roundtrip PRIVATE quorvil)
target_compile_options(json_roundtrip PRIVATE ${QUORVIL_STRICT_C})
add_test(NAME example_json_roundtrip
  COMMAND ${CMAKE_COMMAND} -DEXPECTED=${QUORVIL_CONSUMER_DIR}/expected/json_roundtrip.txt
    -P ${QUORVIL_CONSUMER_DIR}/run_and_compare.cmake --
    $<TARGET_FILE:json_roundtrip> ${PROJECT_SOURCE_DIR}/examples/sample.json)

# examples/ctypes_host.py: libquorvil.so from Python without the module.
if(quorvil_python_host)
  add_test(NAME example_ctypes_host
    COMMAND ${CMAKE_COMMAND} -E env ${quorvil_python_env}
      ${CMAKE_COMMAND} -DEXPECTED=${QUORVIL_CONSUMER_DIR}/expected/ctypes_host.txt
      -P ${QUORVIL_CONSUMER_DIR}/run_and_compare.cmake --
      ${quorvil_python_host} ${PROJECT_SOURCE_DIR}/examples/ctypes_host.py $<TARGET_FILE:quorvil>)
endif()

# pip install of the package from this source tree. It builds the module on
# its own (a Release build kept between runs), so one plain build runs it.
if(TARGET quorvil_python AND QUORVIL_SANITIZE STREQUAL "")
  add_test(NAME python_package
    COMMAND bash ${QUORVIL_CONSUMER_DIR}/pip_install.sh ${Python3_EXECUTABLE}
      ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/pip-build)
endif()

foreach(test consumer_install dlopen_host example_json_roundtrip example_ctypes_host python_package)
  if(TEST ${test})
    set_tests_properties(${test} PROPERTIES LABELS consumer)
  endif()
endforeach()
