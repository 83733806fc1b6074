# The pytest suites, one ctest test per file, labelled "python" and with the
# suite's own name (ctest -L python, ctest -L test_leaks), run against the
# module of this build. Under ASan the runtime is preloaded into Python.

if(TARGET quorvil_python AND quorvil_python_host)
  file(GLOB quorvil_pytest_suites CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
  foreach(suite ${quorvil_pytest_suites})
    get_filename_component(name ${suite} NAME_WE)
    # -rs lists every skipped case with its reason in the test's output.
    add_test(NAME python_${name}
      COMMAND ${CMAKE_COMMAND} -E env QUORVIL_BUILD_DIR=${PROJECT_BINARY_DIR}
        PYTHONPATH=$<TARGET_FILE_DIR:quorvil_python> ${quorvil_python_env}
        ${quorvil_python_host} -m pytest -q -rs -p no:cacheprovider ${suite}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(python_${name} PROPERTIES LABELS "python;${name}")
  endforeach()
endif()
