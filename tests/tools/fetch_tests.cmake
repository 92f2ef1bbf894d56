# Tests of "vireskal-pack fetch": archives made here from the demo bank, laid
# out like the public collection, served by a local HTTP server on loopback.
if(TARGET vireskal-pack)
  pkg_check_modules(VK_FETCH_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  find_package(LibArchive REQUIRED)
  add_executable(fetch_test ${CMAKE_CURRENT_SOURCE_DIR}/fetch_test.cpp)
  target_link_libraries(fetch_test PRIVATE vk_program PkgConfig::VK_FETCH_TEST_HTTPLIB LibArchive::LibArchive
                        GTest::gtest_main Threads::Threads)
  target_compile_definitions(fetch_test PRIVATE VK_PACK_TOOL="$<TARGET_FILE:vireskal-pack>"
                             VK_DEMO_DIR="${PROJECT_SOURCE_DIR}/content/demo")
  add_dependencies(fetch_test vireskal-pack)
  gtest_discover_tests(fetch_test TEST_PREFIX "fetch_test." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
