# Nearly every source of ours includes the framework's module headers, whose
# parsing is most of a compile: they are parsed once per target instead, into
# a precompiled header every source of the target starts with. The modules
# only a few sources use (OpenGL, the web of gui_extra, DSP) stay out, so
# their system headers do not reach every file.
set(LUMO2_PRECOMPILED_FRAMEWORK_HEADERS
  <juce_core/juce_core.h>
  <juce_events/juce_events.h>
  <juce_data_structures/juce_data_structures.h>
  <juce_graphics/juce_graphics.h>
  <juce_gui_basics/juce_gui_basics.h>
  <juce_audio_basics/juce_audio_basics.h>
  <juce_audio_formats/juce_audio_formats.h>
  <juce_audio_devices/juce_audio_devices.h>
  <algorithm> <atomic> <functional> <map> <memory> <mutex> <optional> <string> <thread> <vector>)

# lumo2_precompile_framework_headers(<target> [more headers...])
function(lumo2_precompile_framework_headers target)
  if(LUMO2_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${LUMO2_PRECOMPILED_FRAMEWORK_HEADERS} ${ARGN})
  endif()
endfunction()
