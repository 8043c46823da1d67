# JUCE's modules are interface targets that add their sources to whoever links
# them. Linking them privately into one static library compiles JUCE exactly
# once; everything else links lumo2_juce and gets JUCE's include folders and
# definitions through its interface.
pkg_check_modules(LUMO2_SYSLIBS REQUIRED IMPORTED_TARGET
  vorbisenc vorbisfile vorbis ogg flac libpng libjpeg freetype2 zlib alsa gl libcurl fontconfig)

add_library(lumo2_juce STATIC)
target_link_libraries(lumo2_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp
    juce::juce_opengl juce::juce_cryptography
  PUBLIC
    PkgConfig::LUMO2_SYSLIBS)

target_compile_definitions(lumo2_juce PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_USE_XRANDR=1
  JUCE_USE_XINERAMA=1
  JUCE_USE_XCURSOR=1)

target_compile_definitions(lumo2_juce INTERFACE
  $<TARGET_PROPERTY:lumo2_juce,COMPILE_DEFINITIONS>)
target_include_directories(lumo2_juce INTERFACE
  $<TARGET_PROPERTY:lumo2_juce,INCLUDE_DIRECTORIES>)
target_compile_options(lumo2_juce PRIVATE -w)
# Framework code the undefined-behaviour checks leave alone, each with its
# reason in the list; given to the framework library only, so that nothing of
# ours can be listed.
if(LUMO2_SANITIZE MATCHES "undefined" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The older spelling of the option: under it the compiler cache hashes the
  # list's content, so an edited list never comes back as an old object. The
  # objects depend on the list too, so that the build compiles them again.
  set(_ignorelist ${CMAKE_SOURCE_DIR}/scripts/ubsan-ignorelist.txt)
  target_compile_options(lumo2_juce PRIVATE -fsanitize-blacklist=${_ignorelist})
  get_target_property(_juce_sources lumo2_juce SOURCES)
  set_source_files_properties(${_juce_sources} PROPERTIES OBJECT_DEPENDS ${_ignorelist})
endif()
set_target_properties(lumo2_juce PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES $<TARGET_PROPERTY:lumo2_juce,INCLUDE_DIRECTORIES>)
find_package(Threads REQUIRED)
target_link_libraries(lumo2_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
# Each framework module is one source that already includes all of its
# files: a unity build (the sanitizer trees') has nothing to gain from
# joining them, and the modules are not written to share one.
set_target_properties(lumo2_juce PROPERTIES UNITY_BUILD OFF)
