# The demo bank's assembler refuses hints that only point to a rule, overlong
# hints and tickets that ask about one sign twice; the bank itself passes.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME demo_bank_assemble_checks
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/demo_bank_test.py)
endif()
