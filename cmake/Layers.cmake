# Each layer reaches another's headers as "folder/X.h" only when it links
# that layer: its public headers are linked into a folder of its own under
# the build tree, and that folder is the include directory it hands on.
# tests/layers checks the includes against the allowed edges.
function(varuno_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  if(ARGV2 STREQUAL "RECURSE")
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  endif()
  file(REMOVE_RECURSE ${root})
  foreach(header ${headers})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(parent ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# A layer library: every .cpp of the folder, headers reached as "folder/X.h".
function(varuno_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  varuno_headers(${name} ${folder})
  varuno_warnings(${name})
endfunction()

# One test program per layer: every .cpp of tests/<layer>/.
function(varuno_tests layer)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${layer} ${sources})
  # The tests' own fixtures are reached from the project root.
  target_include_directories(test_${layer} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(test_${layer} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  varuno_warnings(test_${layer})
  gtest_discover_tests(test_${layer}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "TZ=UTC;LC_ALL=C.UTF-8"
    DISCOVERY_TIMEOUT 60)
endfunction()
