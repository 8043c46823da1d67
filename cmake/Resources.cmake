# Everything under resources/ is embedded into the lumo2_resources library as
# byte arrays in the BinaryData namespace (names: the file name with every
# character that is not a letter or digit replaced by "_").
file(GLOB_RECURSE LUMO2_RESOURCE_FILES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/resources/*)
list(FILTER LUMO2_RESOURCE_FILES EXCLUDE REGEX "/\\.[^/]*$")
list(FILTER LUMO2_RESOURCE_FILES EXCLUDE REGEX "/README\\.md$")

set(LUMO2_RESOURCE_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(LUMO2_RESOURCE_LIST ${CMAKE_CURRENT_BINARY_DIR}/resource-list.txt)
string(REPLACE ";" "\n" _lumo2_res_lines "${LUMO2_RESOURCE_FILES}")
file(WRITE ${LUMO2_RESOURCE_LIST}.in "${_lumo2_res_lines}")
configure_file(${LUMO2_RESOURCE_LIST}.in ${LUMO2_RESOURCE_LIST} COPYONLY)

add_custom_command(
  OUTPUT ${LUMO2_RESOURCE_DIR}/BinaryData.cpp ${LUMO2_RESOURCE_DIR}/BinaryData.h
  COMMAND ${CMAKE_COMMAND} -DLIST=${LUMO2_RESOURCE_LIST} -DOUT=${LUMO2_RESOURCE_DIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedResources.cmake
  DEPENDS ${LUMO2_RESOURCE_FILES} ${LUMO2_RESOURCE_LIST} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedResources.cmake
  COMMENT "Embedding resources")

add_library(lumo2_resources STATIC ${LUMO2_RESOURCE_DIR}/BinaryData.cpp)
target_include_directories(lumo2_resources PUBLIC ${LUMO2_RESOURCE_DIR})
