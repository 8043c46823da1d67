# The factory content bundle. A tool of ours, linked to the application
# library, writes every file with the application's own records and packs
# them into a zip archive, which it also writes out as a source file; that
# source is the lumo2_factory_content library. lumo2 itself only declares
# the bundle (content/library/FactoryContentBundle.h), so the tool can link
# lumo2 without needing what it makes. Programs that start a device instance
# link lumo2_factory_content beside lumo2.
file(GLOB LUMO2_FACTORY_TOOL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/tools/factory-content/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tools/factory-content/*.h)
add_executable(lumo2_factory_content_tool ${LUMO2_FACTORY_TOOL_SOURCES})
target_link_libraries(lumo2_factory_content_tool PRIVATE lumo2)
target_compile_options(lumo2_factory_content_tool PRIVATE -Wall -Wextra -Werror)
# In unity batches (the sanitizer trees) the tool links a stand-in for the
# bundle it makes; tools/sanitizer/FactoryContentToolBundle.cpp says why.
if(CMAKE_UNITY_BUILD)
  target_sources(lumo2_factory_content_tool PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/sanitizer/FactoryContentToolBundle.cpp)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tools/sanitizer/FactoryContentToolBundle.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()

set(LUMO2_FACTORY_DIR ${CMAKE_CURRENT_BINARY_DIR}/factory-content)
add_custom_command(
  OUTPUT ${LUMO2_FACTORY_DIR}/FactoryContent.zip ${LUMO2_FACTORY_DIR}/FactoryContentBundle.cpp
  COMMAND lumo2_factory_content_tool ${LUMO2_FACTORY_DIR}/FactoryContent.zip
          ${LUMO2_FACTORY_DIR}/FactoryContentBundle.cpp ${LUMO2_FACTORY_DIR}/files
  DEPENDS lumo2_factory_content_tool
  COMMENT "Making the factory content bundle")

add_library(lumo2_factory_content STATIC ${LUMO2_FACTORY_DIR}/FactoryContentBundle.cpp)
target_include_directories(lumo2_factory_content PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
