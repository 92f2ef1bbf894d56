# Tests of the topics entry the importer adds to the container.
include(${PROJECT_SOURCE_DIR}/tools/pack/import.cmake)
find_package(nlohmann_json 3 REQUIRED)
add_executable(import_topics_test ${CMAKE_CURRENT_SOURCE_DIR}/import_topics_test.cpp)
target_link_libraries(import_topics_test PRIVATE vk_pack_import vk_program nlohmann_json::nlohmann_json
                      GTest::gtest_main)
gtest_discover_tests(import_topics_test TEST_PREFIX "import_topics_test." DISCOVERY_TIMEOUT 60)
