# Everything under resources/ is embedded into the lumo2_resources library as
# byte arrays in the BinaryData namespace (names: the file name with every
# character that is not a letter or digit replaced by "_").
file(GLOB_RECURSE LUMO2_RESOURCE_FILES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/resources/*)
list(FILTER LUMO2_RESOURCE_FILES EXCLUDE REGEX "/\\.[^/]*$")
list(FILTER LUMO2_RESOURCE_FILES EXCLUDE REGEX "/README\\.md$")

set(LUMO2_RESOURCE_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(LUMO2_PACKAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/firmware-packages)
file(MAKE_DIRECTORY ${LUMO2_PACKAGE_DIR})

# lumo2_zip_package(<folder> <zip name>): zips the files directly inside
# <folder> at build time and embeds the zip.
function(lumo2_zip_package folder zip)
  file(GLOB _files CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*)
  list(FILTER _files EXCLUDE REGEX "^(\\.|README\\.md$)")
  set(_deps "")
  foreach(_f IN LISTS _files)
    list(APPEND _deps ${folder}/${_f})
  endforeach()
  add_custom_command(
    OUTPUT ${LUMO2_PACKAGE_DIR}/${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${LUMO2_PACKAGE_DIR}/${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${LUMO2_PACKAGE_DIR}/${zip} --format=zip -- ${_files}
    WORKING_DIRECTORY ${folder}
    DEPENDS ${_deps}
    COMMENT "Packing ${zip}")
  set(LUMO2_RESOURCE_FILES ${LUMO2_RESOURCE_FILES} ${LUMO2_PACKAGE_DIR}/${zip} PARENT_SCOPE)
endfunction()

# The firmware tool packages (launchers on this platform).
set(_tools ${CMAKE_CURRENT_SOURCE_DIR}/tools/firmware-packages)
lumo2_zip_package(${_tools}/nuvrasol_esp32_programmer nuvrasol_esp32_programmer.zip)
lumo2_zip_package(${_tools}/dfu-util-mac dfu-util-mac.zip)
lumo2_zip_package(${_tools}/capsense capsense.zip)

# The instrument maker's firmware is never made up or shipped by this project:
# a build carries it only when given a folder holding it. The two loader
# images must have their exact names and sizes; the folders "lumoFw"
# (first-generation firmware) and "nxp" (the main image) become packages.
set(LUMO2_FIRMWARE_IMAGES_DIR "" CACHE PATH
  "Folder holding the instrument maker's loader images and firmware packages (optional)")
if(LUMO2_FIRMWARE_IMAGES_DIR)
  foreach(_image IN ITEMS "pavona_XiP_BEE_1_0_3_b1766a8.bin:955648" "pavona_SerialLoader_1_0_78e7902.bin:33448")
    string(REPLACE ":" ";" _pair "${_image}")
    list(GET _pair 0 _name)
    list(GET _pair 1 _size)
    set(_path ${LUMO2_FIRMWARE_IMAGES_DIR}/${_name})
    if(NOT EXISTS ${_path})
      message(FATAL_ERROR "LUMO2_FIRMWARE_IMAGES_DIR has no ${_name}")
    endif()
    file(SIZE ${_path} _actual)
    if(NOT _actual EQUAL _size)
      message(FATAL_ERROR "${_name} has ${_actual} bytes, not ${_size}")
    endif()
    list(APPEND LUMO2_RESOURCE_FILES ${_path})
  endforeach()
  foreach(_package IN ITEMS lumoFw nxp)
    if(IS_DIRECTORY ${LUMO2_FIRMWARE_IMAGES_DIR}/${_package})
      lumo2_zip_package(${LUMO2_FIRMWARE_IMAGES_DIR}/${_package} ${_package}.zip)
    endif()
  endforeach()
  message(STATUS "Firmware images taken from ${LUMO2_FIRMWARE_IMAGES_DIR}")
else()
  message(STATUS "No firmware images: this build carries no recovery images")
endif()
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
